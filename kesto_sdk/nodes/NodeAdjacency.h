#pragma once

// The dependency graph of a set of nodes in compact form: every node gets a dense number, and
// one array lists, node after node, the numbers of the nodes each depends on directly. Walks
// over many nodes (ordering, hashing) read it instead of every node's input objects, which in
// a large scene are each a cache miss away. It is exact only while the graph version it was
// built at is current.

#include <cstdint>
#include <span>
#include <vector>

#include "core/Api.h"
#include "core/values/Vector.h"
#include "kesto_sdk/api/Types.h"
#include "kesto_sdk/nodes/NodeTable.h"

namespace zr::kesto_sdk::impl {

class Node;

/// Appends to `out` the nodes `node` depends on directly, in the order a depth-first walk of its
/// inputs meets them: per input its node value, then its elements or members, then the node of
/// its connected output. Repeats are kept; an explicit stack keeps deep inputs off the call stack.
ZR_API void appendDirectDependencies(interfaces::INode* node, std::vector<interfaces::INode*>& out);

/// The direct dependencies of a fixed set of nodes, read once. Read-only after construction, so
/// it may be shared between threads.
class ZR_API NodeAdjacency {
public:
    static constexpr uint32_t kNone = UINT32_MAX;
    /// Builds that keep live counts (tests, Debug) check every answer against the inputs, and
    /// use an adjacency wherever one may serve, so that the tests prove it exact.
#if defined(KESTO_LIVE_COUNTS) && KESTO_LIVE_COUNTS
    static constexpr bool kChecked = true;
#else
    static constexpr bool kChecked = false;
#endif

    /// Reads the dependencies of `nodes` (distinct; nulls are skipped). `version` is the graph
    /// version read before the first node was read.
    NodeAdjacency(const ds::Vector<interfaces::INode*>& nodes, uint64_t version);

    /// True while no dependency may have changed since it was built.
    bool current() const;
    /// False when some node depends on a node outside the set: it cannot answer for it then.
    bool complete() const { return m_complete; }
    /// The number of nodes.
    uint32_t size() const { return uint32_t(m_nodes.size()); }
    /// The number of `node`, or kNone when it is not in the set.
    uint32_t numberOf(const interfaces::INode* node) const {
        const uint32_t* found = m_numbers.find(node);
        return found ? *found : kNone;
    }
    /// Asks the processor for what numberOf(`node`) reads, ahead of that call.
    void prefetchNumberOf(const interfaces::INode* node) const { m_numbers.prefetch(node); }
    interfaces::INode* node(uint32_t number) const { return m_nodes[number]; }
    /// The node as this library's own node, or null for a node of another implementation.
    Node* ownNode(uint32_t number) const { return m_own[number]; }
    /// The numbers of the nodes `number` depends on directly, in walk order, repeats kept. In
    /// builds that keep live counts every answer is checked against a fresh read of the node's
    /// inputs, and a difference aborts the process.
    std::span<const uint32_t> dependencies(uint32_t number) const {
        if constexpr (kChecked) check(number);
        return {m_targets.data() + m_begin[number], m_targets.data() + m_begin[number + 1]};
    }

private:
    void check(uint32_t number) const;

    std::vector<interfaces::INode*> m_nodes;
    std::vector<Node*> m_own;
    NodeTable<uint32_t> m_numbers;
    std::vector<uint32_t> m_begin;    // where each node's dependencies begin; one more at the end
    std::vector<uint32_t> m_targets;  // every node's dependencies, node after node
    uint64_t m_version = 0;
    bool m_complete = true;
};

}  // namespace zr::kesto_sdk::impl
