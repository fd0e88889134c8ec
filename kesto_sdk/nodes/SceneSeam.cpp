#include "kesto_sdk/nodes/SceneSeam.h"

namespace zr::kesto_sdk::impl {

interfaces::INode* SceneLink::convertNode(interfaces::INode*, const String&) { return nullptr; }
void SceneLink::markDirty() {}
bool SceneLink::dirtyStateValid() const { return false; }
void SceneLink::notifyInputAdded(interfaces::IInput*) {}
void SceneLink::notifyInputRemoved(interfaces::IInput*) {}
void SceneLink::notifyInputChanged(interfaces::IInput*, const AttrValue&) {}
void SceneLink::notifyInputConnected(interfaces::IInput*, interfaces::IOutput*, interfaces::IOutput*) {}
void SceneLink::displayNameMayChange(interfaces::INode*) {}

}  // namespace zr::kesto_sdk::impl
