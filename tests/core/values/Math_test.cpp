/*
 * Checks the zr::math value types through what they return: float and double components compare
 * within a tolerance, integer and byte components compare exactly, and neutral and identity values
 * are stored ones. Matrices follow the row-vector convention, where a vector multiplies a matrix
 * from its left and translation sits in row 3. The tolerant equality tested first is what lets
 * later EXPECT_EQ checks match rotations built from sqrt(0.5) against exact expected values.
 */
#include "core/values/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace zr::math;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The rows bound the float tolerance near magnitude 1: a difference of 9e-6 still counts as equal,
// 2e-5 does not, and 100 against 100.001 is unequal; 0 and -0 are equal.
TEST(MathEquality, FloatComponentsWithinTolerance) {
    struct Row {
        float a, b;
        bool equal;
    };
    const Row rows[] = {
        {1.0f, 1.000009f, true},  {1.0f, 1.00002f, false}, {0.0f, -0.0f, true},
        {-3.0f, -3.000005f, true}, {100.0f, 100.001f, false},
    };
    for (const Row& r : rows) {
        // Each row is tried in the first and in the last component, so a comparison that ignored
        // either end would fail.
        EXPECT_EQ((Vec3f{r.a, 2, 3} == Vec3f{r.b, 2, 3}), r.equal) << r.a << " vs " << r.b;
        EXPECT_EQ((Vec3f{2, 3, r.a} == Vec3f{2, 3, r.b}), r.equal) << "last component " << r.a;
    }
}

// For doubles the bound lies between 5e-13 and 2e-12, and an infinity equals only an infinity of
// the same sign.
TEST(MathEquality, DoubleComponentsWithinTolerance) {
    EXPECT_EQ((Vec3d{1, 2, 3}), (Vec3d{1 + 5e-13, 2, 3}));
    EXPECT_NE((Vec3d{1, 2, 3}), (Vec3d{1 + 2e-12, 2, 3}));
    EXPECT_NE((Vec3d{1, 2, 3}), (Vec3d{1, 2, 3 + 2e-12}));
    EXPECT_EQ((Vec3d{kInf, 2, 3}), (Vec3d{kInf, 2, 3}));
    EXPECT_NE((Vec3d{kInf, 2, 3}), (Vec3d{-kInf, 2, 3}));
}

TEST(MathEquality, IntegerAndByteComponentsExact) {
    EXPECT_NE((Vec3i{1, 2, 3}), (Vec3i{1, 2, 4}));
    EXPECT_EQ((Vec3i{1, 2, 3}), (Vec3i{1, 2, 3}));
    EXPECT_NE((Vec4u{1, 2, 3, 4}), (Vec4u{1, 2, 3, 5}));
    // Each channel is raised by one in turn, so all four byte channels have to take part in the
    // comparison.
    for (int channel = 0; channel < 4; ++channel) {
        Rgba8 a{10, 20, 30, 40};
        Rgba8 b = a;
        b[channel] += 1;
        EXPECT_NE(a, b) << "channel " << channel;
    }
    EXPECT_NE(Argb8{0xFF000000u}, Argb8{0xFE000000u});
    EXPECT_NE(ColorRef{0x00000001u}, ColorRef{0x00000000u});
    // ColorRef::fromChannels puts its first argument in the lowest byte, so 1, 2, 3 give
    // 0x00030201; Argb8::fromChannels below puts its first argument in the top byte.
    EXPECT_EQ(ColorRef::fromChannels(1, 2, 3), ColorRef{0x00030201u});
    EXPECT_EQ(Argb8::fromChannels(0xAA, 1, 2, 3).value, 0xAA010203u);
}

// A NaN component never equals: not a number, not another NaN. Otherwise a setter that skips
// "unchanged" values could never replace a NaN, and a search for NaN would match anything.
TEST(MathEquality, NaNComponentEqualsNothing) {
    EXPECT_NE((Vec3d{kNaN, 2, 3}), (Vec3d{1, 2, 3}));
    EXPECT_NE((Vec3d{1, 2, 3}), (Vec3d{kNaN, 2, 3}));
    EXPECT_NE((Vec3d{kNaN, 2, 3}), (Vec3d{kNaN, 2, 3}));
    const float nanf = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NE((Vec2f{nanf, 0}), (Vec2f{0, 0}));
}

TEST(MathEquality, EveryComponentOfCompositeTypesTakesPart) {
    Aabbd box{{0, 0, 0}, {1, 1, 1}};
    Aabbd other = box;
    other.max.z = 2;
    EXPECT_NE(box, other);

    Obbd obb{Mat4d::identity(), {1, 2, 3}};
    Obbd wider = obb;
    wider.extents.z = 4;
    EXPECT_NE(obb, wider);
    Obbd moved = obb;
    // frame[3][0] is the x translation in the row-vector layout, so a box that has only moved must
    // also count as different.
    moved.frame[3][0] = 5;
    EXPECT_NE(obb, moved);

    Xformd t = Xformd::identity();
    Xformd scaled = t;
    scaled.scale.y = 2;
    EXPECT_NE(t, scaled);

    Quatd q{0.0, 0.0, std::sqrt(0.5), std::sqrt(0.5)};
    Quatd negated{-q.x, -q.y, -q.z, -q.w};
    EXPECT_NE(q, negated);  // the same rotation, but per-component unequal

    // The regions differ only in their last field, so all four fields are compared.
    EXPECT_NE((zr::math::RegionT<int>{640, 480, 0, 0}), (zr::math::RegionT<int>{640, 480, 0, 1}));
}

TEST(MathEquality, PointsAndVectorsAreDistinctTypesWithOneLayout) {
    // The two types share a layout but neither converts to the other; mixing them is allowed only
    // through point plus vector giving a point and point minus point giving a vector.
    static_assert(!std::is_same_v<Pos3d, Vec3d>);
    static_assert(!std::is_convertible_v<Pos3d, Vec3d>);
    Pos3d p{1, 2, 3};
    Vec3d v{1, 1, 1};
    EXPECT_EQ(p + v, (Pos3d{2, 3, 4}));
    EXPECT_EQ((Pos3d{2, 3, 4}) - p, v);
}

TEST(MathNeutral, StoredNeutralValues) {
    EXPECT_EQ(Vec3d::neutral(), (Vec3d{0, 0, 0}));
    EXPECT_EQ(Pos2f::neutral(), (Pos2f{0, 0}));
    EXPECT_EQ(Quatd::neutral(), (Quatd{0, 0, 0, 1}));
    EXPECT_EQ(Rgbad::neutral(), (Rgbad{0, 0, 0, 1}));
    EXPECT_EQ(Rgba8::neutral(), (Rgba8{0, 0, 0, 255}));  // opaque in byte channels
    const Mat3d i3 = Mat3d::identity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(i3[r][c], r == c ? 1.0 : 0.0);
    // For matrices the neutral value is the identity, not the zero matrix.
    EXPECT_EQ(Mat4f::neutral(), Mat4f::identity());
    // Value-initialisation gives zeros, never unset components.
    EXPECT_EQ(Mat4d{}.m[3][3], 0.0);
}

TEST(MathConventions, IdentityQuaternionAndTransformGiveIdentityMatrix) {
    EXPECT_EQ(rotationMatrix(Quatd::identity()), Mat3d::identity());
    EXPECT_EQ(toMatrix(Xformd::identity()), Mat4d::identity());
}

TEST(MathConventions, QuaternionRotationForRowVectors) {
    // A quarter turn about z takes the x axis to the y axis (right-handed).
    const double h = std::sqrt(0.5);
    // With h = sqrt(0.5), the quaternion (0, 0, h, h) is a quarter turn about z. h squared is not
    // exactly 0.5, so these matches rely on the tolerant equality.
    const Mat3d r = rotationMatrix(Quatd{0, 0, h, h});
    EXPECT_EQ((Vec3d{1, 0, 0} * r), (Vec3d{0, 1, 0}));
    EXPECT_EQ((Vec3d{0, 1, 0} * r), (Vec3d{-1, 0, 0}));
    EXPECT_EQ((Vec3d{0, 0, 1} * r), (Vec3d{0, 0, 1}));
}

TEST(MathConventions, TransformRowsAreScaledAxesThenTranslation) {
    const double h = std::sqrt(0.5);
    // The fields are translation, rotation and scale, in that order.
    const Xformd t{{10, 20, 30}, {0, 0, h, h}, {2, 3, 4}};
    const Mat4d m = toMatrix(t);
    // Row 0 is scale.x times the rotated x axis; row 3 the translation with 1.
    EXPECT_NEAR(m[0][0], 0, 1e-12);
    EXPECT_NEAR(m[0][1], 2, 1e-12);
    // Row 1 is scale.y times the rotated y axis: 3 times (-1, 0, 0).
    EXPECT_NEAR(m[1][0], -3, 1e-12);
    EXPECT_NEAR(m[2][2], 4, 1e-12);
    // Column 3 is 0 in the three axis rows and 1 in the translation row.
    EXPECT_EQ(m[0][3], 0);
    EXPECT_EQ(m[3][0], 10);
    EXPECT_EQ(m[3][3], 1);
    // Point (1, 0, 0): scaled by 2, rotated onto y, then moved.
    EXPECT_EQ(transformPoint(m, Pos3d{1, 0, 0}), (Pos3d{10, 22, 30}));
    // A vector skips row 3, so the same input gives (0, 2, 0) with no translation.
    EXPECT_EQ(transformVector(m, Vec3d{1, 0, 0}), (Vec3d{0, 2, 0}));
}

TEST(MathConventions, ProductAppliesLeftMatrixFirst) {
    Mat4d move = Mat4d::identity();
    move[3][0] = 5;  // translate x by 5
    const double h = std::sqrt(0.5);
    const Mat4d turn = toMatrix(Xformd{{0, 0, 0}, {0, 0, h, h}, {1, 1, 1}});
    const Pos3d p{1, 0, 0};
    EXPECT_EQ(transformPoint(move * turn, p), transformPoint(turn, transformPoint(move, p)));
    // Trace: (1, 0, 0) moves to (6, 0, 0), and the quarter turn takes that to (0, 6, 0).
    EXPECT_EQ(transformPoint(move * turn, p), (Pos3d{0, 6, 0}));
    EXPECT_EQ(transpose(transpose(turn)), turn);
}

TEST(MathArithmetic, VectorOperations) {
    const Vec3d a{1, 2, 3}, b{4, 5, 6};
    EXPECT_EQ(a + b, (Vec3d{5, 7, 9}));
    EXPECT_EQ(b - a, (Vec3d{3, 3, 3}));
    EXPECT_EQ(-a, (Vec3d{-1, -2, -3}));
    EXPECT_EQ(a * 2.0, (Vec3d{2, 4, 6}));
    EXPECT_EQ(2.0 * a, (Vec3d{2, 4, 6}));
    EXPECT_DOUBLE_EQ(dot(a, b), 32);
    EXPECT_EQ(cross(Vec3d{1, 0, 0}, Vec3d{0, 1, 0}), (Vec3d{0, 0, 1}));
    EXPECT_DOUBLE_EQ(length(Vec3d{3, 4, 0}), 5);
    EXPECT_EQ(normalized(Vec3d{0, 0, 7}), (Vec3d{0, 0, 1}));
    // A zero vector normalizes to zero instead of dividing by a zero length.
    EXPECT_EQ(normalized(Vec3d{0, 0, 0}), (Vec3d{0, 0, 0}));
}

}  // namespace
