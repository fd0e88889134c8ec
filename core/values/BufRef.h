#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Api.h"
#include "core/values/DataType.h"

namespace zr {

/// A plain view of a run of typed elements in memory. It owns nothing and holds no reference:
/// the memory must outlive every use of the view. Element i starts at
/// ptr + offset + i * effectiveStride(); its components follow one another, typeElemSize()
/// bytes apart.
struct ZR_API BufRef {
    void* ptr = nullptr;             ///< The first byte; null for an empty view.
    DataType type = DataType::Null;  ///< The element type.
    uint64_t count = 0;              ///< The number of elements.
    /// Bytes from one element to the next; 0 stands for typeSize().
    uint64_t stride = 0;
    /// Bytes added to ptr before the first element.
    uint64_t offset = 0;
    /// Travels with the view; the typed vectors set it false.
    bool takeOwnership = false;

    /// Bytes of one element of `type`; 0 for an unknown type.
    uint64_t typeSize() const;
    /// Bytes of one component of `type`; 0 for Null and for an unknown type.
    uint64_t typeElemSize() const;
    /// Components per element; 0 when typeElemSize() is 0.
    uint64_t typeElemCount() const;
    /// The scalar type of one component of `type`; Null for an unknown type.
    DataType typeElemType() const;
    /// `stride`, or typeSize() when `stride` is 0.
    uint64_t effectiveStride() const;
    /// The start of element `i` (unchecked; i below count).
    void* element(uint64_t i) const {
        return static_cast<char*>(ptr) + offset + i * effectiveStride();
    }

    /// Null when the view may be read and written; otherwise why not, as the static message of
    /// the first failed check: "BufRef 'ptr' is null.", "BufRef 'count' is zero.",
    /// "BufRef typeSize is zero.", "BufRef typeElemSize is zero.",
    /// "BufRef typeSize != typeElemSize * typeElemCount.".
    const char* validityError() const;
    /// True when validityError() is null.
    bool isValid() const { return validityError() == nullptr; }
};

static_assert(offsetof(BufRef, type) == 8 && offsetof(BufRef, count) == 16 &&
              offsetof(BufRef, stride) == 24 && offsetof(BufRef, offset) == 32 &&
              offsetof(BufRef, takeOwnership) == 40 && sizeof(BufRef) == 48);

}  // namespace zr
