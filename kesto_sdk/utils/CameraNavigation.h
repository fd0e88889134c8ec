#pragma once

// The matrix pieces of the camera moves, and the metas they leave on a transform.

#include "core/Api.h"
#include "core/values/MathMat.h"
#include "core/values/MathVec.h"
#include "kesto_sdk/api/CameraNavigation.h"
#include "kesto_sdk/api/Input.h"

namespace zr::kesto_sdk {

/// The determinant of `m`.
ZR_API double determinant4(const math::Mat4& m);
/// The inverse of `m` by cofactors; a determinant below 1e-12 in magnitude counts as 1e-12
/// (callers that need a true inverse check the determinant first).
ZR_API math::Mat4 inverse4(const math::Mat4& m);
/// The rotation of `m`: its first three rows divided by their scale factors (matrixScale); the
/// identity when a scale factor is (almost) zero.
ZR_API math::Mat3 rotationPart(const math::Mat4& m);
/// The Euler angles, in radians, of the rotation `r` as the transform metas give them.
ZR_API math::Vec3 eulerAngles(const math::Mat3& r);
/// Writes the metas "pos" (row 3), "rot" (Euler angles of the rotation) and "sca" (the scale
/// factors) of the transform `m` on `xform`.
ZR_API void writeTransformMetas(Input xform, const math::Mat4& m);

}  // namespace zr::kesto_sdk
