#pragma once

#include "core/values/MathMat.h"
#include "core/values/MathValue.h"
#include "core/values/MathVec.h"

namespace zr::math {

/// An axis-aligned box as two corners: `min` first, then `max`. The library stores, converts
/// and compares boxes; both corners take part in equality.
template <class T>
struct AabbT {
    /// The type of one component.
    using Component = T;
    /// The number of components, stored one after the other.
    static constexpr int kComponents = 6;
    /// The corner with the smallest coordinates.
    PosT<3, T> min;
    /// The corner with the largest coordinates.
    PosT<3, T> max;
};

/// An oriented box: a frame whose rows 0 to 2 are the box's unit axes (fourth element 0) and
/// whose row 3 is its centre (fourth element 1), then the box's extents along those axes.
template <class T>
struct ObbT {
    /// The type of one component.
    using Component = T;
    /// The number of components, stored one after the other.
    static constexpr int kComponents = 19;
    /// The box's axes (rows 0 to 2) and centre (row 3).
    MatT<4, T> frame;
    /// The box's extents along its axes.
    VecT<3, T> extents;
};

using Aabbf = AabbT<float>;
using Aabbd = AabbT<double>;
using Aabbi = AabbT<int>;
using Obbf = ObbT<float>;
using Obbd = ObbT<double>;
using Obbi = ObbT<int>;
using Aabb = Aabbd;
using Obb = Obbd;

static_assert(MathValue<Aabbf> && sizeof(Aabbf) == 24 && sizeof(Aabbd) == 48 && sizeof(Aabbi) == 24);
static_assert(MathValue<Obbf> && sizeof(Obbf) == 76 && sizeof(Obbd) == 152 && sizeof(Obbi) == 76);

}  // namespace zr::math
