// Finding the files of a texture set: the base name they share, the group of siblings that
// differ only in a channel keyword, and the material's per-channel overrides.

#include <mutex>

#include "core/platform/FileSystem.h"
#include "core/platform/Log.h"
#include "core/platform/Path.h"
#include "core/platform/StandardDirs.h"
#include "core/platform/Zip.h"
#include "kesto_sdk/api/HandleVectors.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/scene/HandleInputs.h"
#include "kesto_sdk/utils/PbrTextureSet.h"

namespace zr::kesto_sdk::impl {

namespace {

using FilePath = ::zr::Path;  // kesto_sdk::Path is a scene path

// Keyword lists of the channels; an empty keyword would match every name, so none counts.
struct Keywords {
    const StringVector* lists;

    template <class F>
    bool any(F&& test) const {
        for (int c = 0; c < kPbrChannels; ++c)
            for (const String& kw : lists[c])
                if (!kw.isEmpty() && test(kw)) return true;
        return false;
    }
    bool startsAny(const String& text) const {
        return any([&](const String& kw) { return text.startsWith(kw, true); });
    }
    bool inAny(const String& text) const {
        return any([&](const String& kw) { return text.contains(kw, true); });
    }
    // The length of the longest keyword that `text` starts with; 0 when none.
    uint64_t longestPrefix(const String& text) const {
        uint64_t best = 0;
        any([&](const String& kw) {
            if (kw.len() > best && text.startsWith(kw, true)) best = kw.len();
            return false;
        });
        return best;
    }
};

// The base the set's names share: `stem` without the shortest ending that starts with a
// keyword (at least one character is left). Empty when no ending does.
String findBase(const String& stem, const Keywords& keywords) {
    for (uint64_t k = 1; k < stem.len(); ++k)
        if (keywords.startsAny(stem.right(k))) return stem.substring(0, stem.len() - k);
    return String();
}

// The members of the largest group of `candidates` (stems all starting with `base`): the files
// that share the ending after base and keyword of one of them. The first of equally large
// groups wins. Empty when no group has two members.
StringVector largestGroup(const StringVector& candidates, const String& base, const Keywords& keywords) {
    StringVector best;
    for (const String& c : candidates) {
        const String stem = FilePath::file(c, false, false).substring(base.len());
        const uint64_t kw = keywords.longestPrefix(stem);
        if (kw == 0) continue;
        const String tail = stem.substring(kw);
        StringVector members;
        for (const String& m : candidates)
            if (tail.isEmpty() || FilePath::file(m, false, false).endsWith(tail, true)) members.push_back(m);
        if (members.size() >= 2 && members.size() > best.size()) best = members;
    }
    return best;
}

// One normal map per set: when members name both conventions, the OpenGL one goes unless it
// is the file asked for. Only members that the normal channel would take count, so that a
// glossiness map ("gl" in its name) is never taken for an OpenGL normal map.
void dropSecondNormal(StringVector& members, const String& base, const StringVector& normalKeywords,
                      const String& asked) {
    int64_t dx = -1;
    int64_t gl = -1;
    for (uint64_t i = 0; i < members.size(); ++i) {
        const String name = FilePath::file(members[i], false, true);
        const String rest = name.removeFirst(base, true);
        bool isNormal = false;
        for (const String& kw : normalKeywords) isNormal = isNormal || (!kw.isEmpty() && rest.startsWith(kw, true));
        if (!isNormal) continue;
        if (isDirectXNormalName(name)) dx = int64_t(i);
        if (isOpenGLNormalName(name)) gl = int64_t(i);
    }
    if (dx < 0 || gl < 0) return;
    const bool glAsked = FilePath::canonical(asked) == FilePath::canonical(members[uint64_t(gl)]);
    members.erase_at(uint64_t(glAsked ? dx : gl));
}

// A directory per archive and version: two archives of one name (in other folders, or a newer
// copy of the same one) never share their extracted files.
String extractionDir(const FilePath& archive) {
    const String key = String::format("%s|%llu|%llu", archive.canonical().buf(),
                                      static_cast<unsigned long long>(archive.size()),
                                      static_cast<unsigned long long>(archive.mtime()));
    return FilePath::join(fs::tempDir(), archive.file(false) + "_" + String::format(key.hash(), String::Hex));
}

}  // namespace

String PbrTextureSet::representative(const StringVector& extracted) const {
    const Keywords keywords{m_keywords};
    for (const String& file : extracted) {
        if (!fs::isFile(file)) continue;
        if (m_extensions.contains(FilePath::ext(file, true), true) && keywords.inAny(file)) return file;
    }
    return String();
}

String PbrTextureSet::prepareInput(const String& path) {
    FilePath query(path, true);
    if (!query.isFile()) return path;
    m_inputPath = query.canonical();
    if (!query.hasExt(".zip")) return m_inputPath;

    std::lock_guard<std::mutex> lock(textureSetCaches().extractionMutex);
    const String dir = extractionDir(query);
    if (!fs::mkDir(dir)) {
        logError("Failed to create texture set temp output dir: %s", dir.buf());
        return m_inputPath;
    }
    // The archive reader keeps every entry inside the directory and refuses unsafe ones. The
    // entries are written again on each call, so the files always match the archive.
    const String file = representative(fs::readZip(m_inputPath, dir, nullptr));
    return file.isEmpty() ? m_inputPath : FilePath(file, true).canonical();
}

uint64_t PbrTextureSet::resolve(String path, interfaces::INode* materialPtr) {
    const Node material(materialPtr);
    const Keywords keywords{m_keywords};
    m_inputPath = String();
    clearPaths();

    const FilePath prepared(prepareInput(path), true);
    if (!prepared.isFile()) return 0;
    const String dir = prepared.dir();
    const String base = findBase(prepared.file(false), keywords);
    if (base.isEmpty()) return 0;

    StringVector candidates;
    for (const String& file : fs::listFiles(dir, m_extensions))
        if (FilePath::file(file, false, false).startsWith(base, true)) candidates.push_back(file);
    StringVector members = largestGroup(candidates, base, keywords);
    if (members.size() == 0) return 0;
    dropSecondNormal(members, base, m_keywords[int(PbrChannel::Normal)], path);

    // Overrides may be driven by other nodes: bring them up to date first.
    if (material)
        for (Node node : material.dependencies(true, false)) node.nodePrep();
    const Input overrides = material ? inputNamed(material, "overrides") : Input();

    for (int c = 0; c < kPbrChannels; ++c) {
        const String override = inputNamed(overrides, pbrChannelName(PbrChannel(c))).asString(true);
        if (override.isEmpty()) {
            for (const String& m : members) {
                const String rest = FilePath::file(m, false, true).removeFirst(base, true);
                bool found = false;
                for (const String& kw : m_keywords[c]) found = found || (!kw.isEmpty() && rest.startsWith(kw, true));
                if (!found) continue;
                m_paths[c] = FilePath::canonical(m);
                ++m_resolvedCount;
                break;
            }
            continue;
        }
        m_paths[c] = FilePath::isFile(override, true) ? override : FilePath::join(dir, override);
        if (fs::isFile(m_paths[c])) ++m_resolvedCount;
    }
    return m_resolvedCount;
}

}  // namespace zr::kesto_sdk::impl
