/*
 * Builds a compact dependency table over a fixed set of nodes. appendDirectDependencies walks a
 * node's input tree depth-first on an explicit thread-local stack. The constructor gives each
 * distinct non-null node a dense number, then runs that walk per node and stores the dependency
 * numbers in one flat array, indexed by per-node begin offsets. A dependency outside the set is
 * stored as kNone and clears the completeness flag. check re-reads one node's dependencies and
 * aborts when they differ from the stored ones.
 */
#include "kesto_sdk/nodes/NodeAdjacency.h"

#include <cstdio>
#include <cstdlib>

#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Output.h"
#include "kesto_sdk/nodes/GraphVersion.h"
#include "kesto_sdk/nodes/Node.h"

namespace zr::kesto_sdk::impl {

using interfaces::IInput;
using interfaces::INode;
using interfaces::IOutput;

namespace {

// One pending input of the walk: nextChild is the index of the next element or member to enter,
// and hasChildren holds only for array and object inputs.
struct InputFrame {
    IInput* input;
    uint64_t nextChild;
    bool hasChildren;
};

}  // namespace

void appendDirectDependencies(INode* node, std::vector<INode*>& out) {
    thread_local std::vector<InputFrame> stack;  // kept between calls: no allocation per node
    const size_t base = stack.size();            // a nested call (from a foreign node) stacks on top
    auto enter = [&out](IInput* input) {
        const AttrType type = input->type();
        if (type == AttrType::Node) {
            INode* value = nullptr;
            if (input->asNode(value, false, nullptr) && value) out.push_back(value);
        }
        stack.push_back({input, 0, type == AttrType::Array || type == AttrType::Object});
    };
    const uint64_t count = node->inputCount();
    for (uint64_t i = 0; i < count; ++i) {
        IInput* top = node->input(i);
        if (!top) continue;
        enter(top);
        // Runs until this top input's frames are gone. A frame's connected-output node is added
        // only after all its children, so an array holding nodes A and B and fed by C's output
        // gives A, B, C.
        while (stack.size() > base) {
            // The reference is not used after enter() pushes, since that push may move the
            // vector's storage; the continue reads back() afresh.
            InputFrame& frame = stack.back();
            if (frame.hasChildren && frame.nextChild < frame.input->inputCount()) {
                if (IInput* child = frame.input->input(frame.nextChild++)) enter(child);
                continue;
            }
            // The input is taken before pop_back, which ends the frame the reference points to.
            IInput* done = frame.input;
            stack.pop_back();
            if (!done->connected()) continue;
            if (IOutput* output = done->output())
                if (INode* source = output->node()) out.push_back(source);
        }
    }
}

NodeAdjacency::NodeAdjacency(const ds::Vector<INode*>& nodes, uint64_t version)
    : m_numbers(nodes.size), m_version(version) {
    m_nodes.reserve(nodes.size);
    for (INode* node : nodes) {
        // A node that is null or already numbered is skipped, so numbers stay dense in first-seen
        // order: {A, null, B, A} gives A 0 and B 1.
        if (!node || !m_numbers.insert(node, uint32_t(m_nodes.size())).second) continue;
        m_nodes.push_back(node);
    }
    m_own.reserve(m_nodes.size());
    m_begin.reserve(m_nodes.size() + 1);
    m_targets.reserve(m_nodes.size() * 2);
    std::vector<INode*> found;
    for (INode* node : m_nodes) {
        m_own.push_back(Node::fromInterface(node));
        // The offset is taken before this node's dependencies are appended. Node 0 with two
        // dependencies and node 1 with none give m_begin {0, 2, 2}, the last entry being pushed
        // after the loop.
        m_begin.push_back(uint32_t(m_targets.size()));
        found.clear();
        appendDirectDependencies(node, found);
        for (INode* dependency : found) {
            const uint32_t number = numberOf(dependency);
            // kNone is still stored, so the span length matches a fresh read in check().
            if (number == kNone) m_complete = false;
            m_targets.push_back(number);
        }
    }
    m_begin.push_back(uint32_t(m_targets.size()));
}

bool NodeAdjacency::current() const { return m_version == graphVersion(); }

void NodeAdjacency::check(uint32_t number) const {
    std::vector<INode*> fresh;
    appendDirectDependencies(m_nodes[number], fresh);
    const uint32_t begin = m_begin[number];
    // Equal counts first, then each number in walk order. A dependency outside the set maps to
    // kNone on both sides, so it compares equal.
    bool same = fresh.size() == m_begin[number + 1] - begin;
    for (size_t i = 0; same && i < fresh.size(); ++i) same = numberOf(fresh[i]) == m_targets[begin + i];
    if (same) return;
    std::fprintf(stderr,
                 "FATAL: the dependency adjacency of node '%s' is out of date (%zu dependencies read now, %u "
                 "kept): a change to the node graph did not move the graph version.\n",
                 m_nodes[number]->name().buf(), fresh.size(), m_begin[number + 1] - begin);
    std::abort();
}

}  // namespace zr::kesto_sdk::impl
