#pragma once

#include "core/values/MathValue.h"
#include "core/values/MathVec.h"

namespace zr::math {

/// An N x N matrix stored row after row. Points are row vectors multiplied from the left, so a
/// 4 x 4 transform keeps its axis vectors in rows 0 to 2 and its translation in row 3
/// (elements 12, 13, 14; element 15 is 1).
template <int N, class T>
struct MatT {
    static_assert(N == 3 || N == 4, "matrices are 3 x 3 or 4 x 4");
    /// The type of one component.
    using Component = T;
    /// The number of components, stored one after the other.
    static constexpr int kComponents = N * N;
    /// The elements, row after row.
    T m[N][N];

    /// Row `r`, indexable by column: `mat[r][c]`.
    T* operator[](int r) { return m[r]; }
    /// Row `r`, read-only.
    const T* operator[](int r) const { return m[r]; }

    /// Ones on the diagonal, zeros elsewhere.
    static constexpr MatT identity() {
        MatT r{};
        for (int i = 0; i < N; ++i) r.m[i][i] = T(1);
        return r;
    }
    /// The identity: the library's neutral matrix.
    static constexpr MatT neutral() { return identity(); }
};

/// The row-by-column product: applying `a` then `b` to a point.
template <int N, class T>
inline MatT<N, T> operator*(const MatT<N, T>& a, const MatT<N, T>& b) {
    MatT<N, T> r;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
            T sum = T(0);
            for (int k = 0; k < N; ++k) sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

/// Rows turned into columns.
template <int N, class T>
inline MatT<N, T> transpose(const MatT<N, T>& a) {
    MatT<N, T> r;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) r.m[i][j] = a.m[j][i];
    return r;
}

/// The row vector `v` times `a`.
template <class T>
inline VecT<3, T> operator*(const VecT<3, T>& v, const MatT<3, T>& a) {
    VecT<3, T> r;
    for (int j = 0; j < 3; ++j) r[j] = v.x * a.m[0][j] + v.y * a.m[1][j] + v.z * a.m[2][j];
    return r;
}

/// The point `p` transformed by `a`: x' = x m00 + y m10 + z m20 + m30, likewise y' and z'.
template <class T>
inline PosT<3, T> transformPoint(const MatT<4, T>& a, const PosT<3, T>& p) {
    PosT<3, T> r;
    for (int j = 0; j < 3; ++j)
        r[j] = p.x * a.m[0][j] + p.y * a.m[1][j] + p.z * a.m[2][j] + a.m[3][j];
    return r;
}

/// The direction `v` transformed by `a`: as transformPoint, without the translation row.
template <class T>
inline VecT<3, T> transformVector(const MatT<4, T>& a, const VecT<3, T>& v) {
    VecT<3, T> r;
    for (int j = 0; j < 3; ++j) r[j] = v.x * a.m[0][j] + v.y * a.m[1][j] + v.z * a.m[2][j];
    return r;
}

using Mat3f = MatT<3, float>;
using Mat3d = MatT<3, double>;
using Mat3i = MatT<3, int>;
using Mat4f = MatT<4, float>;
using Mat4d = MatT<4, double>;
using Mat4i = MatT<4, int>;
using Mat3 = Mat3d;
using Mat4 = Mat4d;

static_assert(MathValue<Mat3f> && sizeof(Mat3f) == 36 && sizeof(Mat3d) == 72 && sizeof(Mat3i) == 36);
static_assert(MathValue<Mat4f> && sizeof(Mat4f) == 64 && sizeof(Mat4d) == 128 && sizeof(Mat4i) == 64);

}  // namespace zr::math
