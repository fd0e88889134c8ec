/*
 * Derives sizes from the element type through the DataType helpers and checks whether a view can
 * be used, reporting the first check that fails.
 */
#include "core/values/BufRef.h"

namespace zr {

uint64_t BufRef::typeSize() const { return dataTypeSize(type); }
uint64_t BufRef::typeElemSize() const { return dataTypeElemSize(type); }
uint64_t BufRef::typeElemCount() const { return dataTypeElemCount(type); }
DataType BufRef::typeElemType() const { return dataTypeElemType(type); }
// A stride of 0 means the elements are packed: with a 12-byte type, element 2 starts 24 bytes past
// ptr + offset.
uint64_t BufRef::effectiveStride() const { return stride ? stride : typeSize(); }

const char* BufRef::validityError() const {
    if (!ptr) return "BufRef 'ptr' is null.";
    if (count == 0) return "BufRef 'count' is zero.";
    const uint64_t size = typeSize();
    if (size == 0) return "BufRef typeSize is zero.";
    const uint64_t elemSize = typeElemSize();
    if (elemSize == 0) return "BufRef typeElemSize is zero.";
    // This holds when typeSize is a whole multiple of typeElemSize. Sizes 12 and 4 pass, but 10
    // and 4 fail, since 4 * (10 / 4) = 8.
    if (size != elemSize * (size / elemSize)) return "BufRef typeSize != typeElemSize * typeElemCount.";
    return nullptr;
}

}  // namespace zr
