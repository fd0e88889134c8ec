#pragma once

// Hand-written handle bodies shared by the Input and Output handles: typed reads through an
// out-parameter, the orphan index and the description behind an attribute.

#include <type_traits>

#include "kesto_sdk/api/Attr.h"
#include "kesto_sdk/api/AttrInfo.h"
#include "kesto_sdk/api/Neutral.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/internal/HandleForwarding.h"

namespace zr::kesto_sdk::detail {

/// A typed value as an interface operation takes it: a node as its interface pointer.
template <class T>
const T& toInterface(const T& value) {
    return value;
}
inline interfaces::INode* toInterface(const Node& node) {
    return node.impl();
}

/// A typed read of kind T: `read(out)` fills `out` and answers whether it holds a value. The
/// result is that value (a node wrapped in a handle that takes its own reference), else the
/// kind's neutral. A null target, a false answer and an exception all give the neutral.
template <class T, class Target, class Read>
T readTyped(const Target* target, const char* where, Read&& read) {
    if (!target) return neutral<T>();
    try {
        if constexpr (std::is_same_v<T, Node>) {
            interfaces::INode* out = nullptr;
            return read(out) ? Node(out) : Node();
        } else {
            T out = neutral<T>();
            return read(out) ? out : neutral<T>();
        }
    } catch (...) {
        logCaught(where);
        return neutral<T>();
    }
}

/// The attribute's position; 0 after logging `orphanMessage` when there is no attribute.
inline uint64_t attrIndex(const interfaces::IAttr* attr, const char* orphanMessage) {
    if (!attr) {
        logError("%s", orphanMessage);
        return 0;
    }
    try {
        return attr->index();
    } catch (...) {
        logCaught("index");
        return 0;
    }
}

/// The description the attribute refers to now, borrowed; null for no attribute, no
/// description or a failed call.
inline interfaces::IAttrInfo* attrInfoOf(const interfaces::IAttr* attr) {
    if (!attr) return nullptr;
    try {
        return attr->attrInfo();
    } catch (...) {
        logCaught("attrInfo");
        return nullptr;
    }
}

}  // namespace zr::kesto_sdk::detail
