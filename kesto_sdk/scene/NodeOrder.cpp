#include "kesto_sdk/scene/NodeOrder.h"

#include "kesto_sdk/nodes/NodeIterator.h"
#include "kesto_sdk/nodes/NodeTable.h"

namespace zr::kesto_sdk::impl {

ds::Vector<interfaces::INode*> orderByDependencies(const ds::Vector<interfaces::INode*>& nodes,
                                                   bool withDependencies) {
    NodePtrs ordered = NodeIterator::orderByDependencies(nodes, StringVector());
    if (withDependencies) return ordered;
    NodeTable<bool> given(nodes.size);
    for (interfaces::INode* node : nodes)
        if (node) given.insert(node, true);
    NodePtrs kept;
    kept.reserve(nodes.size);
    for (interfaces::INode* node : ordered)
        if (given.contains(node)) kept.push_back(node);
    return kept;
}

String definitionCategory(interfaces::INode* definition) {
    return definition ? NodeIterator::categoryOf(definition) : String(kMiscCategory);
}

}  // namespace zr::kesto_sdk::impl
