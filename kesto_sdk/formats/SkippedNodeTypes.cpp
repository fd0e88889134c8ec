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

bool SkippedTypes::skips(const interfaces::INode& node) { return skips(node, node.type()); }

bool SkippedTypes::skips(const Node& node) { return skips(node, node.typeRef()); }

bool SkippedTypes::skips(const interfaces::INode& node, const String& type) {
    const auto [at, added] = m_byType.try_emplace(type.impl(), false);
    if (added) at->second = node.isTypeOf(skippedNodeTypes());
    return at->second;
}

}  // namespace zr::kesto_sdk::impl
