#pragma once

#include "core/values/MathMat.h"
#include "core/values/MathValue.h"

namespace zr::math {

/// A rotation quaternion: x, y, z, then the scalar part w. q and -q are the same rotation but
/// unequal values (equality is per component).
template <class T>
struct QuatT {
    /// The type of one component.
    using Component = T;
    /// The number of components, stored one after the other.
    static constexpr int kComponents = 4;
    ///@{
    /// The components, in storage order.
    T x, y, z, w;
    ///@}
    ///@{
    /// Component `i` in storage order, unchecked.
    T& operator[](int i) { return (&x)[i]; }
    const T& operator[](int i) const { return (&x)[i]; }
    ///@}

    /// (0, 0, 0, 1): no rotation.
    static constexpr QuatT identity() { return {T(0), T(0), T(0), T(1)}; }
    /// The identity: the library's neutral quaternion.
    static constexpr QuatT neutral() { return identity(); }
};

/// The rotation matrix of the unit quaternion `q`, for row vectors multiplied from the left.
template <class T>
inline MatT<3, T> rotationMatrix(const QuatT<T>& q) {
    const T x = q.x, y = q.y, z = q.z, w = q.w;
    return {{{T(1) - T(2) * (y * y + z * z), T(2) * (x * y + w * z), T(2) * (x * z - w * y)},
             {T(2) * (x * y - w * z), T(1) - T(2) * (x * x + z * z), T(2) * (y * z + w * x)},
             {T(2) * (x * z + w * y), T(2) * (y * z - w * x), T(1) - T(2) * (x * x + y * y)}}};
}

using Quatf = QuatT<float>;
using Quatd = QuatT<double>;
using Quat = Quatd;

static_assert(MathValue<Quatf> && sizeof(Quatf) == 16 && sizeof(Quatd) == 32);

}  // namespace zr::math
