#pragma once

// Equality for checking the typed results of handles: the types' own == (tolerance equality for
// math values, identity for handles), and every field for a BufRef.

#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk::test {

template <class T>
bool same(const T& a, const T& b) {
    return a == b;
}
inline bool same(const BufRef& a, const BufRef& b) {
    return a.ptr == b.ptr && a.type == b.type && a.count == b.count && a.stride == b.stride &&
           a.offset == b.offset && a.takeOwnership == b.takeOwnership;
}

}  // namespace zr::kesto_sdk::test
