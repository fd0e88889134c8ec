// The scene's services that build on its node table and definition store: undo, colour
// management, files and help. Until each service is built, its operations answer here with
// the value a null scene handle gives.

#include "core/platform/Log.h"
#include "core/platform/Path.h"
#include "kesto_sdk/defs/KndStartup.h"
#include "kesto_sdk/scene/Scene.h"

namespace zr::kesto_sdk::impl {

using interfaces::INode;
using interfaces::INodeIterator;

// ---- Undo: the log does the work ----

void Scene::enableUndo() { m_undo.enable(); }
void Scene::disableUndo() { m_undo.disable(); }
bool Scene::undoEnabled() const { return m_undo.enabled(); }
int64_t Scene::undoLimit() const { return m_undo.limit(); }
void Scene::setUndoLimit(int64_t limit) { m_undo.setLimit(limit); }
bool Scene::canUndo() const { return m_undo.canUndo(); }
bool Scene::canRedo() const { return m_undo.canRedo(); }
bool Scene::undo(uint64_t count) { return m_undo.undo(count); }
bool Scene::redo(uint64_t count) { return m_undo.redo(count); }
StringVector Scene::undoList() const { return m_undo.undoList(); }
StringVector Scene::redoList() const { return m_undo.redoList(); }
bool Scene::inUndoGroup() const { return m_undo.inGroup(); }

// The nodes kept aside for undo go with the log: nothing could bring them back.
void Scene::clearUndo() {
    std::lock_guard<std::recursive_mutex> lock(m_nodeMutex);
    m_undo.clear();
    releaseKeptNodes();
}

// ---- Colour management ----

String Scene::applyOcioConfig() { return "Cannot apply OCIO config."; }

// ---- Reading, parsing and writing ----

bool Scene::parse(String) { return false; }
String Scene::serialize(bool, SceneProgress*) const { return String(); }
StringVector Scene::supportedFileTypes() const { return StringVector(); }
bool Scene::canRead(String) const { return false; }
// Until the file readers and writers are built here, a call says why it fails.
INode* Scene::read(String path, bool, SceneProgress*) {
    const String ext = zr::Path::ext(path, true);
    if (sceneExtensions().contains(ext, true) || usdExtensions().contains(ext, true) ||
        importExtensions().contains(ext, true))
        logError("Cannot read %s: this build reads no scene files.", path.buf());
    else
        logError("Cannot read unsupported file format: %s", path.buf());
    return nullptr;
}
INode* Scene::import(String, SceneProgress*, bool) { return nullptr; }
bool Scene::write(String path, SceneProgress*) {
    logError("Cannot write %s: this build writes no scene files.", path.buf());
    return false;
}
String Scene::ksiPath(INode*) const { return String(); }
String Scene::ksiTempPath(INode*) const { return String(); }
bool Scene::canResumeKsi(INode*) const { return false; }

// ---- Help ----

String Scene::htmlHelp(String) const { return String(); }
String Scene::writeHtmlHelp(String&, String) { return String(); }
bool Scene::showHtmlHelp(String&, String) { return false; }

}  // namespace zr::kesto_sdk::impl
