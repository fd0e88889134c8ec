// What a node depends on and what depends on it: the walks behind the cycle check of every new
// connection or node reference, and behind the deep dirty state. A scene read makes thousands of
// links, each checked by a walk of a few nodes, so the walks borrow their containers from the
// thread instead of allocating them.

#include <memory>
#include <vector>

#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/nodes/NodeTable.h"
#include "kesto_sdk/nodes/Referrers.h"
#include "kesto_sdk/nodes/SceneSeam.h"

namespace zr::kesto_sdk::impl {

namespace {

// The containers of one walk over the graph.
struct WalkRoom {
    NodeTable<bool> seen;
    std::vector<const Node*> nodes;
    std::vector<const Input*> inputs;
};

// A thread's walk rooms, lent in turn and given back emptied with their room kept. A walk nested
// in another (dependsOn runs two side by side) borrows the next one; past the rooms a thread
// keeps, a walk makes its own.
class BorrowedRoom {
public:
    BorrowedRoom() {
        if (t_lent < kKept) {
            m_room = &t_rooms[t_lent++];
        } else {
            m_own = std::make_unique<WalkRoom>();
            m_room = m_own.get();
        }
    }
    ~BorrowedRoom() {
        if (m_own) return;
        // Every key the walk put in the table is in its node list. After a walk over much of a
        // scene the table is let go, so a thread does not keep that room for good.
        if (m_room->nodes.size() > kKeptNodes) {
            m_room->seen.clear();
        } else {
            for (const Node* node : m_room->nodes) m_room->seen.erase(node);
        }
        m_room->nodes.clear();
        m_room->inputs.clear();
        --t_lent;
    }
    BorrowedRoom(const BorrowedRoom&) = delete;
    BorrowedRoom& operator=(const BorrowedRoom&) = delete;

    WalkRoom& room() { return *m_room; }

private:
    static constexpr int kKept = 4;
    static constexpr size_t kKeptNodes = 4096;
    static thread_local WalkRoom t_rooms[kKept];
    static thread_local int t_lent;

    WalkRoom* m_room = nullptr;
    std::unique_ptr<WalkRoom> m_own;
};

thread_local WalkRoom BorrowedRoom::t_rooms[BorrowedRoom::kKept];
thread_local int BorrowedRoom::t_lent = 0;

// A walk, one node per step, over the nodes that depend on a node: those with an input that
// holds it or is connected to one of its outputs. It may pass through more nodes than truly
// depend on it (an input listed as holding a node is not checked to be in its node's tree), so
// it can prove that a node is NOT reached, never that it is.
class DependentsWalk {
public:
    explicit DependentsWalk(const Node* start) : m_room(m_borrowed.room()) {
        m_room.seen.insert(start, true);
        m_room.nodes.push_back(start);
    }
    /// Walks one more node; false once nothing is left.
    bool step(const Node* sought, bool& met) {
        if (m_next >= m_room.nodes.size()) return false;
        const Node* node = m_room.nodes[m_next++];
        node->forEachDependent([&](const Node* dependent) { meet(dependent, sought, met); });
        return true;
    }

private:
    void meet(const Node* node, const Node* sought, bool& met) {
        if (!node || !m_room.seen.insert(node, true).second) return;
        if (node == sought) met = true;
        m_room.nodes.push_back(node);
    }
    BorrowedRoom m_borrowed;
    WalkRoom& m_room;
    uint64_t m_next = 0;
};

}  // namespace

template <class Meet>
void Node::forEachDependent(const Meet& meet) const {
    m_referrers.forEach([&](Input* input) { meet(input->nodeImpl()); });
    for (uint64_t i = 0; i < m_outputs.size; ++i)
        for (Input* input : m_outputs[i]->connectedInputs()) meet(input->nodeImpl());
}

bool Node::hasDependents() const {
    if (!m_referrers.empty()) return true;
    for (uint64_t i = 0; i < m_outputs.size; ++i)
        if (m_outputs[i]->connected()) return true;
    return false;
}

template <class Visit>
bool Node::forEachDependency(const Visit& visit) const {
    BorrowedRoom borrowed;
    WalkRoom& room = borrowed.room();
    room.seen.insert(this, true);
    room.nodes.push_back(this);
    // Each node once, in the order first met; a node met again (a cycle) is not walked again.
    auto meet = [&](interfaces::INode* other) {
        Node* node = other ? fromInterface(other) : nullptr;
        if (!node || !room.seen.insert(node, true).second) return true;
        room.nodes.push_back(node);
        return visit(node);
    };
    for (uint64_t next = 0; next < room.nodes.size(); ++next) {
        const Node* node = room.nodes[next];
        for (uint64_t i = node->m_inputs.size; i-- > 0;) room.inputs.push_back(node->m_inputs[i]);
        while (!room.inputs.empty()) {
            const Input* input = room.inputs.back();
            room.inputs.pop_back();
            if (input->isNode() && !meet(input->valueRef().node())) return false;
            if (Output* output = input->outputImpl())
                if (!meet(output->nodeImpl())) return false;
            for (uint64_t i = input->inputCount(); i-- > 0;)
                if (const Input* child = input->child(i)) room.inputs.push_back(child);
        }
    }
    return true;
}

// The walk from this node's dependencies is the answer; a walk back from `target` over what
// depends on it runs beside it, one node each in turn, and ends the search early when it runs
// out without meeting this node (then nothing here leads to `target`). So linking a new node to
// the end of a long chain looks at the new node only, whichever way the chain is built.
bool Node::dependsOn(const Node* target) const {
    if (!target) return false;
    // Nothing holds `target` and none of its outputs feeds an input: no node leads to it.
    if (!target->hasDependents()) return false;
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

// ---- Dirty state ----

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

}  // namespace zr::kesto_sdk::impl
