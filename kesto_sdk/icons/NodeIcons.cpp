#include "kesto_sdk/icons/NodeIcons.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <vector>

#include "core/platform/CoreIcons.h"
#include "core/platform/Log.h"
#include "core/platform/internal/EmbeddedFile.h"
#include "core/values/HashMap.h"
#include "kesto_sdk/icons/Svg.h"

// Written at build time from kesto_sdk/icons/svg/*.svg by tools/embed/embed_zlib --set.
namespace zr::kesto_sdk::impl::embedded {
using zr::impl::EmbeddedFile;
extern const EmbeddedFile nodeIcons[];
extern const uint64_t nodeIconsCount;
}  // namespace zr::kesto_sdk::impl::embedded

namespace zr::kesto_sdk::impl {

namespace {

/// One embedded icon: its stream, and its bytes once inflated. The first call inflates, under
/// the once-guard; every later one returns the same bytes.
class NodeIconAccessor {
public:
    explicit NodeIconAccessor(const embedded::EmbeddedFile& file) : m_file(file) {}

    const ds::Vector<unsigned char>& bytes() {
        std::call_once(m_once, [this] {
            ds::Vector<unsigned char> inflated;
            if (!zr::impl::inflateEmbedded(m_file, inflated))
                logError("The embedded icon '%s' could not be inflated.", m_file.name);
            else
                m_bytes = std::move(inflated);
        });
        return m_bytes;
    }

private:
    const embedded::EmbeddedFile& m_file;
    std::once_flag m_once;
    ds::Vector<unsigned char> m_bytes;
};

/// The registry: every embedded icon under its name followed by "_svg", and the same keys
/// lower-cased for the forgiving lookup. Built on first use and read-only afterwards.
struct NodeIconRegistry {
    std::vector<std::unique_ptr<NodeIconAccessor>> accessors;
    ds::HashMap<String, NodeIconAccessor*> byKey;
    ds::HashMap<String, NodeIconAccessor*> byLowerKey;

    NodeIconRegistry() {
        for (uint64_t i = 0; i < embedded::nodeIconsCount; ++i) {
            accessors.push_back(std::make_unique<NodeIconAccessor>(embedded::nodeIcons[i]));
            String key = String(embedded::nodeIcons[i].name) + String("_svg");
            byKey.set(key, accessors.back().get());
        }
        byKey.forEach([this](const String& key, NodeIconAccessor* accessor) {
            byLowerKey.set(key.toLower(true), accessor);
        });
    }
};

const NodeIconRegistry& registry() {
    // A function-local static is built exactly once, even when threads race for it.
    static const NodeIconRegistry r;
    return r;
}

/// The texts handed out, by normalised name. Filled on demand: readers share the lock, the
/// first asker of a name fills its entry alone.
struct NodeIconTexts {
    std::shared_mutex mutex;
    ds::HashMap<String, String> byName;
};

NodeIconTexts& texts() {
    static NodeIconTexts t;
    return t;
}

String normalisedName(const String& name) {
    String n = name.toSimpleCID(String("unnamed")).toLower(true);
    if (!n.endsWith(String("_svg"), true)) n = n + String("_svg");
    return n;
}

StringVector allIconNames() {
    std::vector<String> keys;
    registry().byKey.forEach([&](const String& key, NodeIconAccessor*) { keys.push_back(key); });
    const auto byteOrder = [](const String& a, const String& b) { return a < b; };
    std::sort(keys.begin(), keys.end(), byteOrder);
    // Removing the suffix can reorder names that are prefixes of others ("clone", "cloneAll").
    for (String& key : keys) key = key.removeLast(String("_svg"), true);
    std::sort(keys.begin(), keys.end(), byteOrder);
    StringVector names;
    for (const String& key : keys) names.push_back(key);
    const StringVector core = icons::svgIconNames();
    for (uint64_t i = 0; i < core.size(); ++i) names.push_back(core[i]);
    return names;
}

}  // namespace

uint64_t nodeIconCount() { return embedded::nodeIconsCount; }

String findSvg(String name) {
    // The core icons win on their exact names.
    String core = icons::findSvgIcon(name);
    if (!core.isEmpty()) return core;

    const String n = normalisedName(name);
    const auto* entry = registry().byLowerKey.findEntry(n);
    if (!entry) return String();

    NodeIconTexts& cache = texts();
    {
        std::shared_lock<std::shared_mutex> read(cache.mutex);
        if (const auto* cached = cache.byName.findEntry(n)) return cached->value;
    }
    std::unique_lock<std::shared_mutex> write(cache.mutex);
    if (const auto* cached = cache.byName.findEntry(n)) return cached->value;
    const ds::Vector<unsigned char>& bytes = entry->value->bytes();
    String text = String(reinterpret_cast<const char*>(bytes.data), bytes.size).removeUtf8Bom();
    cache.byName.set(n, text);
    return text;
}

StringVector svgIconNames() {
    static const StringVector names = allIconNames();
    return names.dup();
}

Svg* renderSvg(String name, int width, int height, unsigned int background, bool bgr) {
    Svg* svg = new (std::nothrow) Svg();
    if (!svg) return nullptr;
    const String text = findSvg(name);
    if (!text.isEmpty()) svg->render(width, height, text, background, bgr);
    return svg;
}

const ds::Vector<unsigned char>* nodeIconBytes(const String& key) {
    const auto* entry = registry().byKey.findEntry(key);
    return entry ? &entry->value->bytes() : nullptr;
}

}  // namespace zr::kesto_sdk::impl
