#pragma once

// The box that the oriented-box code and the convex hull module (HullModule.h) hand each other.

#include "core/values/MathVec.h"

namespace zr::kesto_sdk::impl {

/// A box as three unit axes (a right-handed frame), its centre and its half-lengths.
struct BoxFit {
    math::Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    math::Vec3 centre{0, 0, 0};
    math::Vec3 extents{1, 1, 1};

    double volume() const { return 8.0 * extents.x * extents.y * extents.z; }
};

}  // namespace zr::kesto_sdk::impl
