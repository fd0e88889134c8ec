/*
 * Answers, for one write, whether a node's type is or derives from a skipped type, caching each
 * answer under the address of the type string's body and checking the last two types first.
 */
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

bool SkippedTypes::skips(const interfaces::INode& node) {
    // A node of this library is asked in place, without a copy of its type.
    if (const Node* own = Node::fromInterface(const_cast<interfaces::INode*>(&node))) return skips(*own);
    return skips(node, node.type());
}

bool SkippedTypes::skips(const Node& node) { return skips(node, node.typeRef()); }

bool SkippedTypes::skips(const interfaces::INode& node, const String& type) {
    const void* key = type.impl();
    for (const Known& known : m_recent)
        if (known.type == key && key) return known.skips;
    // isTypeOf runs only when the key is new; a repeated key reuses the answer stored the first
    // time.
    const auto [at, added] = m_byType.try_emplace(key, false);
    if (added) at->second = node.isTypeOf(skippedNodeTypes());
    // The older recent entry drops out; a hit in the loop above returns early and leaves the pair
    // unchanged.
    m_recent[1] = m_recent[0];
    m_recent[0] = Known{key, at->second};
    return at->second;
}

}  // namespace zr::kesto_sdk::impl
