#include "kesto_sdk/formats/SkippedNodeTypes.h"

#include "kesto_sdk/nodes/Node.h"

namespace zr::kesto_sdk::impl {

const StringVector& skippedNodeTypes() {
    static const StringVector types = [] {
        StringVector list;
        list.push_back(String("defaultUVs"));
        list.push_back(String("namedUV"));
        list.push_back(String("impactInfo"));
        return list;
    }();
    return types;
}

bool isSkippedNode(const Node& node) {
    // Type by type, as the node's test of a list goes, without a copy of the list.
    const StringVector& types = skippedNodeTypes();
    for (uint64_t i = 0; i < types.size(); ++i)
        if (node.isTypeOf(types[i])) return true;
    return false;
}

const interfaces::INode* storedReference(const interfaces::INode* node) {
    return node && node->isTypeOf(skippedNodeTypes()) ? nullptr : node;
}

bool SkippedTypes::skips(const interfaces::INode& node) {
    const String type = node.type();
    const auto [at, added] = m_byType.try_emplace(type.impl(), false);
    if (added) at->second = node.isTypeOf(skippedNodeTypes());
    return at->second;
}

}  // namespace zr::kesto_sdk::impl
