#include "core/platform/CoreIcons.h"

#include <algorithm>

#include "core/platform/internal/CoreIconArt.h"
#include "core/values/HashMap.h"

namespace zr::icons {

namespace {

struct CoreIconSet {
    ds::HashMap<String, String> map;
    String fallback;

    CoreIconSet() : fallback(impl::iconDocument(impl::kFallbackIconArt)) {
        for (size_t i = 0; i < impl::kCoreIconCount; ++i)
            map.set(String(impl::kCoreIconArt[i].name), impl::iconDocument(impl::kCoreIconArt[i]));
    }
};

// Built on first use rather than at load, so that it never depends on the order in which
// the library's static objects are built; read-only afterwards, so readers need no lock.
const CoreIconSet& coreIconSet() {
    static const CoreIconSet set;
    return set;
}

}  // namespace

String svgIcon(String name) {
    const CoreIconSet& set = coreIconSet();
    if (const auto* entry = set.map.findEntry(name)) return entry->value;
    return set.fallback;
}

String findSvgIcon(const String& name) {
    const auto* entry = coreIconSet().map.findEntry(name);
    return entry ? entry->value : String();
}

StringVector svgIconNames() {
    StringVector names;
    for (const auto& entry : coreIconSet().map) names.push_back(entry.key);
    // String order (signed bytes, case kept), not the list's case-folding sort.
    std::sort(names.begin(), names.end(), [](const String& a, const String& b) { return a < b; });
    return names;
}

}  // namespace zr::icons
