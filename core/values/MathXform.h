#pragma once

#include "core/values/MathMat.h"
#include "core/values/MathQuat.h"
#include "core/values/MathValue.h"
#include "core/values/MathVec.h"

namespace zr::math {

/// A transform as translation, rotation and scale (10 components, in that order).
template <class T>
struct XformT {
    /// The type of one component.
    using Component = T;
    /// The number of components, stored one after the other.
    static constexpr int kComponents = 10;
    /// Applied last.
    VecT<3, T> translation;
    /// Applied after the scale.
    QuatT<T> rotation;
    /// Applied first, along the axes.
    VecT<3, T> scale;

    /// Translation 0, no rotation, scale 1: the identity transform.
    static constexpr XformT identity() {
        return {VecT<3, T>::neutral(), QuatT<T>::identity(), {T(1), T(1), T(1)}};
    }
    /// The identity transform.
    static constexpr XformT neutral() { return identity(); }
};

/// The 4 x 4 matrix the transform stands for: rows 0 to 2 are the rotation matrix's rows scaled
/// by scale.x, scale.y and scale.z, row 3 is the translation with 1.
template <class T>
inline MatT<4, T> toMatrix(const XformT<T>& t) {
    const MatT<3, T> r = rotationMatrix(t.rotation);
    MatT<4, T> m;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m.m[i][j] = t.scale[i] * r.m[i][j];
        m.m[i][3] = T(0);
    }
    m.m[3][0] = t.translation.x;
    m.m[3][1] = t.translation.y;
    m.m[3][2] = t.translation.z;
    m.m[3][3] = T(1);
    return m;
}

using Xformf = XformT<float>;
using Xformd = XformT<double>;
using Xformi = XformT<int>;
using Xform = Xformd;

static_assert(MathValue<Xformf> && sizeof(Xformf) == 40 && sizeof(Xformd) == 80 && sizeof(Xformi) == 40);

}  // namespace zr::math
