/*
 * Replays the undo log's recorded changes against a scene. Value changes are stored through the
 * node hooks, and connection changes connect or disconnect the recorded input. Node actions take a
 * node out under a name with a marker in front, or bring back the very node the scene kept aside.
 * Each replay except bringing a node back first checks that the node is still listed under its
 * name, so a released or set-aside node is left untouched.
 */
#include "kesto_sdk/scene/UndoActions.h"

#include <utility>

#include "kesto_sdk/attrs/LiveCount.h"
#include "kesto_sdk/nodes/NodeHooks.h"
#include "kesto_sdk/scene/Scene.h"
#include "kesto_sdk/scene/UndoMarkers.h"

namespace zr::kesto_sdk::impl {

using interfaces::IInput;
using interfaces::INode;
using interfaces::IOutput;

namespace {

// Counts every action made and not yet destroyed, of all kinds; instanceCount reads it.
LiveCount<int64_t> liveActions{0};

// A node that a replay may touch: still listed in the scene under its name. A node that was
// released, or is kept aside for undo, is left alone.
bool isListed(Scene& scene, INode* node) { return node && scene.findNode(node->name()) == node; }

}  // namespace

Action::Action() { liveActions.fetch_add(1); }
const String& Action::path() const { return noUndoText(); }
Action::~Action() { liveActions.fetch_sub(1); }
bool Action::merge(Action*) { return false; }
int64_t Action::instanceCount() { return liveActions.load(); }

ChangeTarget::ChangeTarget(IInput* in) : path(in->path()), node(in->node()), input(in), labels(in) {}

AttrChangeAction::AttrChangeAction(AttrValue&& newValue, const AttrValue& oldValue)
    : m_newValue(std::move(newValue)), m_oldValue(oldValue) {}

void AttrChangeAction::store(Scene& scene, const AttrValue& value) {
    const NodeHooks* hooks = nodeHooks();
    // Nothing is stored without a setInputValue hook, or when the node is no longer listed.
    // m_target is dereferenced, so setTarget must have run first.
    if (!hooks || !hooks->setInputValue || !isListed(scene, m_target->node.impl())) return;
    hooks->setInputValue(m_target->input.impl(), value);
}

void AttrChangeAction::undo(Scene& scene) { store(scene, m_oldValue); }
void AttrChangeAction::redo(Scene& scene) { store(scene, m_newValue); }

bool AttrChangeAction::merge(Action* later) {
    auto* change = dynamic_cast<AttrChangeAction*>(later);
    if (!change) return false;
    const ChangeTarget& mine = *m_target;
    const ChangeTarget& theirs = *change->m_target;
    // Changes recorded back to back with unchanged labels share one target; otherwise they merge
    // only when both the path and the input match.
    if (&mine != &theirs && (theirs.path != mine.path || theirs.input != mine.input)) return false;
    // m_oldValue stays, so undoing the merged action still restores the value from before the
    // first change.
    m_newValue = std::move(change->m_newValue);  // the input's value after the later change
    return true;
}

ConnectAction::ConnectAction(IInput* input, IOutput* newOutput, IOutput* oldOutput)
    : m_path(input->path()),
      m_node(input->node()),
      m_newOutputNode(newOutput ? newOutput->node() : nullptr),
      m_oldOutputNode(oldOutput ? oldOutput->node() : nullptr),
      m_input(input),
      m_newOutput(newOutput),
      m_oldOutput(oldOutput) {}

void ConnectAction::connectTo(Scene& scene, const kesto_sdk::Output& output, const kesto_sdk::Node& outputNode) {
    if (!isListed(scene, m_node.impl())) return;
    // A null output means the input had no connection, so replay disconnects. Otherwise it
    // connects only while the output's node is listed too.
    if (output.isNull()) {
        m_input.impl()->disconnect();
    } else if (isListed(scene, outputNode.impl())) {
        m_input.impl()->connect(output.impl());
    }
}

void ConnectAction::undo(Scene& scene) { connectTo(scene, m_oldOutput, m_oldOutputNode); }
void ConnectAction::redo(Scene& scene) { connectTo(scene, m_newOutput, m_newOutputNode); }

NodeAction::NodeAction(INode* node) : m_node(node) {}

void NodeAction::takeOut(Scene& scene, const String& marker) {
    if (isListed(scene, m_node.impl())) scene.removeNode(marker + m_node.impl()->name());
}

void NodeAction::bringBack(Scene& scene, const String& marker) {
    // No listing check here: the node is found among those the scene keeps for undo, by marker
    // plus name.
    scene.restoreKeptNode(marker + m_node.impl()->name(), m_node.impl());
}

// Undoing an add and redoing a remove both take the node out; the other two bring it back, each
// with its own marker.
void NodeAddedAction::undo(Scene& scene) { takeOut(scene, undoLabels.undoAdd); }
void NodeAddedAction::redo(Scene& scene) { bringBack(scene, undoLabels.redoAdd); }
void NodeRemovedAction::undo(Scene& scene) { bringBack(scene, undoLabels.undoRemove); }
void NodeRemovedAction::redo(Scene& scene) { takeOut(scene, undoLabels.redoRemove); }

}  // namespace zr::kesto_sdk::impl
