/*
 * Forwards to the node iterator: ordering with dependencies passes an empty string list, ordering
 * without them stays within the given nodes, and a null definition gets kMiscCategory.
 */
#include "kesto_sdk/scene/NodeOrder.h"

#include "kesto_sdk/nodes/NodeIterator.h"

namespace zr::kesto_sdk::impl {

ds::Vector<interfaces::INode*> orderByDependencies(const ds::Vector<interfaces::INode*>& nodes,
                                                   bool withDependencies) {
    if (withDependencies) return NodeIterator::orderByDependencies(nodes, StringVector());
    return NodeIterator::orderWithin(nodes);
}

String definitionCategory(interfaces::INode* definition) {
    return definition ? NodeIterator::categoryOf(definition) : String(kMiscCategory);
}

}  // namespace zr::kesto_sdk::impl
