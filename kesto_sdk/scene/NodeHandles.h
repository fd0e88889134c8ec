#pragma once

// A node list handed out by a scene query, as handles that the caller can hold while it edits
// the scene.

#include <vector>

#include "kesto_sdk/api/Iterators.h"
#include "kesto_sdk/api/Node.h"

namespace zr::kesto_sdk::impl {

/// The nodes of `list` in its order; the list's reference is released. Empty for null.
inline std::vector<kesto_sdk::Node> nodeHandles(interfaces::INodeIterator* list) {
    std::vector<kesto_sdk::Node> out;
    if (!list) return out;
    for (interfaces::INode* node = list->first(); node; node = list->next()) out.emplace_back(node);
    list->decRef();
    return out;
}

}  // namespace zr::kesto_sdk::impl
