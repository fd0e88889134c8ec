// The scene's dependency adjacency: kept for the walks over many of its nodes (ordering,
// hashing), read again after the node graph changed.

#include <memory>
#include <mutex>

#include "kesto_sdk/nodes/GraphVersion.h"
#include "kesto_sdk/nodes/NodeAdjacency.h"
#include "kesto_sdk/scene/Scene.h"

namespace zr::kesto_sdk::impl {

std::shared_ptr<const NodeAdjacency> Scene::dependencyAdjacency(uint64_t demand) {
    std::lock_guard<std::recursive_mutex> lock(m_nodeMutex);
    if (m_adjacency && m_adjacency->current()) return m_adjacency;
    // Reading the whole scene costs about what a walk over all of it costs: worth it only for
    // a walk over a good part of the scene, and repaid by every later walk until a change.
    if (!NodeAdjacency::kChecked && demand * 2 < m_nodeList.size()) return nullptr;
    const uint64_t version = graphVersion();
    m_adjacency = std::make_shared<const NodeAdjacency>(m_nodeList.vector(), version);
    return m_adjacency;
}

}  // namespace zr::kesto_sdk::impl
