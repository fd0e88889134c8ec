#pragma once

#include "usd/Value.h"

// Mesh topology checks.

namespace zr::usd {

using IntArray = Array<int32_t>;

/// True when the face-vertex counts are not negative, add up to the number of face-vertex
/// indices and every index names one of `pointCount` points. Otherwise false, with the reason
/// in `reason` (when given).
bool validateTopology(const IntArray& faceVertexIndices, const IntArray& faceVertexCounts, size_t pointCount,
                      String* reason = nullptr);

}  // namespace zr::usd
