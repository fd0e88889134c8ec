/*
 * Tests the zr::math transform helpers: the operand order of multiply, matrixScale and its mirror
 * sign, quatFromMatrix, the decompose and toMatrix round trip, slerp, and interpolate between
 * matrices. Local helpers build the inputs. axisAngle makes a unit quaternion, compose goes
 * through Xform and toMatrix, and diagonal makes scale matrices. sameRotation and zDegrees compare
 * results as rotations rather than as raw quaternion components.
 */
#include "core/values/MathTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/core/values/MathChecks.h"

namespace {

using namespace zr::math;
using zr::test::nearMatrix;

constexpr double kPi = std::numbers::pi;
constexpr double kEps = 1e-9;

Quat axisAngle(Vec3 axis, double degrees) {
    // Half the angle in radians, degrees * pi / 360; for 90 degrees h is pi/4 and w is cos(pi/4),
    // about 0.7071.
    const double h = degrees * kPi / 360.0;
    // Normalizing the axis keeps the quaternion unit length for any nonzero axis length.
    const Vec3 a = normalized(axis) * std::sin(h);
    return {a.x, a.y, a.z, std::cos(h)};
}

Mat4 compose(Vec3 translation, Quat rotation, Vec3 scale) {
    return toMatrix(Xform{translation, rotation, scale});
}

Mat4 diagonal(double x, double y, double z) {
    Mat4 m = Mat4::identity();
    m[0][0] = x, m[1][1] = y, m[2][2] = z;
    return m;
}

// Equal as rotations: q and -q turn alike.
::testing::AssertionResult sameRotation(const Quat& a, const Quat& b, double eps = kEps) {
    // For unit quaternions the absolute dot product is 1 only for the same rotation; taking the
    // absolute value makes q and -q (dot -1) match.
    const double d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    if (std::fabs(d - 1.0) <= eps) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x << ", " << b.y
           << ", " << b.z << ", " << b.w << ")";
}

// The signed angle in degrees of a rotation about +z.
double zDegrees(const Quat& q) {
    // For a z rotation q is (0, 0, sin h, cos h), so atan2 gives h. A stored 240 degrees gives h =
    // 120, doubled to 240, then wrapped to -120.
    double deg = 2.0 * std::atan2(q.z, q.w) * 180.0 / kPi;
    while (deg > 180.0) deg -= 360.0;
    while (deg <= -180.0) deg += 360.0;
    return deg;
}

TEST(MathTransform, MultiplyAppliesTheSecondMatrixFirst) {
    Mat4 move = Mat4::identity();
    // Row 3, column 0 holds the x translation, as the point results below show.
    move[3][0] = 1.0;
    const Mat4 grow = diagonal(2, 2, 2);
    // Scale, then move: (1, 0, 0) goes to (2, 0, 0), then to (3, 0, 0).
    const Pos3 p = transformPoint(multiply(move, grow), Pos3{1, 0, 0});
    EXPECT_DOUBLE_EQ(p.x, 3.0);
    // In the other order the point is moved first, to (2, 0, 0), then scaled to (4, 0, 0).
    EXPECT_DOUBLE_EQ(transformPoint(multiply(grow, move), Pos3{1, 0, 0}).x, 4.0);
}

TEST(MathTransform, MatrixScaleKeepsTheMirror) {
    struct Row {
        const char* what;
        Mat4 m;
        Vec3 scale;
    };
    Mat4 projective = diagonal(2, 3, 4);
    // The expected scale for this row is the diagonal times m(3,3): 2, 3, 4 times 2 gives 4, 6, 8.
    projective[3][3] = 2.0;
    const Row rows[] = {
        {"identity", Mat4::identity(), {1, 1, 1}},
        {"scaled", diagonal(2, 3, 4), {2, 3, 4}},
        {"rotated and scaled", compose({5, 6, 7}, axisAngle({1, 2, 3}, 70), {2, 3, 4}), {2, 3, 4}},
        {"mirrored in x", diagonal(-1, 1, 1), {-1, 1, 1}},
        {"mirrored in z", diagonal(1, 1, -2), {-1, 1, 2}},
        {"mirrored in all three", diagonal(-2, -2, -2), {-2, 2, 2}},
        {"two mirrors make a rotation", diagonal(-1, -1, 1), {1, 1, 1}},
        {"scaled by m(3,3)", projective, {4, 6, 8}},
        {"collapsed axis", diagonal(0, 1, 1), {0, 1, 1}},
    };
    // The rows expect an odd count of negative axes to be reported as one negative x component,
    // and an even count as none.
    for (const Row& r : rows) {
        const Vec3 s = matrixScale(r.m);
        EXPECT_NEAR(s.x, r.scale.x, kEps) << r.what;
        EXPECT_NEAR(s.y, r.scale.y, kEps) << r.what;
        EXPECT_NEAR(s.z, r.scale.z, kEps) << r.what;
    }
}

TEST(MathTransform, QuatFromMatrixInvertsRotationMatrix) {
    // Each takes another branch: positive trace, then x, y and z the largest diagonal element.
    const Quat rows[] = {
        axisAngle({0, 0, 1}, 30),  axisAngle({1, 0, 0}, 180), axisAngle({0, 1, 0}, 180),
        axisAngle({0, 0, 1}, 180), axisAngle({1, 1, 0}, 170), axisAngle({-1, 2, 5}, 250),
    };
    for (const Quat& q : rows) {
        // The rebuilt quaternion may come back as -q, so it is compared with sameRotation and
        // checked for unit length.
        const Quat back = quatFromMatrix(rotationMatrix(q));
        EXPECT_TRUE(sameRotation(back, q));
        EXPECT_NEAR(back.x * back.x + back.y * back.y + back.z * back.z + back.w * back.w, 1.0, kEps);
    }
}

TEST(MathTransform, QuatFromMatrixOfNothingIsTheIdentity) {
    // An all-zero matrix must still give a finite unit quaternion.
    const Mat3 zero{};
    const Quat q = quatFromMatrix(zero);
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0, kEps);
}

TEST(MathTransform, DecomposeRebuildsTheMatrix) {
    const Mat4 rows[] = {
        compose({1, 2, 3}, axisAngle({0, 0, 1}, 90), {1, 1, 1}),
        compose({-4, 0, 9}, axisAngle({1, -2, 0.5}, 123), {0.5, 2, 7}),
        compose({0, 0, 0}, axisAngle({0, 1, 0}, 45), {-1, 2, 3}),  // mirrored
        diagonal(1, 1, -1),
        diagonal(-3, -3, -3),
    };
    // Mirrored rows rebuild correctly only because the recovered scale carries the sign.
    for (const Mat4& m : rows) EXPECT_TRUE(nearMatrix(toMatrix(decompose(m)), m));
}

TEST(MathTransform, DecomposeOfACollapsedAxisGivesNoRotation) {
    Mat4 m = compose({4, 5, 6}, axisAngle({0, 0, 1}, 90), {2, 0, 3});
    const Xform x = decompose(m);
    // With the y scale at zero, the rotation falls back to identity while the translation is still
    // recovered.
    EXPECT_EQ(x.rotation, Quat::identity());
    EXPECT_EQ(x.translation, (Vec3{4, 5, 6}));
    EXPECT_NEAR(x.scale.y, 0.0, kEps);
}

TEST(MathTransform, SlerpTurnsAtConstantSpeedAlongTheShorterArc) {
    // 240 degrees about z stored with w < 0: the same rotation as -120 degrees.
    const Quat a = Quat::identity();
    const Quat b = axisAngle({0, 0, 1}, 240);
    // w below zero means the stored form takes the long way, so slerp must flip it to follow the
    // 120-degree arc.
    ASSERT_LT(b.w, 0.0);
    struct Row {
        double t, degrees;
    };
    // Equal steps of -30 degrees for each quarter of t show the turn runs at constant speed.
    const Row rows[] = {{0.0, 0.0}, {0.25, -30.0}, {0.5, -60.0}, {0.75, -90.0}, {1.0, -120.0}};
    for (const Row& r : rows) EXPECT_NEAR(zDegrees(slerp(a, b, r.t)), r.degrees, 1e-7) << "t = " << r.t;
}

TEST(MathTransform, SlerpEndsAndNearlyEqualRotations) {
    const Quat a = axisAngle({1, 2, 3}, 20);
    const Quat b = axisAngle({-3, 1, 0}, 100);
    EXPECT_TRUE(sameRotation(slerp(a, b, 0.0), a));
    EXPECT_TRUE(sameRotation(slerp(a, b, 1.0), b));
    // c differs by 0.0001 degrees, so the midpoint must stay exact and unit length to 1e-12 even
    // for nearly equal inputs.
    const Quat c = axisAngle({1, 2, 3}, 20.0001);
    const Quat mid = slerp(a, c, 0.5);
    EXPECT_TRUE(sameRotation(mid, axisAngle({1, 2, 3}, 20.00005), 1e-12));
    EXPECT_NEAR(mid.x * mid.x + mid.y * mid.y + mid.z * mid.z + mid.w * mid.w, 1.0, 1e-12);
}

TEST(MathTransform, InterpolateBlendsTranslationScaleAndRotation) {
    const Mat4 a = compose({0, 0, 0}, Quat::identity(), {1, 1, 1});
    const Mat4 b = compose({2, 4, 6}, axisAngle({0, 0, 1}, 90), {3, 3, 3});
    EXPECT_TRUE(nearMatrix(interpolate(a, b, 0.0), a));
    EXPECT_TRUE(nearMatrix(interpolate(a, b, 1.0), b));
    // At t = 0.5 the translation and scale are averaged and the rotation is halfway, at 45
    // degrees.
    EXPECT_TRUE(nearMatrix(interpolate(a, b, 0.5),
                                     compose({1, 2, 3}, axisAngle({0, 0, 1}, 45), {2, 2, 2})));
}

TEST(MathTransform, InterpolateKeepsMirrors) {
    const Mat4 rows[] = {
        diagonal(-1, 1, 1),
        diagonal(1, 1, -1),
        compose({1, 2, 3}, axisAngle({0, 1, 1}, 60), {-2, 1, 1}),
    };
    // Interpolating a matrix with itself must return it unchanged, mirror included.
    for (const Mat4& m : rows) EXPECT_TRUE(nearMatrix(interpolate(m, m, 0.5), m));
    // Between two mirrored placements the result stays mirrored.
    const Mat4 a = compose({0, 0, 0}, Quat::identity(), {-1, 1, 1});
    const Mat4 b = compose({0, 0, 0}, axisAngle({0, 0, 1}, 90), {-1, 1, 1});
    // Both ends share the -1 x scale, so the midpoint keeps it and turns 45 degrees.
    EXPECT_TRUE(nearMatrix(interpolate(a, b, 0.5),
                                     compose({0, 0, 0}, axisAngle({0, 0, 1}, 45), {-1, 1, 1})));
}

}  // namespace
