#include "core/values/MathTransform.h"

#include <algorithm>
#include <cmath>

namespace zr::math {

namespace {

// Below this length an axis counts as collapsed: no rotation can be read from it.
constexpr double kCollapsedAxis = 1e-12;

// Quaternions this close (cosine of the half angle) are blended linearly: sin θ would vanish.
constexpr double kNearlyParallel = 0.99999;

double quatDot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// `q` scaled to unit length; the identity when it has none to scale.
Quat unitOrIdentity(const Quat& q) {
    const double len = std::sqrt(quatDot(q, q));
    if (!(len > 0.0) || !std::isfinite(len)) return Quat::identity();
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

double determinant3(const Mat4& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

}  // namespace

Mat4 multiply(const Mat4& a, const Mat4& b) { return b * a; }

Vec3 matrixScale(const Mat4& m) {
    Vec3 s;
    for (int i = 0; i < 3; ++i)
        s[i] = std::sqrt(m[i][0] * m[i][0] + m[i][1] * m[i][1] + m[i][2] * m[i][2]) * m[3][3];
    // A mirror lives in no single row: the determinant tells it. One negative axis carries it,
    // and the rotation left after dividing it out is proper.
    if (determinant3(m) < 0.0) s.x = -s.x;
    return s;
}

Quat quatFromMatrix(const Mat3& r) {
    const double trace = r[0][0] + r[1][1] + r[2][2];
    Quat q;
    if (trace > 0.0) {
        const double s = 0.5 * std::sqrt(trace + 1.0);
        q = {(r[1][2] - r[2][1]) * s, (r[2][0] - r[0][2]) * s, (r[0][1] - r[1][0]) * s, s * (trace + 1.0)};
    } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
        const double u = r[0][0] - r[1][1] - r[2][2] + 1.0;
        const double s = 0.5 * std::sqrt(u);
        q = {s * u, (r[0][1] + r[1][0]) * s, (r[2][0] + r[0][2]) * s, (r[1][2] - r[2][1]) * s};
    } else if (r[1][1] > r[2][2]) {
        const double u = r[1][1] - r[0][0] - r[2][2] + 1.0;
        const double s = 0.5 * std::sqrt(u);
        q = {(r[0][1] + r[1][0]) * s, s * u, (r[2][1] + r[1][2]) * s, (r[2][0] - r[0][2]) * s};
    } else {
        const double u = r[2][2] - r[0][0] - r[1][1] + 1.0;
        const double s = 0.5 * std::sqrt(u);
        q = {(r[2][0] + r[0][2]) * s, (r[2][1] + r[1][2]) * s, s * u, (r[0][1] - r[1][0]) * s};
    }
    return unitOrIdentity(q);
}

Xform decompose(const Mat4& m) {
    Xform x;
    x.translation = {m[3][0], m[3][1], m[3][2]};
    x.scale = matrixScale(m);
    Mat3 r = Mat3::identity();
    if (std::fabs(x.scale.x) >= kCollapsedAxis && std::fabs(x.scale.y) >= kCollapsedAxis &&
        std::fabs(x.scale.z) >= kCollapsedAxis) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r[i][j] = m[i][j] / x.scale[i];
    }
    x.rotation = quatFromMatrix(r);
    return x;
}

Quat slerp(const Quat& a, const Quat& b, double t) {
    // q and -q are one rotation: turning towards the nearer of the two takes the shorter arc,
    // and the angle between them is then at most 90 degrees.
    double d = quatDot(a, b);
    const double sign = d < 0.0 ? -1.0 : 1.0;
    d = std::min(std::fabs(d), 1.0);
    double wa = 1.0 - t;
    double wb = t;
    if (d < kNearlyParallel) {
        const double theta = std::acos(d);
        const double sinTheta = std::sin(theta);
        wa = std::sin((1.0 - t) * theta) / sinTheta;
        wb = std::sin(t * theta) / sinTheta;
    }
    wb *= sign;
    return unitOrIdentity(
        {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

Mat4 interpolate(const Mat4& a, const Mat4& b, double t) {
    const Xform xa = decompose(a);
    const Xform xb = decompose(b);
    Xform x;
    x.translation = xa.translation * (1.0 - t) + xb.translation * t;
    x.scale = xa.scale * (1.0 - t) + xb.scale * t;
    x.rotation = unitOrIdentity(slerp(xa.rotation, xb.rotation, t));
    return toMatrix(x);
}

}  // namespace zr::math
