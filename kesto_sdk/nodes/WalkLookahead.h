#pragma once

// What a depth-first walk of the node graph will enter next, read ahead from the compact
// adjacency instead of the nodes themselves: a walk over nodes that do not fit in cache can
// then ask for them early, so that their cache misses overlap instead of following one another.

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "kesto_sdk/nodes/NodeAdjacency.h"

namespace zr::kesto_sdk::impl {

/// The pre-order of a depth-first walk over an adjacency from one node (dependencies in order,
/// each node once), kept `kDepth` nodes ahead of the walk it serves. A guess: the walk it serves
/// may skip what this one enters; it only decides what is fetched early.
class WalkLookahead {
public:
    static constexpr size_t kDepth = 16;

    /// Starts at `root` (a number of `adjacency`), which counts as entered.
    WalkLookahead(const NodeAdjacency& adjacency, uint32_t root)
        : m_adjacency(adjacency), m_seen((size_t(adjacency.size()) + 63) / 64, 0) {
        see(root);
        m_stack.push_back({root, 0});
        for (size_t i = 0; i < kDepth; ++i) m_ring[i] = produce();
    }

    /// The walk entered its next node: moves on by one.
    void advance() {
        m_ring[m_head] = produce();
        m_head = (m_head + 1) % kDepth;
    }
    /// The number of the node `distance` (1 .. kDepth) entries ahead, or kNone.
    uint32_t ahead(size_t distance) const { return m_ring[(m_head + distance - 1) % kDepth]; }

private:
    void see(uint32_t n) { m_seen[n / 64] |= uint64_t(1) << (n % 64); }
    bool seen(uint32_t n) const { return (m_seen[n / 64] >> (n % 64)) & 1; }

    // The next node of the pre-order, or kNone at its end.
    uint32_t produce() {
        while (!m_stack.empty()) {
            auto& [node, next] = m_stack.back();
            const std::span<const uint32_t> deps = m_adjacency.dependencies(node);
            if (next == deps.size()) {
                m_stack.pop_back();
                continue;
            }
            const uint32_t dep = deps[next++];
            if (dep == NodeAdjacency::kNone || seen(dep)) continue;
            see(dep);
            m_stack.push_back({dep, 0});
            return dep;
        }
        return NodeAdjacency::kNone;
    }

    const NodeAdjacency& m_adjacency;
    std::vector<uint64_t> m_seen;  // one bit per node number
    std::vector<std::pair<uint32_t, size_t>> m_stack;
    std::array<uint32_t, kDepth> m_ring{};
    size_t m_head = 0;
};

}  // namespace zr::kesto_sdk::impl
