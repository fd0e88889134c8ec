/*
 * Default bodies for SceneLink's virtual members: the notifiers do nothing, convertNode and
 * dependencyAdjacency answer null, and dirtyStateValid answers false. openChangeGroup and
 * closeChangeGroup bracket one change in an undo group, and closeChangeGroup must follow only an
 * openChangeGroup that answered true.
 */
#include "kesto_sdk/nodes/SceneSeam.h"

#include "kesto_sdk/api/Scene.h"

namespace zr::kesto_sdk::impl {

interfaces::INode* SceneLink::convertNode(interfaces::INode*, const String&) { return nullptr; }
void SceneLink::markDirty() {}
bool SceneLink::dirtyStateValid() const { return false; }
void SceneLink::notifyInputAdded(interfaces::IInput*) {}
void SceneLink::notifyInputRemoved(interfaces::IInput*) {}
void SceneLink::notifyInputChanged(interfaces::IInput*, const AttrValue&) {}
void SceneLink::notifyInputConnected(interfaces::IInput*, interfaces::IOutput*, interfaces::IOutput*) {}
void SceneLink::displayNameMayChange(interfaces::INode*) {}
std::shared_ptr<const NodeAdjacency> SceneLink::dependencyAdjacency(uint64_t) { return nullptr; }

bool SceneLink::openChangeGroup() {
    interfaces::IScene* scene = sceneInterface();
    // With undo off, or a group already open, nothing is pushed and the change joins whatever
    // group encloses it.
    if (!scene || !scene->undoEnabled() || scene->inUndoGroup()) return false;
    scene->pushUndoGroup();
    return true;
}

void SceneLink::closeChangeGroup() {
    static const String* const kNoText = new String();  // shared: every change closes a group
    if (interfaces::IScene* scene = sceneInterface()) scene->popUndoGroup(*kNoText, *kNoText);
}

}  // namespace zr::kesto_sdk::impl
