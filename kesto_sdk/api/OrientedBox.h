#pragma once

// The oriented bounding box of a point buffer, for instance of a mesh's vertex positions.

#include <cstdint>

#include "core/Api.h"
#include "core/values/BufRef.h"
#include "core/values/MathBox.h"

namespace zr::kesto_sdk {

/// The oriented box of the Vec3f or Pos3f points of `points` (its stride and offset honoured):
/// the minimum-volume box (exact up to rounding) while the point count is at most `limit`, else
/// the box along the points' principal axes. The unit box at the origin with extents 0 for an
/// empty buffer or one of another element type (each with an error message).
ZR_API math::ObbT<double> computeObb(BufRef points, int64_t limit);

}  // namespace zr::kesto_sdk
