#pragma once

#include <cstdint>

#include "core/Api.h"
#include "core/values/String.h"
#include "core/values/Vector.h"

namespace zr::kesto_sdk::impl {

/// One element of an input path such as `node.arr[3].x`: a name, or a bracketed index.
struct ZR_API InputPathElement {
    /// What stands after the element in the path.
    enum Kind : int32_t {
        None = 0,          ///< a default element; the parser never makes one
        First = 1,         ///< the first name, followed by "." or "["
        Last = 2,          ///< ends the path, or an index not followed by "."
        BeforeMember = 3,  ///< a later name or an index followed by "."
        BeforeIndex = 4,   ///< a later name followed by "["
    };
    /// Index values that are not element numbers.
    static constexpr int64_t kName = -1;          ///< the element is a name
    static constexpr int64_t kAppend = -2;        ///< "[*]": a new element at the end
    static constexpr int64_t kInvalidIndex = -3;  ///< the bracketed text is not a number

    /// A name as written, or an index with its brackets ("[3]", "[*]").
    String text;
    Kind kind = None;
    /// kName for a name element; otherwise the index (negative values mean "append").
    int64_t index = kName;

    /// True for an element that came from brackets.
    bool isIndex() const { return index != kName; }
};

/// A parsed input path: a growable vector of elements (capacity doubles from 2).
class ZR_API InputPathElements : public ds::Vector<InputPathElement> {
public:
    /// True when `i` is the position of the last element.
    bool isLast(uint64_t i) const { return i + 1 == size; }
};

/// Splits an input path into its names and indices. Purely lexical: never fails as a whole; an
/// index that is not a number logs "Invalid element index in path: %s" and still yields an
/// element (index kInvalidIndex). The empty path gives no elements.
ZR_API InputPathElements splitInputPath(String path);

}  // namespace zr::kesto_sdk::impl
