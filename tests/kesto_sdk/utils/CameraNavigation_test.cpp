/*
 * Exercises the camera navigation helpers in two layers. The first layer is the matrix pieces:
 * determinant, inverse, rotation without scale, and Euler angles. The second is the moves:
 * zoomCamera, orbitCamera, panCamera and zoomExtents. Matrices are row-major: rows 0 to 2 hold the
 * x, y and z axes and row 3 the position. The fixture nests a camera under a rig transform, under
 * a parent transform, under the world, with a thin lens focused 10 units away. Each move takes the
 * path to the camera, computes in world space and writes the new local matrix into the rig. The
 * tests check that the returned matrix equals the rig's stored one and that focus changes land on
 * the lens.
 */
#include "kesto_sdk/utils/CameraNavigation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "kesto_sdk/BuiltInScene.h"

namespace zr::kesto_sdk {
namespace {

using math::Mat3;
using math::Mat4;
using math::Vec2;
using math::Vec3;

constexpr double kPi = std::numbers::pi;

// Builds an affine matrix with the axes as rows and the translation in row 3; the last column is
// always (0, 0, 0, 1).
Mat4 rows(Vec3 x, Vec3 y, Vec3 z, Vec3 position) {
    return {{{x.x, x.y, x.z, 0.0}, {y.x, y.y, y.z, 0.0}, {z.x, z.y, z.z, 0.0}, {position.x, position.y, position.z, 1.0}}};
}

// Uniform scale s on every axis plus a translation; with s = 1 it is a pure move, as the zoom
// expectations use.
Mat4 scaled(double s, Vec3 position) { return rows({s, 0, 0}, {0, s, 0}, {0, 0, s}, position); }

// Compares all 16 elements with an absolute tolerance of 1e-9 and names the failing element.
void expectNear(const Mat4& got, const Mat4& want) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(got[i][j], want[i][j], 1e-9) << "element " << i << ", " << j;
}

void expectNear(const Vec3& got, const Vec3& want) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << "component " << i;
}

TEST(MatrixPieces, DeterminantAndInverse) {
    // The 3x3 part expands to 0 - 2 * (-3 * 4) + 0 = 24; the translation row cannot change the
    // determinant because the last column is (0, 0, 0, 1).
    const Mat4 m = rows({0, 2, 0}, {-3, 0, 0}, {0, 0, 4}, {1, 2, 3});
    EXPECT_DOUBLE_EQ(determinant4(m), 24.0);
    expectNear(m * inverse4(m), Mat4::identity());
    expectNear(inverse4(m) * m, Mat4::identity());
    // Negating one axis flips the sign, so a mirrored matrix has determinant -1.
    EXPECT_DOUBLE_EQ(determinant4(rows({-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 5, 5})), -1.0);
    // A singular matrix divides its (zero) adjugate by 1e-12 instead of 0.
    expectNear(inverse4(Mat4{}), Mat4{});
}

TEST(MatrixPieces, RotationPartDropsTheScale) {
    const Mat4 turned = rows({0, 2, 0}, {-3, 0, 0}, {0, 0, 4}, {1, 2, 3});
    // Each axis row is divided by its length: (0, 2, 0) / 2, (-3, 0, 0) / 3 and (0, 0, 4) / 4
    // leave the pure quarter turn.
    const Mat3 r = rotationPart(turned);
    const Mat3 want{{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(r[i][j], want[i][j], 1e-12);
    // A zero-length axis row makes the result the identity as a whole, not a normalized partial
    // matrix.
    const Mat3 flat = rotationPart(rows({1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 0}));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(flat[i][j], i == j ? 1.0 : 0.0);
}

TEST(MatrixPieces, EulerAngles) {
    struct Case {
        Mat3 r;
        Vec3 want;
    };
    // eulerAngles answers (x, y, z) in radians; the sign of element [0][2] picks the sign of the y
    // angle.
    const Case cases[] = {
        {Mat3::identity(), {0, 0, 0}},
        {{{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}, {0, 0, kPi / 2}},     // a quarter turn about z
        {{{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}}, {kPi / 2, 0, 0}},     // about x
        {{{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}}, {0, kPi / 2, 0}},     // about y: m02 = -1
        {{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}}, {0, -kPi / 2, 0}},    // and back: m02 = 1
    };
    for (const Case& c : cases) expectNear(eulerAngles(c.r), c.want);
}

// A camera below a rig transform below the world: world -> parent -> rig -> camera.
class CameraMoves : public test::BuiltInScene {
protected:
    // Every test starts from this hierarchy with the focus distance at 10, the value the zoom,
    // orbit and pan expectations are worked from.
    void SetUp() override {
        BuiltInScene::SetUp();
        camera = create("camera");
        lens = create("thinLens");
        sensor = create("sensor");
        rig = create("xform");
        parent = create("xform");
        ASSERT_TRUE(camera["lens"].setNode(lens));
        ASSERT_TRUE(camera["sensor"].setNode(sensor));
        ASSERT_TRUE(rig["children"].appendElement().setNode(camera));
        ASSERT_TRUE(parent["children"].appendElement().setNode(rig));
        ASSERT_TRUE(scene.world(true)["children"].appendElement().setNode(parent));
        setFocus(10.0);
    }
    void TearDown() override {
        // The node handles are released before the base class tears the scene down.
        camera = lens = sensor = rig = parent = Node();
        BuiltInScene::TearDown();
    }

    // The uint64_t cast selects the element-index overload; a bare 0 is also a null pointer
    // constant and could match a string overload.
    Input xform(const Node& node) const { return node["steps"][uint64_t(0)]["xform"]; }
    Input lensValue(const char* name) const { return lens["steps"][uint64_t(0)][name]; }
    void setFocus(double distance) { ASSERT_TRUE(lensValue("focusDist").setReal(distance)); }
    void place(const Node& node, const Mat4& m) { ASSERT_TRUE(xform(node).setMat4(m)); }
    Path path() const { return scene.firstPathTo(camera, false); }
    // The rig's stored matrix, the only transform the moves write.
    Mat4 local() const { return xform(rig).asMat4(); }

    Node camera, lens, sensor, rig, parent;
};

TEST_F(CameraMoves, ZoomMovesTowardTheFocusByAFactor) {
    struct Case {
        Vec2 delta;
        double zoom;
        bool moveFocus;
        double moved;  // along the camera's z axis
        double focus;  // afterwards
    };
    // The two delta components count together: (100, 90) moves as far as (190, 0), a factor of 2,
    // so 10 becomes 5. With zoom 2 the focus point looks 10 / 2 = 5 away, so halving moves 2.5
    // while focusDist still halves from 10 to 5.
    const Case cases[] = {
        {{190, 0}, 1.0, false, 5.0, 10.0},  // g = 2 halves the distance
        {{100, 90}, 1.0, true, 5.0, 5.0},
        {{-190, 0}, 1.0, true, -10.0, 20.0},  // and doubles it backwards
        {{190, 0}, 2.0, true, 2.5, 5.0},      // zoom 2: the focus point looks 5 away
        {{0, 0}, 1.0, true, 0.0, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.delta.x << ", " << c.delta.y << " zoom " << c.zoom);
        // Each case writes the rig and the focus, so both are reset before the next one.
        place(rig, Mat4::identity());
        setFocus(10.0);
        ASSERT_TRUE(camera["zoom"].setReal(c.zoom));
        const Mat4 moved = zoomCamera(path(), c.delta, c.moveFocus);
        expectNear(moved, scaled(1.0, {0, 0, c.moved}));
        expectNear(local(), moved);
        EXPECT_NEAR(lensValue("focusDist").asReal(), c.focus, 1e-12);
    }
}

TEST_F(CameraMoves, MovesHappenInTheWorldAndAreWrittenInTheRig) {
    // The parent scales by 2. Halving the 10-unit world focus distance moves 5 world units, which
    // is 2.5 in the rig, and the world z becomes 3 + 2 * 2.5 = 8.
    place(parent, scaled(2.0, {1, 2, 3}));
    const Mat4 moved = zoomCamera(path(), {190, 0}, false);
    // 5 world units along z are 2.5 units in the rig.
    expectNear(moved, scaled(1.0, {0, 0, 2.5}));
    expectNear(path().transform(), scaled(2.0, {1, 2, 8}));
}

TEST_F(CameraMoves, OrbitTurnsAboutTheFocusPoint) {
    // Looking along the world's x axis, its up along z; the focus point is (10, 0, 0).
    const Mat4 start = rows({0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0});
    struct Case {
        Vec2 delta;
        Mat4 want;
    };
    // Deltas are in degrees. 90 across yaws the camera about world z to (10, 10, 0) facing -y. 90
    // down pitches it to (10, 0, -10) facing +z. Both positions are 10 from the focus point.
    const Case cases[] = {
        {{90, 0}, rows({1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {10, 10, 0})},
        {{0, 90}, rows({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {10, 0, -10})},
        {{0, 0}, start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.delta.x << ", " << c.delta.y);
        place(rig, start);
        const Mat4 moved = orbitCamera(path(), c.delta);
        expectNear(moved, c.want);
        expectNear(local(), c.want);
        // Still looking at the focus point.
        const Vec3 position{moved[3][0], moved[3][1], moved[3][2]};
        expectNear(position + Vec3{moved[2][0], moved[2][1], moved[2][2]} * 10.0, {10, 0, 0});
    }
}

// Camera world position is (1, 2, 3) and world forward is (2, 0, 0). Zoom 2 puts the pivot 5 away
// along the normalized forward, at (6, 2, 3).
TEST_F(CameraMoves, OrbitKeepsTheFocusPointInViewBelowAScaledParent) {
    place(parent, scaled(2.0, {1, 2, 3}));
    place(rig, rows({0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}));
    ASSERT_TRUE(camera["zoom"].setReal(2.0));
    // The world is scaled by 2; the focus point lies 10 / 2 away along the camera's z axis.
    const Vec3 pivot{6, 2, 3};
    orbitCamera(path(), {30, 20});
    const Mat4 world = path().transform();
    const Vec3 position{world[3][0], world[3][1], world[3][2]};
    const Vec3 forward{world[2][0], world[2][1], world[2][2]};
    expectNear(position + math::normalized(forward) * 5.0, pivot);
    // Each world axis keeps length 2 and each adjacent pair stays orthogonal, so the orbit
    // preserves the parent's uniform scale.
    for (int i = 0; i < 3; ++i) {
        const Vec3 a{world[i][0], world[i][1], world[i][2]};
        EXPECT_NEAR(math::length(a), 2.0, 1e-9) << "row " << i;
        const Vec3 b{world[(i + 1) % 3][0], world[(i + 1) % 3][1], world[(i + 1) % 3][2]};
        EXPECT_NEAR(math::dot(a, b), 0.0, 1e-9) << "rows " << i << " and " << (i + 1) % 3;
    }
    // The yaw turned about the world's vertical axis: the height changed by the pitch alone.
    EXPECT_NEAR(position.z, 3.0 - 5.0 * std::sin(20.0 * kPi / 180.0), 1e-9);
}

// After the orbit, the rig's pos, rot and sca metas must match the written matrix. Axes x = (1, 0,
// 0), y = (0, 0, 1), z = (0, -1, 0) are the quarter turn about x.
TEST_F(CameraMoves, EveryMoveWritesTheTransformMetas) {
    place(rig, rows({0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}));
    orbitCamera(path(), {90, 0});
    Input x = xform(rig);
    const math::Pos3 pos = x.meta("pos", AttrType::Pos3).asPos3();
    expectNear(Vec3{pos.x, pos.y, pos.z}, {10, 10, 0});
    expectNear(x.meta("rot", AttrType::Vec3).asVec3(), {kPi / 2, 0, 0});
    expectNear(x.meta("sca", AttrType::Vec3).asVec3(), {1, 1, 1});
}

TEST_F(CameraMoves, PanSlidesAcrossTheImagePlane) {
    // Focus 10, focal length 50 mm, a 36 mm wide film on 1920 x 1080 pixels: the image is
    // 7.2 by 4.05 units wide at the focus distance.
    struct Case {
        // The parent's scale must not change the world offset, and a mirrored rig axis must not
        // flip it.
        Mat4 parent;
        Mat4 rig;
        Vec2 delta;
        Vec3 worldPosition;
    };
    const Mat4 mirrored = rows({-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0});
    // Width 36 / 50 * 10 = 7.2 and height 7.2 * 1080 / 1920 = 4.05. A delta of 0.1 moves 0.72 or
    // 0.405 opposite the delta's sign.
    const Case cases[] = {
        {Mat4::identity(), Mat4::identity(), {0.1, 0}, {-0.72, 0, 0}},
        {Mat4::identity(), Mat4::identity(), {0, 0.1}, {0, -0.405, 0}},
        {scaled(2.0, {0, 0, 0}), Mat4::identity(), {0.1, 0.1}, {-0.72, -0.405, 0}},
        // A mirrored camera's x axis points the other way: the offset is negated with it.
        {Mat4::identity(), mirrored, {0.1, 0}, {-0.72, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.delta.x << ", " << c.delta.y);
        place(parent, c.parent);
        place(rig, c.rig);
        panCamera(path(), c.delta, true);
        const Mat4 world = path().transform();
        expectNear(Vec3{world[3][0], world[3][1], world[3][2]}, c.worldPosition);
    }
}

// The 960 by 540 region is half the image width. With blowUp, a 0.1 pan covers 0.1 of 3.6, that is
// 0.36. Without it the pan covers the full 0.72, added to where the first pan left the rig.
TEST_F(CameraMoves, PanOverABlownUpRegionMovesByItsPartOfTheImage) {
    Node region = create("region");
    ASSERT_TRUE(region["size"].setVec2({960, 540}));
    ASSERT_TRUE(region["blowUp"].setBool(true));
    ASSERT_TRUE(camera["region"].setNode(region));
    EXPECT_NEAR(panCamera(path(), {0.1, 0}, true)[3][0], -0.36, 1e-9);
    ASSERT_TRUE(region["blowUp"].setBool(false));
    EXPECT_NEAR(panCamera(path(), {0.1, 0}, true)[3][0], -0.36 - 0.72, 1e-9);
}

TEST_F(CameraMoves, ZoomExtentsFramesTheSphere) {
    // The camera looks along world x from (4, 4, 4), so only the x position changes. It is placed
    // distance units before the centre (1, 2, 3), and focusDist becomes that distance.
    place(rig, rows({0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {4, 4, 4}));
    // 50 mm on the fitted film height of 20.25 mm: a sphere of radius 1 needs 0.1 / 0.02025.
    const double distance = 0.05 * 2.0 / 0.02025;
    expectNear(zoomExtents(path(), {1, 2, 3}, 1.0), rows({0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {1 - distance, 2, 3}));
    EXPECT_NEAR(lensValue("focusDist").asReal(), distance, 1e-12);

    setFocus(10.0);
    // With radius 1e30 the camera is placed at the current focus distance instead: 1 - 10 = -9,
    // and focusDist stays exactly 10.
    expectNear(zoomExtents(path(), {1, 2, 3}, 1e30), rows({0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {-9, 2, 3}));
    EXPECT_EQ(lensValue("focusDist").asReal(), 10.0);
}

// Each failing move returns the starting matrix, leaves the rig as it was, and does not touch the
// focus distance.
TEST_F(CameraMoves, MovesThatCannotBeMadeLeaveTheCameraAlone) {
    const Mat4 start = scaled(1.0, {1, 2, 3});
    place(rig, start);

    // A result that is not finite.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    expectNear(zoomExtents(path(), {nan, 0, 0}, 1.0), start);
    EXPECT_EQ(lensValue("focusDist").asReal(), 10.0);
    // A focal length of 0 gives no image size, and the pan then returns the start matrix.
    ASSERT_TRUE(lensValue("focalLen").setReal(0.0));
    expectNear(panCamera(path(), {0.1, 0}, true), start);
    expectNear(zoomCamera(path(), {nan, 0}, true), start);
    EXPECT_EQ(lensValue("focusDist").asReal(), 10.0);

    // Transforms without an inverse: the camera's own, then one above it.
    place(rig, Mat4{});
    // With a singular rig the orbit returns the rig's current value, the zero matrix.
    expectNear(orbitCamera(path(), {10, 10}), Mat4{});
    place(rig, start);
    // A zero-scaled parent cannot be inverted, so the world move cannot be written back into the
    // rig.
    place(parent, scaled(0.0, {0, 0, 0}));
    expectNear(zoomCamera(path(), {190, 0}, true), start);
    expectNear(local(), start);
    EXPECT_EQ(lensValue("focusDist").asReal(), 10.0);

    // No camera, or no transform node above it.
    expectNear(orbitCamera(Path(), {10, 10}), Mat4::identity());
    expectNear(orbitCamera(scene.firstPathTo(scene.world(false), false), {10, 10}), Mat4::identity());
}

}  // namespace
}  // namespace zr::kesto_sdk
