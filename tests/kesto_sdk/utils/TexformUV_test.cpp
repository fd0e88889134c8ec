/*
 * Tests computeTexformUV, which turns an evaluation context and a set of projection inputs into a
 * UV pair. contextAt builds the context from a Point: a local position, a normal, an object
 * transform and a bounding box. project fills ProjectionInputs from a Projection and requires the
 * call to succeed. The cases cover each projection mode at hand-worked points, the degenerate
 * inputs that must give 0 or finite values, and screen projection through a camera callback,
 * including its fallbacks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kesto_sdk/api/EvalCtx.h"
#include "kesto_sdk/nodes/NodeCallbacks.h"

namespace zr::kesto_sdk::impl {
namespace {

using math::Mat3;
using math::Mat4;
using math::Vec2;
using math::Vec3;

// The integer codes passed as projectionMode and spaceMode; the cases rely on these exact values.
constexpr int kUV = 0, kCubic = 1, kPlanar = 2, kSpherical = 3, kCylindrical = 4, kScreen = 5, kScreenFit = 6;
constexpr int kObject = 0, kOther = 1, kWorld = 2;

// The fourth row holds the translation and the last column is 0, 0, 0, 1, so points multiply as
// row vectors.
Mat4 rows(Vec3 x, Vec3 y, Vec3 z, Vec3 t) {
    return {{{x.x, x.y, x.z, 0}, {y.x, y.y, y.z, 0}, {z.x, z.y, z.z, 0}, {t.x, t.y, t.z, 1}}};
}
Mat4 scaling(double s, Vec3 t = {0, 0, 0}) { return rows({s, 0, 0}, {0, s, 0}, {0, 0, s}, t); }

// Aggregate defaults let a case name only its leading fields, as in {kPlanar}.
struct Projection {
    int mode = kPlanar;
    int space = kObject;
    Mat4 texform = Mat4::identity();
    double aspect = 1.0;
};

// The default box is the cube from -1 to 1, and the default normal is +z.
struct Point {
    Vec3 local{0, 0, 0};
    Vec3 normal{0, 0, 1};
    Mat4 transform = Mat4::identity();
    math::Aabb box{{-1, -1, -1}, {1, 1, 1}};
};

EvalCtx contextAt(const Point& p) {
    EvalCtx ctx;
    ctx.setLocalPosition({p.local.x, p.local.y, p.local.z});
    Mat3 frame = Mat3::identity();
    // The normal replaces the frame's third row; the other rows stay the identity. The normal is
    // not normalised, so cubic cases can pass tilted normals such as (0.6, 0.6, 0.5).
    frame[2][0] = p.normal.x, frame[2][1] = p.normal.y, frame[2][2] = p.normal.z;
    ctx.setTangentFrame(frame);
    ctx.setTransform(p.transform);
    ctx.setBbox(p.box);
    return ctx;
}

Vec2 project(EvalCtx& ctx, const Projection& pr) {
    ProjectionInputs inputs;
    inputs.projectionMode = pr.mode;
    inputs.spaceMode = pr.space;
    inputs.transform.constant = true;
    // A constant transform hands the matrix over as given.
    inputs.transform.matrix = pr.texform;
    inputs.outputAspect = pr.aspect;
    // The -1 preset shows that a guard case wrote its 0s rather than leaving uv untouched.
    Vec2 uv{-1, -1};
    EXPECT_TRUE(computeTexformUV(&ctx, inputs, uv));
    return uv;
}

Vec2 project(const Point& p, const Projection& pr) {
    EvalCtx ctx = contextAt(p);
    return project(ctx, pr);
}

TEST(TexformUV, SolidProjectionsAtHandComputedPoints) {
    const Mat4 swapXY = rows({0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0});
    const Mat4 quarterTurn = rows({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, 0});
    struct Case {
        const char* what;
        Point point;
        Projection projection;
        Vec2 want;
    };
    const math::Aabb flatInY{{-1, 0, -1}, {1, 0, 1}};
    // In planar mode u = 0.5 + x and v = 0.5 - y, and z is ignored; (0.25, -0.25, 3) gives (0.75,
    // 0.75). In spherical mode, +y lies a quarter turn from +x, so u is 0.25. The point (0, 1, 1)
    // is 45 degrees up, so v is 0.5 - 0.25.
    const Case cases[] = {
        {"planar, identity", {{0.25, -0.25, 3}}, {kPlanar}, {0.75, 0.75}},
        {"planar, texform scaled 2 and moved", {{0.5, 0.5, 0}}, {kPlanar, kObject, scaling(2, {0.1, 0.2, 0})}, {0.85, 0.05}},
        {"planar, texform turned a quarter", {{0.2, 0, 0}}, {kPlanar, kObject, quarterTurn}, {0.5, 0.3}},
        {"planar, world space", {{0.1, 0.1, 0}, {0, 0, 1}, scaling(1, {1, 0, 0})}, {kPlanar, kWorld}, {1.6, 0.4}},
        {"planar, scaled space", {{0.1, 0.1, 0}, {0, 0, 1}, scaling(2, {5, 5, 5})}, {kPlanar, kOther}, {0.7, 0.3}},
        {"planar, object space ignores the transform", {{0.1, 0.1, 0}, {0, 0, 1}, scaling(2, {5, 5, 5})}, {kPlanar, kObject}, {0.6, 0.4}},
        {"spherical +x", {{1, 0, 0}}, {kSpherical}, {0.0, 0.5}},
        {"spherical +y", {{0, 2, 0}}, {kSpherical}, {0.25, 0.5}},
        {"spherical, halfway up", {{0, 1, 1}}, {kSpherical}, {0.25, 0.25}},
        {"cylindrical", {{0, 1, 0.3}}, {kCylindrical}, {0.25, 0.2}},
        {"cubic world, tie goes to x", {{0.1, 0.2, 0.3}, {0.6, 0.6, 0.5}}, {kCubic, kWorld}, {0.7, 0.2}},
        {"cubic world, -x face", {{0.1, 0.2, 0.3}, {-1, 0, 0}}, {kCubic, kWorld}, {0.3, 0.2}},
        {"cubic world, -y face", {{0.1, 0.2, 0.3}, {0, -1, 0.5}}, {kCubic, kWorld}, {0.6, 0.2}},
        {"cubic world, -z face", {{0.1, 0.2, 0.3}, {0, 0, -1}}, {kCubic, kWorld}, {0.6, 0.7}},
        {"cubic object, x face below the centre", {{-0.5, 0.2, 0.1}, {-1, 0, 0}}, {kCubic}, {0.3, 0.4}},
        {"cubic object, z face above the centre", {{0.2, 0.3, 0.5}, {0, 0, 1}}, {kCubic}, {0.7, 0.2}},
        {"cubic object, flat box uses the normal", {{0.1, 0, 0.2}, {0, -1, 0}, Mat4::identity(), flatInY}, {kCubic}, {0.6, 0.3}},
        {"cubic object, face of the transformed normal", {{0.1, 0.2, 0.3}, {1, 0, 0}, swapXY}, {kCubic}, {0.4, 0.2}},
    };
    for (const Case& c : cases) {
        const Vec2 uv = project(c.point, c.projection);
        EXPECT_NEAR(uv.x, c.want.x, 1e-6) << c.what;
        EXPECT_NEAR(uv.y, c.want.y, 1e-6) << c.what;
    }
}

TEST(TexformUV, SurfaceCoordinatesAndGuards) {
    const math::Vec2f sets[2] = {{0.3f, 0.7f}, {0.9f, 0.1f}};
    EvalCtx withUVs = contextAt({});
    withUVs.setUVs(sets);
    withUVs.setNumUVs(2);
    // Only the first UV set, (0.3, 0.7), is read; the second is ignored.
    Vec2 uv = project(withUVs, {kUV});
    EXPECT_NEAR(uv.x, 0.3, 1e-6);
    EXPECT_NEAR(uv.y, 0.7, 1e-6);

    struct Case {
        const char* what;
        Point point;
        Projection projection;
    };
    // Each of these points has no direction from the projection's origin. In the cylindrical case,
    // the texform's move by -0.5 puts x = 0.5 on the axis.
    const Case zero[] = {
        {"uv mode without UV sets", {}, {kUV}},
        {"spherical at the texform's origin", {{0, 0, 0}}, {kSpherical}},
        {"cylindrical at the texform's origin", {{0.5, 0, 0}}, {kCylindrical, kObject, scaling(1, {-0.5, 0, 0})}},
    };
    for (const Case& c : zero) {
        uv = project(c.point, c.projection);
        EXPECT_EQ(uv.x, 0.0) << c.what;
        EXPECT_EQ(uv.y, 0.0) << c.what;
    }
    // A texform flattened to nothing gives large but finite coordinates.
    const Mat4 flat = rows({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0});
    // Both a texform with a zero x row and the value-initialised Mat4{} must leave every mode
    // finite.
    for (int mode : {kCubic, kPlanar, kSpherical, kCylindrical, kScreen, kScreenFit}) {
        uv = project(Point{{0.2, 0.1, 0.3}}, {mode, kObject, flat});
        EXPECT_TRUE(std::isfinite(uv.x) && std::isfinite(uv.y)) << "mode " << mode;
        uv = project(Point{{0.2, 0.1, 0.3}}, {mode, kObject, Mat4{}});
        EXPECT_TRUE(std::isfinite(uv.x) && std::isfinite(uv.y)) << "mode " << mode << ", zero texform";
    }
    ProjectionInputs inputs;
    // A null context makes the call return false.
    EXPECT_FALSE(computeTexformUV(nullptr, inputs, uv));
}

// This stands in for the camera's screen mapping: world x and y divided by 10, so (7.5, 2.5)
// becomes (0.75, 0.25).
bool screenOfWorld(void*, const math::Pos3* p, Vec2* uv) {
    *uv = {p->x / 10.0, p->y / 10.0};
    return true;
}
// The callback refuses, which forces the fallback path.
bool screenFails(void*, const math::Pos3*, Vec2*) { return false; }

TEST(TexformUV, ScreenProjections) {
    int user = 0;
    CamCtx camera;
    camera.screenUVData = &user;
    camera.screenUV = &screenOfWorld;
    // A width of 2000 over a height of 1000 gives the 2:1 image the screenFit cases assume.
    camera.cameraValue0 = 2000.0f;
    camera.cameraValue1 = 1000.0f;
    // The local point plus the translation (7.4, 2.3, 3) is the world point (7.5, 2.5, 3.3).
    const Point p{{0.1, 0.2, 0.3}, {0, 0, 1}, scaling(1, {7.4, 2.3, 3})};  // world (7.5, 2.5, 3.3)

    EvalCtx ctx = contextAt(p);
    ctx.cam = &camera;
    Vec2 uv = project(ctx, {kScreen});
    EXPECT_NEAR(uv.x, 0.75, 1e-6);
    EXPECT_NEAR(uv.y, 0.25, 1e-6);
    // screenFit on a 2:1 image stretches u about 0.5 by 2.
    uv = project(ctx, {kScreenFit});
    // The fit spreads u about 0.5 by the aspect: 0.5 + (0.75 - 0.5) * 2 = 1.0.
    EXPECT_NEAR(uv.x, 1.0, 1e-6);
    EXPECT_NEAR(uv.y, 0.25, 1e-6);
    // ... unless the texform's own aspect matches the image.
    uv = project(ctx, {kScreenFit, kObject, Mat4::identity(), 2.0});
    EXPECT_NEAR(uv.x, 0.75, 1e-6);
    // A tall image stretches v instead: v / a - (1 / a - 1) / 2 with a = 0.5.
    camera.cameraValue0 = 1000.0f, camera.cameraValue1 = 2000.0f;
    uv = project(ctx, {kScreenFit});
    EXPECT_NEAR(uv.x, 0.75, 1e-6);
    EXPECT_NEAR(uv.y, 0.0, 1e-6);
    // An image without height counts as square.
    camera.cameraValue1 = 0.0f;
    uv = project(ctx, {kScreenFit});
    EXPECT_NEAR(uv.x, 0.75, 1e-6);
    EXPECT_NEAR(uv.y, 0.25, 1e-6);
    // The texform's scale shrinks about the centre.
    uv = project(ctx, {kScreen, kObject, scaling(2)});
    // Scaling by 2 halves the offsets from the centre: 0.5 + 0.25 / 2 = 0.625 and 0.5 - 0.25 / 2 =
    // 0.375.
    EXPECT_NEAR(uv.x, 0.625, 1e-6);
    EXPECT_NEAR(uv.y, 0.375, 1e-6);

    // Without an answer from the camera: the first UV set, else the centre.
    camera.screenUV = &screenFails;
    const math::Vec2f sets[1] = {{0.1f, 0.9f}};
    // The first UV set is read here even though setNumUVs is never called on this context.
    ctx.setUVs(sets);
    uv = project(ctx, {kScreen});
    EXPECT_NEAR(uv.x, 0.1, 1e-6);
    EXPECT_NEAR(uv.y, 0.9, 1e-6);
    // With no UV sets at all, the result is the screen centre (0.5, 0.5).
    ctx.setUVs(nullptr);
    uv = project(ctx, {kScreen});
    EXPECT_NEAR(uv.x, 0.5, 1e-6);
    EXPECT_NEAR(uv.y, 0.5, 1e-6);
}

}  // namespace
}  // namespace zr::kesto_sdk::impl
