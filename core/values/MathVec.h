#pragma once

#include <cmath>

#include "core/values/MathValue.h"

namespace zr::math {

/// A direction or plain tuple of N components (x, y, then z and w where present).
/// Default construction leaves the components unset; `{}` gives zeros.
template <int N, class T>
struct VecT;

/// A point of N coordinates: the layout and equality of VecT, but a type of its own.
template <int N, class T>
struct PosT;

/// The 2-component vector: x, y.
template <class T>
struct VecT<2, T> {
    /// The type of one component.
    using Component = T;
    /// The number of components, stored one after the other.
    static constexpr int kComponents = 2;
    ///@{
    /// The components, in storage order.
    T x, y;
    ///@}
    ///@{
    /// Component `i` in storage order, unchecked.
    T& operator[](int i) { return (&x)[i]; }
    const T& operator[](int i) const { return (&x)[i]; }
    ///@}
    /// The zero vector.
    static constexpr VecT neutral() { return {T(0), T(0)}; }
};

/// The 3-component vector: x, y, z.
template <class T>
struct VecT<3, T> {
    /// The type of one component.
    using Component = T;
    /// The number of components, stored one after the other.
    static constexpr int kComponents = 3;
    ///@{
    /// The components, in storage order.
    T x, y, z;
    ///@}
    ///@{
    /// Component `i` in storage order, unchecked.
    T& operator[](int i) { return (&x)[i]; }
    const T& operator[](int i) const { return (&x)[i]; }
    ///@}
    /// The zero vector.
    static constexpr VecT neutral() { return {T(0), T(0), T(0)}; }
};

/// The 4-component vector: x, y, z, w.
template <class T>
struct VecT<4, T> {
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
    /// The zero vector.
    static constexpr VecT neutral() { return {T(0), T(0), T(0), T(0)}; }
};

/// The 2-coordinate point: x, y.
template <class T>
struct PosT<2, T> {
    /// The type of one component.
    using Component = T;
    /// The number of components, stored one after the other.
    static constexpr int kComponents = 2;
    ///@{
    /// The components, in storage order.
    T x, y;
    ///@}
    ///@{
    /// Component `i` in storage order, unchecked.
    T& operator[](int i) { return (&x)[i]; }
    const T& operator[](int i) const { return (&x)[i]; }
    ///@}
    /// The origin.
    static constexpr PosT neutral() { return {T(0), T(0)}; }
};

/// The 3-coordinate point: x, y, z.
template <class T>
struct PosT<3, T> {
    /// The type of one component.
    using Component = T;
    /// The number of components, stored one after the other.
    static constexpr int kComponents = 3;
    ///@{
    /// The components, in storage order.
    T x, y, z;
    ///@}
    ///@{
    /// Component `i` in storage order, unchecked.
    T& operator[](int i) { return (&x)[i]; }
    const T& operator[](int i) const { return (&x)[i]; }
    ///@}
    /// The origin.
    static constexpr PosT neutral() { return {T(0), T(0), T(0)}; }
};

// ---- Vector arithmetic ----

/// The component-wise sum.
template <int N, class T>
inline VecT<N, T> operator+(VecT<N, T> a, const VecT<N, T>& b) {
    for (int i = 0; i < N; ++i) a[i] += b[i];
    return a;
}
/// The component-wise difference.
template <int N, class T>
inline VecT<N, T> operator-(VecT<N, T> a, const VecT<N, T>& b) {
    for (int i = 0; i < N; ++i) a[i] -= b[i];
    return a;
}
/// The negated vector.
template <int N, class T>
inline VecT<N, T> operator-(VecT<N, T> a) {
    for (int i = 0; i < N; ++i) a[i] = -a[i];
    return a;
}
/// Every component times `s`.
template <int N, class T>
inline VecT<N, T> operator*(VecT<N, T> a, T s) {
    for (int i = 0; i < N; ++i) a[i] *= s;
    return a;
}
/// Every component times `s`.
template <int N, class T>
inline VecT<N, T> operator*(T s, const VecT<N, T>& a) {
    return a * s;
}
/// Every component divided by `s`.
template <int N, class T>
inline VecT<N, T> operator/(VecT<N, T> a, T s) {
    for (int i = 0; i < N; ++i) a[i] /= s;
    return a;
}
/// The dot product.
template <int N, class T>
inline T dot(const VecT<N, T>& a, const VecT<N, T>& b) {
    T sum = T(0);
    for (int i = 0; i < N; ++i) sum += a[i] * b[i];
    return sum;
}
/// The right-handed cross product.
template <class T>
inline VecT<3, T> cross(const VecT<3, T>& a, const VecT<3, T>& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
/// The Euclidean length.
template <int N, class T>
inline T length(const VecT<N, T>& a) {
    return static_cast<T>(std::sqrt(dot(a, a)));
}
/// `a` scaled to length 1; the zero vector stays zero.
template <int N, class T>
inline VecT<N, T> normalized(const VecT<N, T>& a) {
    T len = length(a);
    return len == T(0) ? a : a / len;
}

// ---- Points and vectors ----

/// The vector from `b` to `a`.
template <int N, class T>
inline VecT<N, T> operator-(const PosT<N, T>& a, const PosT<N, T>& b) {
    VecT<N, T> d;
    for (int i = 0; i < N; ++i) d[i] = a[i] - b[i];
    return d;
}
/// The point `p` moved by `v`.
template <int N, class T>
inline PosT<N, T> operator+(PosT<N, T> p, const VecT<N, T>& v) {
    for (int i = 0; i < N; ++i) p[i] += v[i];
    return p;
}
/// The point `p` moved by -`v`.
template <int N, class T>
inline PosT<N, T> operator-(PosT<N, T> p, const VecT<N, T>& v) {
    for (int i = 0; i < N; ++i) p[i] -= v[i];
    return p;
}

// ---- Aliases: f float, d double, i int, u unsigned int; no suffix is double. ----

using Vec2f = VecT<2, float>;
using Vec2d = VecT<2, double>;
using Vec2i = VecT<2, int>;
using Vec2u = VecT<2, unsigned int>;
using Vec3f = VecT<3, float>;
using Vec3d = VecT<3, double>;
using Vec3i = VecT<3, int>;
using Vec3u = VecT<3, unsigned int>;
using Vec4f = VecT<4, float>;
using Vec4d = VecT<4, double>;
using Vec4i = VecT<4, int>;
using Vec4u = VecT<4, unsigned int>;
using Pos2f = PosT<2, float>;
using Pos2d = PosT<2, double>;
using Pos2i = PosT<2, int>;
using Pos3f = PosT<3, float>;
using Pos3d = PosT<3, double>;
using Pos3i = PosT<3, int>;
using Vec2 = Vec2d;
using Vec3 = Vec3d;
using Vec4 = Vec4d;
using Pos2 = Pos2d;
using Pos3 = Pos3d;

static_assert(MathValue<Vec2f> && sizeof(Vec2f) == 8 && sizeof(Vec2d) == 16);
static_assert(MathValue<Vec3f> && sizeof(Vec3f) == 12 && sizeof(Vec3d) == 24 && sizeof(Vec3u) == 12);
static_assert(MathValue<Vec4f> && sizeof(Vec4f) == 16 && sizeof(Vec4d) == 32 && sizeof(Vec4i) == 16);
static_assert(MathValue<Pos2i> && sizeof(Pos2f) == 8 && sizeof(Pos2d) == 16);
static_assert(MathValue<Pos3d> && sizeof(Pos3f) == 12 && sizeof(Pos3d) == 24);

}  // namespace zr::math
