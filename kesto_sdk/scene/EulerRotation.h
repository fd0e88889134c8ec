#pragma once

#include "core/Api.h"
#include "core/values/MathMat.h"

namespace zr::kesto_sdk::impl {

/// The rotation by the angles `ax`, `ay` and `az` (radians) about the X, Y and Z axes, as the
/// product of the three axis rotations in the order `order` names, first letter leftmost: one of
/// "xzy", "yxz", "yzx", "zxy" and "zyx" exactly; any other text, or null, gives "xyz". Older
/// scenes stored their rotations this way.
ZR_API math::Mat3 eulerRotation(double ax, double ay, double az, const char* order);

}  // namespace zr::kesto_sdk::impl
