// Saving a scene: as text (".ksa"), zipped with its resources (".ksz") or in the binary form
// (any other name); recording the node libraries it uses; and, after a plain save, carrying the
// resume-state files of its beauty passes to the new location.

#include <memory>
#include <vector>

#include "core/platform/File.h"
#include "core/platform/FileSystem.h"
#include "core/platform/Log.h"
#include "core/platform/Path.h"
#include "core/platform/StandardDirs.h"
#include "core/platform/Zip.h"
#include "core/values/StringIO.h"
#include "kesto_sdk/api/LibInfo.h"
#include "kesto_sdk/formats/KsaWriter.h"
#include "kesto_sdk/formats/KsiHeader.h"
#include "kesto_sdk/formats/KsxWriter.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/scene/HandleInputs.h"
#include "kesto_sdk/scene/NodeHandles.h"
#include "kesto_sdk/scene/Scene.h"

namespace zr::kesto_sdk::impl {

using interfaces::INode;

namespace {

using FilePath = ::zr::Path;  // kesto_sdk::Path is a scene path

// Observers hear nothing of a save: the scene's events are off for its whole length.
class SceneEventsOff {
public:
    explicit SceneEventsOff(Scene& scene) : m_scene(scene) { m_scene.disableEvents(); }
    ~SceneEventsOff() { m_scene.enableEvents(); }
    SceneEventsOff(const SceneEventsOff&) = delete;
    SceneEventsOff& operator=(const SceneEventsOff&) = delete;

private:
    Scene& m_scene;
};

// Edits a save makes to a node are no changes of the user's: no undo, no observer.
class NodeEventsOff {
public:
    explicit NodeEventsOff(const kesto_sdk::Node& node) : m_node(impl::Node::fromInterface(node.impl())) {
        if (m_node) {
            m_wasOff = m_node->eventsOff();
            m_node->setEventsOff(true);
        }
    }
    ~NodeEventsOff() {
        if (m_node) m_node->setEventsOff(m_wasOff);
    }
    NodeEventsOff(const NodeEventsOff&) = delete;
    NodeEventsOff& operator=(const NodeEventsOff&) = delete;

private:
    impl::Node* m_node;
    bool m_wasOff = false;
};

// A private folder for the scene file that goes into an archive, removed with what it holds.
class ScratchDir {
public:
    ScratchDir() : m_path(fs::makePrivateTempDir("kesto-ksz-")) {}
    ~ScratchDir() {
        if (m_path.isEmpty()) return;
        for (const String& file : fs::listFiles(m_path, StringVector())) fs::rmFile(file);
        fs::rmDir(m_path);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const String& path() const { return m_path; }

private:
    const String m_path;
};

bool globalFlag(Scene& scene, const char* name) {
    const kesto_sdk::Node global(scene.global(false));
    const kesto_sdk::Input input = global ? inputNamed(global, name) : kesto_sdk::Input();
    return input && input.asBool();
}

// The resume files of one beauty pass before and after the save.
struct ResumeFiles {
    kesto_sdk::Node pass;
    String oldKsi, oldTemp, newKsi, newTemp;
};

// What a resume file offers a render of `pass` in a scene of hash `hash`: whether the render
// may continue from it, and how far it got.
struct Resumable {
    bool valid = false;
    uint64_t iterations = 0;
};

Resumable resumable(const String& path, const kesto_sdk::Node& pass, uint64_t hash) {
    KsiHeader header;
    if (path.isEmpty() || !readKsiHeader(header, path, nullptr) || !header.canResume(pass.impl(), hash)) return {};
    return {true, header.iterations};
}

// Resume files after a save to a new location: the most advanced valid file among the old and
// new ones (the old resume file first, ties keep the earlier) becomes the new resume file; the
// temporary files go.
void carryResumeFiles(const ResumeFiles& files, uint64_t hash) {
    const String candidates[] = {files.oldKsi, files.oldTemp, files.newKsi, files.newTemp};
    const String* chosen = nullptr;
    uint64_t best = 0;
    for (const String& candidate : candidates) {
        const Resumable file = resumable(candidate, files.pass, hash);
        if (!file.valid) continue;
        if (&candidate == &candidates[0] || file.iterations > best) {
            chosen = &candidate;
            best = file.iterations;
        }
    }
    if (chosen) {
        if (*chosen != files.newKsi) fs::copyFile(*chosen, files.newKsi);
    } else {
        fs::rmFile(files.newKsi);
        fs::rmFile(files.newTemp);
    }
    fs::rmFile(files.oldTemp);
    fs::rmFile(files.newTemp);
}

// Resume files after a save in place: a temporary file the renderer got further with replaces
// the resume file.
void settleResumeFiles(const ResumeFiles& files, uint64_t hash) {
    const Resumable resume = resumable(files.newKsi, files.pass, hash);
    const Resumable temp = resumable(files.newTemp, files.pass, hash);
    if (temp.valid && (!resume.valid || temp.iterations > resume.iterations)) fs::moveFile(files.newTemp, files.newKsi);
    fs::rmFile(files.newTemp);
}

}  // namespace

// ---- Text of the whole scene ----

String Scene::serialize(bool writeDefaults, SceneProgress*) const {
    StringIO io;
    serializeKsa(const_cast<Scene*>(this), io, writeDefaults);
    return io.str();
}

// ---- Saving ----

void Scene::recordNodeLibs() {
    std::vector<kesto_sdk::LibInfo> libraries;
    {
        std::lock_guard<std::recursive_mutex> lock(m_nodeMutex);
        for (INode* node : m_nodeList) {
            interfaces::ILibInfo* library = node->libInfo();
            if (!library) continue;
            bool known = false;
            for (const kesto_sdk::LibInfo& seen : libraries) known = known || seen.impl() == library;
            if (!known) libraries.emplace_back(library);
        }
    }
    const kesto_sdk::Node global(this->global(true));
    kesto_sdk::Input list = global ? inputNamed(global, "nodeLibs") : kesto_sdk::Input();
    if (!list) return;
    NodeEventsOff quiet(global);
    // Emptying an object array keeps its first element, reset, as the pattern of new ones.
    list.clearInputs();
    for (uint64_t i = 0; i < libraries.size(); ++i) {
        const kesto_sdk::LibInfo& library = libraries[i];
        kesto_sdk::Input entry = i < list.inputCount() ? list[i] : list.appendElement();
        const auto member = [&entry](const char* name, const String& text) {
            kesto_sdk::Input input = inputNamed(entry, name);
            if (!input) input = entry.createInput(name, AttrType::String);
            input.set(text);
        };
        member("name", library.name());
        member("author", library.author());
        member("description", library.description());
        member("url", library.url());
        member("id", library.id());
        member("file", library.file());
        member("hash", library.libHash());
        member("prefix", library.prefix());
        member("version", library.version());
        member("sdkVersion", library.sdkVersion());
    }
}

bool Scene::write(String path, SceneProgress*) {
    SceneEventsOff quiet(*this);
    String target = applyMacros(FilePath::normalize(path));
    const bool zipped = target.endsWith(String(".ksz"), true);
    String archive;
    std::unique_ptr<ScratchDir> scratch;
    if (zipped) {
        // The scene file goes into a folder of this save's own, never to a name in the shared
        // temporary folder that another save could take.
        archive = FilePath::normalize(target);
        scratch = std::make_unique<ScratchDir>();
        if (scratch->path().isEmpty()) return false;
        target = FilePath::join(scratch->path(), FilePath::file(archive, false, false) + ".ksx");
    }
    const bool moved = FilePath::normalize(location(true)) != target;
    const bool text = target.endsWith(String(".ksa"), true);
    const bool writeDefaults = globalFlag(*this, "writeDefaults");

    std::vector<ResumeFiles> resume;
    if (!zipped)
        for (const kesto_sdk::Node& pass : nodeHandles(beautyPasses()))
            resume.push_back({pass, ksiPath(pass.impl()), ksiTempPath(pass.impl()), String(), String()});

    // The old file stays until the new one is complete.
    File file;
    if (!file.open(target, File::Replace, text ? File::Text : File::Binary)) {
        logError("failed to open file for writing: %s", target.buf());
        return false;
    }

    // An archive refers to its resources by file name alone.
    std::vector<std::pair<kesto_sdk::Node, String>> pathDirs;
    if (zipped)
        for (const kesto_sdk::Node& node : nodeHandles(nodes(String("inputPath"), false))) {
            kesto_sdk::Input dir = inputNamed(node, "dir");
            if (!dir) continue;
            NodeEventsOff nodeQuiet(node);
            pathDirs.emplace_back(node, dir.asString());
            dir.set(String());
        }
    recordNodeLibs();
    // Any look at the current state adds its element to the global node's states (the beauty
    // passes of the next save look): taken now, the global node that the first save makes saves
    // the same then and every time after.
    state(false);

    bool ok = text ? writeKsa(this, file, writeDefaults) : writeKsx(this, file, writeDefaults, nullptr);
    if (!ok) file.discard();
    for (auto& [node, dir] : pathDirs) {
        NodeEventsOff nodeQuiet(node);
        inputNamed(node, "dir").set(dir);
    }
    if (!ok) return false;

    if (zipped) {
        StringVector files = globalFlag(*this, "writeMinimalKsz") ? referencedResources(false) : allResources(false);
        if (!files.contains(target)) files.insert(0, target);
        ok = fs::writeKsz(archive, files, [](fs::KszProgress) {});
        if (ok) logInfo("saved KSZ: %s", archive.buf());
        return ok;
    }

    setLocation(target);
    if (resume.empty()) return true;
    const uint64_t hash = this->hash(StringVector());
    for (ResumeFiles& files : resume) {
        files.newKsi = ksiPath(files.pass.impl());
        files.newTemp = ksiTempPath(files.pass.impl());
        if (moved)
            carryResumeFiles(files, hash);
        else
            settleResumeFiles(files, hash);
    }
    return true;
}

// ---- Resume files ----

String Scene::ksiPath(INode* pass) const {
    if (!pass) return FilePath::join(fs::kestoOutputDir(true), "temp.ksi");
    if (!pass->isTypeOf(String("beautyPass"))) logError("Computing KSI path for non-beauty pass %s.", pass->name().buf());
    return FilePath::changeExt(outputPath(pass), String("ksi"));
}

String Scene::ksiTempPath(INode* pass) const {
    const String path = ksiPath(pass);
    return path.endsWith(String(".ksi")) ? path.left(path.len() - 4) + ".ksi.tmp" : path + ".tmp";
}

bool Scene::canResumeKsi(INode* pass) const {
    if (!pass || !pass->isTypeOf(String("beautyPass"))) return false;
    const uint64_t hash = this->hash(StringVector());
    return impl::canResumeKsi(ksiPath(pass), pass, hash) || impl::canResumeKsi(ksiTempPath(pass), pass, hash);
}

}  // namespace zr::kesto_sdk::impl
