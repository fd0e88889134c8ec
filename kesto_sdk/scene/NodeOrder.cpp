#include "kesto_sdk/scene/NodeOrder.h"

#include <unordered_set>

#include "kesto_sdk/nodes/NodeIterator.h"

namespace zr::kesto_sdk::impl {

ds::Vector<interfaces::INode*> orderByDependencies(const ds::Vector<interfaces::INode*>& nodes,
                                                   bool withDependencies) {
    NodePtrs ordered = NodeIterator::orderByDependencies(nodes, StringVector());
    if (withDependencies) return ordered;
    const std::unordered_set<interfaces::INode*> given(nodes.begin(), nodes.end());
    NodePtrs kept;
    kept.reserve(nodes.size);
    for (interfaces::INode* node : ordered)
        if (given.count(node)) kept.push_back(node);
    return kept;
}

String definitionCategory(interfaces::INode* definition) {
    return definition ? NodeIterator::categoryOf(definition) : String(kMiscCategory);
}

}  // namespace zr::kesto_sdk::impl
