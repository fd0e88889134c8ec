#pragma once

// Composing, taking apart and blending 4 x 4 transforms (row vectors, translation in row 3).
// Motion blur interpolates between the matrices of two motion steps with these.

#include "core/Api.h"
#include "core/values/MathMat.h"
#include "core/values/MathQuat.h"
#include "core/values/MathVec.h"
#include "core/values/MathXform.h"

namespace zr::math {

/// The product b·a: for row vectors `b` applies first, then `a`.
ZR_API Mat4 multiply(const Mat4& a, const Mat4& b);

/// The scale along each of the three axes (rows 0 to 2): the row's length times m(3,3). When
/// the 3 x 3 part mirrors (negative determinant) the x scale is negative, so that the mirror
/// survives decompose() and interpolate().
ZR_API Vec3 matrixScale(const Mat4& m);

/// The unit quaternion of the rotation matrix `r` (rows are the rotated axes); the identity
/// when `r` gives no direction at all (for instance a zero matrix).
ZR_API Quat quatFromMatrix(const Mat3& r);

/// Translation, rotation and scale of `m` (scale as matrixScale); the rotation is the identity
/// when an axis has (almost) no length.
ZR_API Xform decompose(const Mat4& m);

/// Spherical interpolation from `a` (t = 0) to `b` (t = 1) along the shorter arc, at constant
/// angular speed; the result has unit length.
ZR_API Quat slerp(const Quat& a, const Quat& b, double t);

/// The transform a fraction `t` of the way from `a` to `b`: translation and scale blended
/// linearly, rotation by slerp().
ZR_API Mat4 interpolate(const Mat4& a, const Mat4& b, double t);

}  // namespace zr::math
