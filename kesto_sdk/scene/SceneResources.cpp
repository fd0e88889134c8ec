// The files a scene refers to through its path nodes: finding a file whose stored path no
// longer exists beside the scene or in its "res" folder, listing the scene's resources, and
// gathering them into that folder.

#include <unordered_set>
#include <vector>

#include "core/platform/FileSystem.h"
#include "core/platform/Log.h"
#include "core/platform/Path.h"
#include "core/values/HashMap.h"
#include "kesto_sdk/api/EnumItem.h"
#include "kesto_sdk/api/Iterators.h"
#include "kesto_sdk/api/PbrTextureSet.h"
#include "kesto_sdk/scene/HandleInputs.h"
#include "kesto_sdk/scene/NodeHandles.h"
#include "kesto_sdk/scene/Scene.h"

namespace zr::kesto_sdk::impl {

using interfaces::INode;

namespace {

using FilePath = ::zr::Path;  // kesto_sdk::Path is a scene path

const char* const kResourceDir = "res";

bool isFile(const String& path) { return !path.isEmpty() && FilePath::isFile(path, true); }

// Texts in the order first added, each once.
class OrderedSet {
public:
    bool contains(const String& text) const { return m_seen.count(text) > 0; }
    void add(const String& text) {
        if (m_seen.insert(text).second) m_list.push_back(text);
    }
    const StringVector& list() const { return m_list; }

private:
    std::unordered_set<String, ds::KeyHash<String>> m_seen;
    StringVector m_list;
};

// The extensions the path node's "ext" input offers, in item order.
StringVector candidateExtensions(const Node& node) {
    StringVector exts;
    if (!node.hasInput("ext")) return exts;
    for (const EnumItem& item : node["ext"].enumItems())
        if (String ext = item.strValue(); !ext.isEmpty()) exts.push_back(ext);
    return exts;
}

// The directory of the scene file and its "res" folder: where a file missing from its stored
// place is looked for. None for a scene that has no location yet.
StringVector searchDirs(const Scene& scene) {
    const String dir = FilePath::dir(scene.location(true), false);
    if (dir.isEmpty()) return StringVector();
    return StringVector{dir, FilePath::join(dir, kResourceDir)};
}

// The path nodes a resource query looks at: those the state depends on when `referencedOnly`,
// else every path node.
std::vector<Node> pathNodes(const Scene& scene, bool referencedOnly) {
    if (referencedOnly) return nodeHandles(scene.stateDependencies(StringVector{"inputPath"}, false));
    return nodeHandles(scene.nodes(String("inputPath"), false));
}

}  // namespace

String Scene::resolveInputPath(INode* pathNode, bool update) {
    Node node(pathNode);
    if (!node || !node.isPath()) return String();
    const String full = node.asPath();
    if (full.isEmpty() || inputNamed(node, "file").asString(true).isEmpty()) return String();
    if (isFile(full)) return FilePath::canonical(full);

    // The canonical path of an existing file, or empty.
    const String found = fs::resolvePath(full, searchDirs(*this), candidateExtensions(node));
    if (found.isEmpty()) return String();
    if (update) node.setPath(FilePath::dir(found, false), FilePath::file(found, false, false), FilePath::ext(found, true));
    return found;
}

bool Scene::resolveInputPaths(bool update) {
    const Node global(this->global(false));
    const bool minimal = inputNamed(global, "writeMinimalKsz").asBool(false) && state(false);
    StringVector missing;
    for (const Node& node : pathNodes(*this, minimal)) {
        const String full = node.asPath();
        if (full.isEmpty() || inputNamed(node, "file").asString(true).isEmpty()) continue;
        if (!resolveInputPath(node.impl(), update).isEmpty()) continue;
        missing.push_back(String::format("Path not found for %s: '%s'", node.name().buf(), full.buf()));
    }
    for (const String& message : missing) logMessage(LogType::Error, message);  // plain text, not a format
    return missing.size() == 0;
}

// The resource files of the scene, each once in the order found: the files of its path nodes
// (for a texture-set material, every map of its set), and, when asked, the stored paths of
// those not found.
namespace {

StringVector collectResources(Scene& scene, bool referencedOnly, bool includeMissing, bool missingOnly) {
    const bool referenced = referencedOnly && scene.world(false);
    OrderedSet result;
    for (const Node& node : pathNodes(scene, referenced)) {
        const String stored = node.asPath();
        if (FilePath::file(stored, false, true).isEmpty()) continue;
        // Canonical and existing, or empty.
        const String canonical = scene.resolveInputPath(node.impl(), false);
        if (canonical.isEmpty()) {
            if (includeMissing || missingOnly) result.add(FilePath::normalize(stored));
            continue;
        }
        if (missingOnly || result.contains(canonical)) continue;
        if (node.isTypeOf("pbr") && !stored.endsWith(".zip")) {
            PbrTextureSet textures;
            if (textures.resolve(canonical, Node()) > 0)
                for (const String& map : textures.resolvedPaths())
                    if (isFile(map)) result.add(FilePath::canonical(map));
        }
        result.add(canonical);
    }
    return result.list();
}

}  // namespace

StringVector Scene::allResources(bool includeMissing) { return collectResources(*this, false, includeMissing, false); }

StringVector Scene::referencedResources(bool includeMissing) {
    return collectResources(*this, true, includeMissing, false);
}

StringVector Scene::missingResources(bool referencedOnly) { return collectResources(*this, referencedOnly, true, true); }

bool Scene::gatherResources(bool referencedOnly) {
    const String dir = FilePath::dir(location(true), false);
    if (dir.isEmpty()) {
        // Without a location there is no folder beside the scene: nothing is written elsewhere.
        logError("Cannot gather resources: the scene has no location.");
        return false;
    }
    const String res = FilePath::join(dir, kResourceDir);
    const StringVector files = collectResources(*this, referencedOnly, false, false);
    if (files.size() == 0) {
        logInfo("There are no referenced resources to gather.");
        return true;
    }
    if (!fs::mkDir(res)) {
        logError("Failed to create 'res' dir: %s", res.buf());
        return false;
    }
    logInfo("Gathering %llu resource%s to: %s", static_cast<unsigned long long>(files.size()),
            files.size() > 1 ? "s" : "", res.buf());
    bool copiedAll = true;
    for (const String& file : files) {
        const String source = FilePath::canonical(file);
        const String target = FilePath::join(res, FilePath::file(file, false, true));
        if (source == FilePath::canonical(target)) continue;  // already in place
        if (fs::copyFile(source, target)) {
            logInfo("  Copied: %s", source.buf());
        } else {
            logError("Failed to copy %s", source.buf());
            copiedAll = false;
        }
    }
    logInfo("Gather done.");
    return copiedAll;
}

}  // namespace zr::kesto_sdk::impl
