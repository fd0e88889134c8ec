#pragma once

// The fields of a node that most nodes never use, kept out of the node itself so that the many
// nodes of a large scene stay small: made at their first use, freed with the node.

#include <cstdint>
#include <memory>
#include <mutex>

#include "core/values/BufRef.h"
#include "core/values/Vector.h"
#include "kesto_sdk/api/Observers.h"
#include "kesto_sdk/nodes/NodeCallbacks.h"

namespace zr::kesto_sdk::impl {

class SceneLink;

struct NodeColdData {
    /// The observers in subscription order, and the lock that guards the list.
    ds::Vector<NodeObserver*> observers;
    std::recursive_mutex observerLock;
    /// The alternate scene the node answers when asked for it, or null.
    SceneLink* altScene = nullptr;
    /// The point-cloud cache: storage owned by the node, and the key it was made for.
    BufRef cloud;
    uint64_t cloudHash = 0;
    double cloudDensity = 1.0;
    int64_t cloudLimit = -1;
    /// The projection inputs of a "texture3d" node, found at its Init.
    std::unique_ptr<ProjectionInputs> projection;
};

}  // namespace zr::kesto_sdk::impl
