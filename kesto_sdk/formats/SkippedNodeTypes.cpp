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

bool isSkippedNode(const Node& node) { return node.isTypeOf(skippedNodeTypes()); }

const interfaces::INode* storedReference(const interfaces::INode* node) {
    return node && node->isTypeOf(skippedNodeTypes()) ? nullptr : node;
}

}  // namespace zr::kesto_sdk::impl
