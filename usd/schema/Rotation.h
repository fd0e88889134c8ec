#pragma once

#include <cmath>

#include "core/values/MathQuat.h"
#include "usd/schema/XformCache.h"

namespace zr::usd {

/// The rotation matrix of the quaternion (x, y, z, w) scaled to unit length (row vectors); the
/// identity for a zero quaternion.
inline Mat4 rotationFromQuat(double x, double y, double z, double w) {
    const double len = std::sqrt(x * x + y * y + z * z + w * w);
    const math::Quat q = len > 0 ? math::Quat{x / len, y / len, z / len, w / len} : math::Quat::identity();
    const math::Mat3 r = math::rotationMatrix(q);
    Mat4 m = Mat4::identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = r[i][j];
    return m;
}

}  // namespace zr::usd
