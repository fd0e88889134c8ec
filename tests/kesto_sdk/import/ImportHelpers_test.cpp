// The importers' shared helpers: matrices, model bounds, find-or-create, and the default sky
// and camera.

#include <cmath>
#include <string>
#include <vector>

#include "kesto_sdk/import/ImportHelpers.h"
#include "kesto_sdk/import/InputSlot.h"
#include "tests/kesto_sdk/import/ImportTestSupport.h"

namespace zr::kesto_sdk::test {
namespace {

using math::Mat4;

bool sameMatrix(const Mat4& a, const Mat4& b, double tolerance = 1e-12) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (std::abs(a[i][j] - b[i][j]) > tolerance) return false;
    return true;
}

TEST(EulerRotationMat4, OnlyTheFiveExactOrdersChooseAnotherOrder) {
    const Mat4 xyz = impl::eulerRotationMat4(0.3, -0.7, 1.1, "xyz");
    for (const char* order : {"XYZ", "zy", "xzyz", "", "xyz"}) {
        SCOPED_TRACE(order);
        EXPECT_TRUE(sameMatrix(impl::eulerRotationMat4(0.3, -0.7, 1.1, order), xyz));
    }
    EXPECT_TRUE(sameMatrix(impl::eulerRotationMat4(0.3, -0.7, 1.1, nullptr), xyz));
    EXPECT_FALSE(sameMatrix(impl::eulerRotationMat4(0.3, -0.7, 1.1, "zyx"), xyz));
    // The default camera's view: -110 degrees about X; a point on +Y goes down and back.
    const Mat4 x = impl::eulerRotationMat4(-1.9198621771937625, 0.0, 0.0, "xyz");
    EXPECT_NEAR(x[1][1], std::cos(-1.9198621771937625), 1e-15);
    EXPECT_NEAR(x[1][2], std::sin(-1.9198621771937625), 1e-15);
    EXPECT_EQ(x[3][3], 1.0);
}

TEST(InvertMatrix4, InvertsAndNeverFails) {
    Mat4 m = impl::eulerRotationMat4(0.2, 0.4, 0.6, "zxy");
    m[3][0] = 3.0, m[3][1] = -2.0, m[3][2] = 7.0;
    EXPECT_TRUE(sameMatrix(m * impl::invertMatrix4(m), Mat4::identity(), 1e-12));
    // A singular matrix: the determinant counts as 1e-12, the values are finite.
    Mat4 flat = Mat4::identity();
    flat[2][2] = 0.0;
    const Mat4 inverse = impl::invertMatrix4(flat);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_TRUE(std::isfinite(inverse[i][j]));
    EXPECT_DOUBLE_EQ(inverse[0][0], 0.0);  // every cofactor off row 2 is 0
    EXPECT_DOUBLE_EQ(inverse[2][2], 1e12);
}

TEST(TransposeMat4, MovesTheColumnTranslationToRowThree) {
    Mat4 column = Mat4::identity();
    column[0][3] = 1.0, column[1][3] = 2.0, column[2][3] = 3.0;
    const Mat4 row = impl::transposeMat4(column);
    EXPECT_EQ(row[3][0], 1.0);
    EXPECT_EQ(row[3][1], 2.0);
    EXPECT_EQ(row[3][2], 3.0);
    EXPECT_EQ(row[0][3], 0.0);
}

using ImportHelpers = ImportTest;

// A mesh with the box `lo`..`hi` below a transform `m` under the world.
Node meshUnder(Scene& scene, const Mat4& m, math::Pos3 lo, math::Pos3 hi) {
    Node xf = scene.createNode("xform", "", "");
    impl::firstStepXform(xf) = m;
    Node mesh = scene.createNode("mesh", "", "");
    impl::inputNamed(mesh, "bboxMin") = lo;
    impl::inputNamed(mesh, "bboxMax") = hi;
    mesh.parentTo(xf);
    xf.parentTo(scene.world(true));
    return mesh;
}

TEST_F(ImportHelpers, ModelBoundsUseEveryCornerAndNeedNotHoldTheOrigin) {
    EXPECT_EQ(impl::modelBounds(scene).radius, 0.0);
    meshUnder(scene, Mat4::identity(), {5, 1, 1}, {7, 3, 3});
    impl::BoundingSphere sphere = impl::modelBounds(scene);
    EXPECT_DOUBLE_EQ(sphere.centre.x, 6.0);
    EXPECT_DOUBLE_EQ(sphere.centre.y, 2.0);
    EXPECT_DOUBLE_EQ(sphere.radius, std::sqrt(12.0) / 2.0);

    // A quarter turn about Z: the box's x extent becomes y, read from corners other than the
    // two extremes as well.
    Scene turned;
    ASSERT_TRUE(turned.loadDefs("load-core-nodes-only"));
    meshUnder(turned, impl::eulerRotationMat4(0, 0, std::acos(-1.0) / 4.0, "xyz"), {-1, -1, 0}, {1, 1, 0});
    sphere = impl::modelBounds(turned);
    EXPECT_NEAR(sphere.radius, 2.0, 1e-12);  // the rotated square spans 2 sqrt 2 on x and y
}

TEST_F(ImportHelpers, InputSlotsAnswerWhatTheLookupByNameAnswers) {
    // One slot serves nodes of several types in turn, nodes whose inputs moved, object members
    // and names that are missing or differ in case; every answer is the lookup's.
    const Node xf = create("xform", "xf");
    const Node mesh = create("mesh", "m");
    Node edited = create("mesh", "edited");
    ASSERT_TRUE(edited.removeInput(uint64_t(0)));
    const Node empty(nullptr);
    const struct {
        const char* name;
        std::vector<Node> owners;
    } rows[] = {
        {"children", {xf, mesh, xf, edited, mesh, empty, xf}},
        {"polygons", {mesh, edited, mesh, xf, mesh}},
        {"visibility", {xf, xf, mesh, edited, mesh}},
        {"Children", {xf, xf}},
        {"noSuchInput", {xf, mesh}},
    };
    for (const auto& row : rows) {
        impl::InputSlot slot(row.name);
        for (const Node& owner : row.owners) {
            SCOPED_TRACE(std::string(row.name) + " of " + (owner ? owner.name().buf() : "null"));
            EXPECT_EQ(slot.of(owner).impl(), impl::inputNamed(owner, row.name).impl());
        }
    }
    impl::FirstStepSlot xform("xform"), points("points");
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(xform.of(xf).impl(), impl::firstStepXform(xf).impl());
        EXPECT_EQ(points.of(mesh).impl(), impl::firstStepInput(mesh, "points").impl());
        EXPECT_EQ(points.of(xf).impl(), impl::firstStepInput(xf, "points").impl());
    }
    EXPECT_TRUE(points.of(mesh));
}

TEST_F(ImportHelpers, FindOrCreateNodeReusesOnlyTheSameType) {
    const Node mat = create("quickMaterial", "thing");
    bool found = true;
    const Node other = impl::findOrCreateNode(scene, found, "xform", "thing", "Thing");
    EXPECT_FALSE(found);
    EXPECT_NE(other.name(), "thing");
    EXPECT_EQ(other.type(), "xform");
    const Node same = impl::findOrCreateNode(scene, found, "quickMaterial", "thing", "");
    EXPECT_TRUE(found);
    EXPECT_EQ(same, mat);
}

TEST_F(ImportHelpers, DefaultSkyOnlyWhenNothingLights) {
    impl::ensureDefaultEnvironment(scene);
    EXPECT_EQ(count("skyDome"), 1u);
    EXPECT_TRUE(scene.environment().isTypeOf("skyDome"));

    Scene lit;
    ASSERT_TRUE(lit.loadDefs("load-core-nodes-only"));
    Node light = lit.createNode("pointLight", "", "");
    ASSERT_TRUE(light);
    Node xf = lit.createNode("xform", "", "");
    light.parentTo(xf);
    xf.parentTo(lit.world(true));
    impl::ensureDefaultEnvironment(lit);
    EXPECT_EQ(lit.nodes(String("skyDome"), false).size(), 0u);

    // An emitter lights the state through the material of a transform in it; a light or an
    // emitter the state does not hold lights nothing.
    const struct {
        const char* what;
        bool emitterMaterial;
        bool inState;
        uint64_t skies;
    } rows[] = {
        {"emitter material in the state", true, true, 0},
        {"emitter material outside the state", true, false, 1},
        {"light outside the state", false, false, 1},
    };
    for (const auto& row : rows) {
        Scene other;
        ASSERT_TRUE(other.loadDefs("load-core-nodes-only"));
        Node holder = other.createNode("xform", "", "");
        if (row.emitterMaterial) {
            Node emitter = other.createNode("emitter", "", "");
            ASSERT_TRUE(emitter) << row.what;
            member(holder, "material") = emitter;
        } else {
            Node light = other.createNode("pointLight", "", "");
            ASSERT_TRUE(light) << row.what;
            light.parentTo(holder);
        }
        if (row.inState) holder.parentTo(other.world(true));
        impl::ensureDefaultEnvironment(other);
        EXPECT_EQ(other.nodes(String("skyDome"), false).size(), row.skies) << row.what;
    }
}

TEST_F(ImportHelpers, DefaultCameraRig) {
    meshUnder(scene, Mat4::identity(), {-1, -1, -1}, {1, 1, 1});
    impl::setupDefaultCamera(scene, NodeVector());
    const Node camera = scene.camera();
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera.name(), "camera");
    EXPECT_EQ(camera.displayName(), "Camera");
    EXPECT_TRUE(member(camera, "pinhole").asBool(false));
    EXPECT_EQ(member(camera, "resolution").asVec2(false).x, 800.0);
    const Node response = member(member(camera, "sensor").asNode(false), "tonemapping").asNode(false);
    EXPECT_EQ(member(response, "model").asString(false), "AGFACHROME_RSX2_200CD");
    EXPECT_EQ(member(response, "burn").asReal(false), 100.0);
    const Node outer = scene.findNode("camera_xf");
    ASSERT_TRUE(outer);
    EXPECT_TRUE(scene.world().children(0).contains(outer));
    EXPECT_TRUE(scene.findNode("camera_xfl").children(0).contains(camera));
    // Framed on the unit box at the origin: the camera looks at it from outside.
    const math::Mat4 t = scene.cameraPath().transform(0.0, uint64_t(-1));
    EXPECT_GT(math::length(math::Vec3{t[3][0], t[3][1], t[3][2]}), std::sqrt(3.0));

    // A scene with a camera path gets no second camera.
    impl::setupDefaultCamera(scene, NodeVector());
    EXPECT_EQ(count("camera"), 1u);
}

// The first visible camera below the world becomes the scene's camera; a hidden one does not,
// and a new rig is then framed on the meshes as modelBounds sees them.
TEST_F(ImportHelpers, DefaultCameraIsTheFirstVisibleOneOrANewRigFramedOnTheMeshes) {
    const auto cameraUnder = [](Scene& target, const char* name, const char* visibility) {
        Node xf = target.createNode("xform", String(name) + "_holder", "");
        impl::inputNamed(xf, "visibility") = visibility;
        Node camera = target.createNode("camera", name, "");
        camera.parentTo(xf);
        xf.parentTo(target.world(true));
        return camera;
    };
    meshUnder(scene, Mat4::identity(), {5, 1, 1}, {7, 3, 3});
    cameraUnder(scene, "hiddenCam", "hidden");
    const Node shown = cameraUnder(scene, "shownCam", "visible");
    impl::setupDefaultCamera(scene, NodeVector());
    EXPECT_EQ(scene.camera(), shown);
    EXPECT_EQ(count("camera"), 2u);

    Scene hiddenOnly;
    ASSERT_TRUE(hiddenOnly.loadDefs("load-core-nodes-only"));
    meshUnder(hiddenOnly, Mat4::identity(), {5, 1, 1}, {7, 3, 3});
    const Node hidden = cameraUnder(hiddenOnly, "hiddenCam", "hidden");
    const impl::BoundingSphere bounds = impl::modelBounds(hiddenOnly);
    impl::setupDefaultCamera(hiddenOnly, NodeVector());
    const Node rig = hiddenOnly.camera();
    ASSERT_TRUE(rig);
    EXPECT_NE(rig, hidden);
    EXPECT_EQ(rig.name(), "camera");
    // The focus reaches from the framed camera to the centre of the meshes' bounds.
    const Mat4 t = hiddenOnly.cameraPath().transform(0.0, uint64_t(-1));
    const double focus = impl::firstStepInput(member(rig, "lens").asNode(false), "focusDist").asReal(false);
    const double reach = math::length(math::Vec3{t[3][0], t[3][1], t[3][2]} - bounds.centre);
    EXPECT_GT(reach, bounds.radius);
    EXPECT_NEAR(focus, reach, 1e-9 * reach);
}

// The rig is framed alike whether or not a camera under the world makes the walk build every
// path: hidden cameras change nothing of the framing, so each model is set up twice and the
// results must match to the bit.
TEST_F(ImportHelpers, DefaultRigFramingDoesNotDependOnCamerasBeingFound) {
    const double quarter = std::acos(-1.0) / 2.0;
    struct Case {
        const char* label;
        std::vector<Mat4> chain;  // nested xforms, outermost first, the last holding both meshes
        bool sharedMesh;          // the second mesh hangs below the world directly as well
        int stepless = -1;        // the xform of the chain that lost its steps (its inputs moved)
    };
    Mat4 scaled = Mat4::identity();
    scaled[0][0] = 2.0, scaled[1][1] = 0.5, scaled[2][2] = 3.0, scaled[3][0] = 1e-3, scaled[3][2] = -7.25;
    const std::vector<Case> cases{
        {"no xform", {}, false},
        {"turned, scaled and moved, three deep",
         {impl::eulerRotationMat4(0.3, quarter, -1.1, "xyz"), scaled, impl::eulerRotationMat4(1.7, 0.0, 0.2, "zyx")},
         false},
        {"one mesh reached twice", {scaled, impl::eulerRotationMat4(0.0, 0.0, quarter / 3.0, "xyz")}, true},
        {"the middle xform without steps, its children moved to the front",
         {scaled, impl::eulerRotationMat4(0.3, quarter, -1.1, "xyz"), scaled},
         false,
         1},
    };
    const auto build = [&](Scene& target, const Case& c, bool withHiddenCamera) {
        Node holder = target.world(true);
        for (size_t i = 0; i < c.chain.size(); ++i) {
            Node xf = target.createNode("xform", "", "");
            impl::firstStepXform(xf) = c.chain[i];
            if (int(i) == c.stepless) {
                EXPECT_TRUE(xf.removeInput(String("steps")));
            }
            xf.parentTo(holder);
            holder = xf;
        }
        const math::Pos3 boxes[2][2] = {{{-1, -2, -3}, {4, 5, 6}}, {{10, 0.25, -1}, {11, 0.5, 2}}};
        for (const auto& box : boxes) {
            Node mesh = target.createNode("mesh", "", "");
            impl::inputNamed(mesh, "bboxMin") = box[0];
            impl::inputNamed(mesh, "bboxMax") = box[1];
            mesh.parentTo(holder);
            if (c.sharedMesh) mesh.parentTo(target.world(true));
        }
        if (withHiddenCamera) {
            Node xf = target.createNode("xform", "hiddenHolder", "");
            impl::inputNamed(xf, "visibility") = "hidden";
            target.createNode("camera", "hiddenCam", "").parentTo(xf);
            xf.parentTo(target.world(true));
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scene plain, walked;
        ASSERT_TRUE(plain.loadDefs("load-core-nodes-only"));
        ASSERT_TRUE(walked.loadDefs("load-core-nodes-only"));
        build(plain, c, false);
        build(walked, c, true);
        impl::setupDefaultCamera(plain, NodeVector());
        impl::setupDefaultCamera(walked, NodeVector());
        ASSERT_TRUE(plain.camera());
        ASSERT_TRUE(walked.camera());
        EXPECT_EQ(plain.cameraPath().count(), 4u);
        const Mat4 a = plain.cameraPath().transform(0.0, uint64_t(-1));
        const Mat4 b = walked.cameraPath().transform(0.0, uint64_t(-1));
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_EQ(a[i][j], b[i][j]) << i << "," << j;
        const auto focus = [](const Scene& target) {
            return impl::firstStepInput(member(target.camera(), "lens").asNode(false), "focusDist").asReal(false);
        };
        EXPECT_EQ(focus(plain), focus(walked));
    }
}

}  // namespace
}  // namespace zr::kesto_sdk::test
