// The scene's services that build on its node table and definition store: undo (help pages are
// in SceneHelp.cpp, colour management in SceneColor.cpp, files in SceneRead.cpp and
// SceneWrite.cpp). Until each service is built, its operations answer here with the value a null
// scene handle gives.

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

}  // namespace zr::kesto_sdk::impl
