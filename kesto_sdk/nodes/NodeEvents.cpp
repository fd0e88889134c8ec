// A node's change notification: every change to its inputs and outputs goes through one of the
// notifiers here. Each marks the node dirty, and while the node's events are on groups the undo
// actions the change produces into one undo step, tells the node's own observers, then tells the
// scene (which records undo, marks itself dirty and tells its observers).
//
// Observers are called with no lock held: a dispatch copies the list under the observer mutex
// and takes it again only to check that an observer is still listed before its call, so an
// observer may subscribe, unsubscribe, edit inputs, or create and remove nodes from its callback.

#include "core/platform/Log.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/nodes/NodeColdData.h"
#include "kesto_sdk/nodes/ObserverList.h"
#include "kesto_sdk/nodes/SceneSeam.h"

namespace zr::kesto_sdk::impl {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// One change forms one undo step: while the scene records undo and no group is open, an undo
// group with empty texts (the actions name the step) is open for the lifetime of this object.
class ImplicitUndoScope {
public:
    // No reference: a scene outlives its nodes' membership.
    explicit ImplicitUndoScope(SceneLink* link) : m_link(link && link->openChangeGroup() ? link : nullptr) {}
    ~ImplicitUndoScope() {
        if (m_link) m_link->closeChangeGroup();
    }
    ImplicitUndoScope(const ImplicitUndoScope&) = delete;
    ImplicitUndoScope& operator=(const ImplicitUndoScope&) = delete;

private:
    SceneLink* m_link;
};

}  // namespace

// ---- Observers ----

bool Node::subscribe(NodeObserver* observer) {
    if (!observer) return false;
    NodeColdData& c = cold();
    Lock lock(c.observerLock);
    if (c.observers.contains(observer)) return false;
    c.observers.push_back(observer);
    return true;
}

bool Node::unsubscribe(NodeObserver* observer) {
    NodeColdData* c = coldIfMade();
    if (!c) return false;
    Lock lock(c->observerLock);
    return c->observers.erase(observer) > 0;
}

bool Node::unsubscribeAll() {
    NodeColdData* c = coldIfMade();
    if (!c) return false;
    Lock lock(c->observerLock);
    const bool had = !c->observers.empty();
    ds::Vector<NodeObserver*>().swap(c->observers);
    return had;
}

template <class Call>
void Node::tellObservers(const char* what, const Call& call) {
    NodeColdData* c = coldIfMade();
    if (!c) return;  // never had an observer
    dispatchToObservers(c->observers, c->observerLock, "Node observer", what, call);
}

// ---- Notifiers ----

void Node::notifyInputAdded(Input* input) {
    m_dirty = true;
    if (m_eventsOff || input->isMeta()) return;
    ImplicitUndoScope undo(m_scene);
    if (m_scene) m_scene->notifyInputAdded(input);
}

namespace {

// A freed node has detached its inputs, so an input that still names `node` proves it alive:
// `node` is used only once that is known.
bool nodeHolds(const Node* node, const Input* input) {
    for (const Input* at = input; at; at = at->parentImpl()) {
        if (at->nodeImpl() != node) return false;
        const Input* parent = at->parentImpl();
        // The names are read in place: this runs for every input added, an array's elements too.
        if (!parent) return node->findInputNamed(at->nameRef()) == at;
        if (parent->findChild(at->nameRef()) != at) return false;
    }
    return false;
}

}  // namespace

Input* Node::announceNewInput(Input* input) {
    if (m_eventsOff || input->isMeta()) {
        // No one is told, so nothing can have moved the input: the walk up its path (as long as
        // the path is deep) is not needed, and a read that makes deep inputs stays linear.
        notifyInputAdded(input);
        return input;
    }
    const Node* self = this;  // observers may free this node: only its address is used below
    input->incRef();          // kept for the check below, whatever the observers do
    notifyInputAdded(input);
    Input* kept = nodeHolds(self, input) ? input : nullptr;
    input->decRef();
    return kept;
}

bool Node::holds(const Input* input) const { return nodeHolds(this, input); }

void Node::notifyInputRemoved(Input* input) {
    m_dirty = true;
    if (m_eventsOff || input->isMeta()) return;
    ImplicitUndoScope undo(m_scene);
    if (m_scene) m_scene->notifyInputRemoved(input);
}

void Node::notifyInputChanged(Input* input, const AttrValue& previous) {
    m_dirty = true;
    if (m_eventsOff) return;
    ImplicitUndoScope undo(m_scene);
    tellObservers("onInputChanged", [input](NodeObserver* o) { o->onInputChanged(kesto_sdk::Input(input)); });
    if (m_scene) m_scene->notifyInputChanged(input, previous);
    if (NodeChangedProc changed = m_typeData->procs.changed) {
        // Only the call that raised the flag lowers it again: every change made while the
        // callback runs, however many, reaches observers and scene but not the callback.
        if (m_changedBusy.exchange(1) == 0) {
            callGuarded("Changed callback", m_name.buf(), [&] { changed(input); });
            m_changedBusy.store(0);
        }
    }
}

void Node::notifyInputConnected(Input* input, Output* output, Output* previous) {
    m_dirty = true;
    if (m_eventsOff) return;
    ImplicitUndoScope undo(m_scene);
    tellObservers("onInputConnected", [input](NodeObserver* o) { o->onInputConnected(kesto_sdk::Input(input)); });
    if (m_scene) m_scene->notifyInputConnected(input, output, previous);
}

void Node::notifyOutputsChanged(Output*) {
    m_dirty = true;
    if (m_eventsOff) return;
    ImplicitUndoScope undo(m_scene);
    if (m_scene) m_scene->markDirty();
}

void Node::notifyConverted(interfaces::INode* replacement) {
    m_dirty = true;
    if (m_eventsOff) return;
    ImplicitUndoScope undo(m_scene);
    tellObservers("onConverted", [replacement](NodeObserver* o) { o->onConverted(kesto_sdk::Node(replacement)); });
}

void Node::notifyRemoved() {
    m_dirty = true;
    if (m_eventsOff) return;
    ImplicitUndoScope undo(m_scene);
    tellObservers("onRemoved", [](NodeObserver* o) { o->onRemoved(); });
}

// ---- Dirty state ----

void Node::setDirty(bool dirty) {
    m_dirty = dirty;
    if (dirty && m_scene) m_scene->markDirty();
}

}  // namespace zr::kesto_sdk::impl
