// Where a render writes its images: the scene's output directory and name from its settings,
// a pass's own overrides, the camera macros, and numbered names for passes that would write to
// one file.

#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "core/platform/Log.h"
#include "core/platform/Path.h"
#include "core/platform/StandardDirs.h"
#include "core/values/HashMap.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Iterators.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/scene/HandleInputs.h"
#include "kesto_sdk/scene/Scene.h"

namespace zr::kesto_sdk::impl {

using interfaces::INode;
using FilePath = ::zr::Path;  // kesto_sdk::Path is a scene path

namespace {

const char* const kDefaultName = "untitled";
const char* const kDefaultExt = ".png";

// The text of `node`'s input `name`, evaluated; empty when the node or the input is missing.
String textOf(const Node& node, const char* name) { return inputNamed(node, name).asString(true); }

// "albedoPass" -> "albedo": the first word of the type, in lower case.
String passSuffix(const String& type) {
    const StringVector words = type.titleCased(true).split(' ', true);
    return words.size() > 0 ? words[0].toLower(true) : String();
}

// `path` with the number `n` before its extension: "out/a.png", 2 -> "out/a2.png".
String numbered(const String& path, uint64_t n) {
    const String file = FilePath::file(path, false, false) + String::format("%llu", (unsigned long long)n);
    return FilePath::join(FilePath::dir(path, false), file + FilePath::ext(path, true));
}

}  // namespace

// ---- Location ----

String Scene::location(bool withMacros) const {
    String where;
    {
        std::lock_guard<std::recursive_mutex> lock(m_nodeMutex);
        where = m_location;
    }
    return withMacros ? applyMacros(where) : where;
}

String Scene::setLocation(String path) {
    std::lock_guard<std::recursive_mutex> lock(m_nodeMutex);
    String previous = m_location;
    m_location = path;
    return previous;
}

// ---- Names and directories ----

String Scene::applyMacros(String text) const {
    Node cam(camera());
    if (!cam) return text;
    const String name = cam.displayName();
    return text.replace("$camera", name).replace("$cam", name);
}

String Scene::outputName(bool withMacros) const {
    String name = textOf(Node(const_cast<Scene*>(this)->settings(false)), "outputName");
    if (name.isEmpty()) name = FilePath::file(location(false), false, false);
    if (name.isEmpty()) name = kDefaultName;
    return withMacros ? applyMacros(name) : name;
}

String Scene::outputDir(bool resolve) const {
    String dir = textOf(Node(const_cast<Scene*>(this)->settings(false)), "outputDir");
    if (!resolve) return dir;
    if (!FilePath::isDir(dir, true)) {
        const String beside = FilePath::dir(location(true), true);
        if (FilePath::isDir(beside, true)) dir = beside;
    }
    if (!FilePath::isDir(dir, true)) fs::getKestoOutputDir(dir, true);
    return dir;
}

// ---- Paths of passes ----

namespace {

// The path of one pass as its own inputs, its scene's settings and the defaults give it, before
// macros and numbering.
String outputPathOf(const Node& pass) {
    String dir, file, ext;
    if (Node link = inputNamed(pass, "overridePath").asNode(false)) {
        if (link.isTypeOf("path")) {
            dir = textOf(link, "dir");
            file = textOf(link, "file");
            ext = textOf(link, "ext");
        } else {
            logError("Found node of type '%s' at %s:overridePath, expected outputImagePath.", link.type().buf(),
                     pass.name().buf());
        }
    }
    const kesto_sdk::Scene scene = pass.scene();
    if (dir.isEmpty()) dir = scene.outputDir(true);
    if (file.isEmpty()) file = textOf(pass, "outputName");
    if (file.isEmpty()) {
        String name = scene.outputName(true);
        if (name.isEmpty()) name = kDefaultName;
        file = scene.beautyPass() == pass ? name : name + "_" + passSuffix(pass.type());
    }
    if (ext.isEmpty()) ext = textOf(pass, "outputExt");
    if (ext.isEmpty()) ext = kDefaultExt;
    return FilePath::join(dir, file + ext);
}

}  // namespace

String Scene::outputPath(INode* passNode) const {
    Node pass(passNode);
    if (!pass.isTypeOf("renderPass")) {
        logError("Cannot compute output path for %s node '%s'.", pass.type().buf(), pass.name().buf());
        return String();
    }
    if (pass.scene().impl() != this) return applyMacros(outputPathOf(pass));

    // The passes of the scene are resolved together: of the passes that share a path, the first
    // keeps it and the later ones are numbered 1, 2, ... A numbered path that another pass already
    // writes to is skipped, so no two passes ever share a file.
    ds::Vector<INode*> passes;
    if (interfaces::INodeIterator* all = allPasses()) {
        for (INode* node = all->first(); node; node = all->next()) passes.push_back(node);
        all->decRef();
    }
    ds::Vector<String> paths;
    std::unordered_set<String, ds::KeyHash<String>> taken;
    for (INode* node : passes) {
        paths.push_back(applyMacros(outputPathOf(Node(node))));
        taken.insert(paths.back());
    }
    std::unordered_map<String, uint64_t, ds::KeyHash<String>> lastNumber;  // per shared path
    std::unordered_set<String, ds::KeyHash<String>> firstSeen;
    String answer;
    for (uint64_t i = 0; i < passes.size; ++i) {
        const String path = paths[i];
        if (firstSeen.insert(path).second) {
            if (passes[i] == passNode) answer = path;
            continue;
        }
        uint64_t& n = lastNumber[path];
        String candidate;
        do candidate = numbered(path, ++n);
        while (taken.count(candidate));
        taken.insert(candidate);
        if (passes[i] == passNode) answer = candidate;
    }
    return answer;
}

}  // namespace zr::kesto_sdk::impl
