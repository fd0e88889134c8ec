// A node's change notification: every change to its inputs and outputs goes through one of the
// notifiers here. Each marks the node dirty, and while the node's events are on groups the undo
// actions the change produces into one undo step, tells the node's own observers, then tells the
// scene (which records undo, marks itself dirty and tells its observers).
//
// Observers are called with no lock held: a dispatch copies the list under the observer mutex
// and takes it again only to check that an observer is still listed before its call, so an
// observer may subscribe, unsubscribe, edit inputs, or create and remove nodes from its callback.

#include <vector>

#include "core/platform/Log.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/nodes/NodeColdData.h"
#include "kesto_sdk/nodes/NodeTable.h"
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
        if (!parent) return node->findInputNamed(at->name()) == at;
        if (parent->findChild(at->name()) != at) return false;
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

bool Node::dirty(bool deep) {
    if (m_dirty) return true;
    // A scene whose dirty state is up to date has seen no change since it was checked.
    if (m_scene && m_scene->dirtyStateValid()) return false;
    if (deep) {
        const bool clean = forEachDependency([](Node* node) { return !node->m_dirty; });
        if (!clean) {
            m_dirty = true;
            return true;
        }
    }
    return false;
}

// ---- Dependencies ----

bool Node::forEachDependency(const std::function<bool(Node*)>& visit) const {
    NodeTable<bool> seen;
    seen.insert(this, true);
    std::vector<const Node*> nodes{this};
    std::vector<const Input*> inputs;
    // Each node once, in the order first met; a node met again (a cycle) is not walked again.
    auto meet = [&](interfaces::INode* other) {
        Node* node = other ? fromInterface(other) : nullptr;
        if (!node || !seen.insert(node, true).second) return true;
        nodes.push_back(node);
        return visit(node);
    };
    for (uint64_t next = 0; next < nodes.size(); ++next) {
        const Node* node = nodes[next];
        for (uint64_t i = node->m_inputs.size; i-- > 0;) inputs.push_back(node->m_inputs[i]);
        while (!inputs.empty()) {
            const Input* input = inputs.back();
            inputs.pop_back();
            if (input->isNode() && !meet(input->valueRef().node())) return false;
            if (Output* output = input->outputImpl())
                if (!meet(output->nodeImpl())) return false;
            for (uint64_t i = input->inputCount(); i-- > 0;)
                if (const Input* child = input->child(i)) inputs.push_back(child);
        }
    }
    return true;
}

namespace {

// A walk, one node per step, over the nodes that depend on a node: those with an input that
// holds it or is connected to one of its outputs. It may pass through more nodes than truly
// depend on it (an input listed as holding a node is not checked to be in its node's tree), so
// it can prove that a node is NOT reached, never that it is.
class DependentsWalk {
public:
    explicit DependentsWalk(const Node* start) : m_nodes{start} { m_seen.insert(start, true); }
    /// Walks one more node; false once nothing is left.
    bool step(const Node* sought, bool& met) {
        if (m_next >= m_nodes.size()) return false;
        const Node* node = m_nodes[m_next++];
        for (Node* holder : node->referringNodes()) meet(holder, sought, met);
        for (uint64_t i = 0; i < node->outputCount(); ++i)
            if (auto* output = dynamic_cast<Output*>(node->output(i)))
                for (Input* input : output->connectedInputs()) meet(input->nodeImpl(), sought, met);
        return true;
    }

private:
    void meet(const Node* node, const Node* sought, bool& met) {
        if (!node || !m_seen.insert(node, true).second) return;
        if (node == sought) met = true;
        m_nodes.push_back(node);
    }
    NodeTable<bool> m_seen;
    std::vector<const Node*> m_nodes;
    uint64_t m_next = 0;
};

}  // namespace

// The walk from this node's dependencies is the answer; a walk back from `target` over what
// depends on it runs beside it, one node each in turn, and ends the search early when it runs
// out without meeting this node (then nothing here leads to `target`). So linking a new node to
// the end of a long chain looks at the new node only, whichever way the chain is built.
bool Node::dependsOn(const Node* target) const {
    if (!target) return false;
    DependentsWalk back(target);
    bool backMet = false;
    bool backDone = false;
    bool found = false;
    forEachDependency([&](Node* node) {
        if (node == target) {
            found = true;
            return false;
        }
        // Once the walk back has met this node, only the walk forward can answer.
        if (!backDone && !backMet) backDone = !back.step(this, backMet);
        return !(backDone && !backMet);
    });
    return found;
}

}  // namespace zr::kesto_sdk::impl
