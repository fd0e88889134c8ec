// Camera rigs: the nodes and their hierarchy, film units, guards, custom attributes, the
// render settings' fit and the render camera.

#include "tests/kesto_sdk/import/UsdPrimTestSupport.h"

namespace zr::kesto_sdk::test {
namespace {

using UsdCameras = UsdPrimTest;

// Stage metadata shared by the render-settings tests: Z up, one metre per unit, and a
// renderSettingsPrimPath naming /Render/S; each test appends its own prims after the closing
// parenthesis.
const char* const kSettingsStage = R"((
    upAxis = "Z"
    metersPerUnit = 1
    customLayerData = { string renderSettingsPrimPath = "/Render/S" }
)
)";

// The three nodes a single USD Camera prim turns into; the camera holds the other two through its
// "lens" and "sensor" members.
struct Rig {
    Node camera, lens, sensor;
};

class UsdCamerasRig : public UsdPrimTest {
protected:
    // Looks up the prim's node and its "_lens" and "_sensor" siblings, and records a non-fatal
    // failure naming the prim if any is missing. It still returns, so callers test rig.camera and
    // move on.
    Rig rigOf(const std::string& prim) {
        Rig rig{nodeOf(prim), nodeOf(prim, "_lens"), nodeOf(prim, "_sensor")};
        EXPECT_TRUE(rig.camera && rig.lens && rig.sensor) << prim;
        return rig;
    }
};

// With no render settings, the prim's authored lens and film values appear on the rig, and
// everything else keeps its defaults.
TEST_F(UsdCamerasRig, RigNodesAndHierarchy) {
    importBody(R"(
def Xform "W" {
    def Camera "Cam" {
        float focalLength = 50
        float horizontalAperture = 36
        float verticalAperture = 24
        float fStop = 5.6
        float focusDistance = 4
    }
}
)");
    const Rig rig = rigOf("/W/Cam");
    ASSERT_TRUE(rig.camera);
    EXPECT_EQ(rig.camera.type(), "camera");
    EXPECT_EQ(rig.lens.type(), "thinLens");
    EXPECT_EQ(rig.lens.displayName(), "Cam lens");
    EXPECT_EQ(rig.sensor.type(), "sensor");
    EXPECT_EQ(rig.sensor.displayName(), "Cam sensor");
    EXPECT_EQ(held(rig.camera, "lens").impl(), rig.lens.impl());
    EXPECT_EQ(held(rig.camera, "sensor").impl(), rig.sensor.impl());
    // The chain is the prim's xform, then "_orient", then "_local", then the camera, each one the
    // direct child of the one before.
    const Node local = nodeOf("/W/Cam", "_local");
    const Node orient = nodeOf("/W/Cam", "_orient");
    ASSERT_TRUE(local && orient);
    EXPECT_EQ(orient.displayName(), "Cam_orient");
    EXPECT_TRUE(isDirectChild(local, rig.camera));
    EXPECT_TRUE(isDirectChild(orient, local));
    EXPECT_TRUE(isDirectChild(xformOf("/W/Cam"), orient));
    // diag(1, -1, -1, 1) is a half turn about X, which flips the Y and Z axes of everything below
    // "_orient".
    expectMat4(step(orient, "xform").asMat4(false), mat4({{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}));

    EXPECT_DOUBLE_EQ(step(rig.lens, "focalLen").asReal(false), 50.0);
    EXPECT_DOUBLE_EQ(step(rig.lens, "focusDist").asReal(false), 4.0);
    EXPECT_FLOAT_EQ(float(step(rig.lens, "fStop").asReal(false)), 5.6f);
    const math::Vec2 size = member(rig.sensor, "size").asVec2(false);
    EXPECT_DOUBLE_EQ(size.x, 36.0);
    EXPECT_DOUBLE_EQ(size.y, 24.0);
    const math::Vec2 shift = member(rig.lens, "shift").asVec2(false);
    EXPECT_EQ(shift.x, 0.0);
    EXPECT_EQ(shift.y, 0.0);
    // Unauthored values keep the defaults checked from here down: 800x600 resolution, fill film
    // fit, pixel aspect 1, ISO 100 and EV 14.
    const math::Vec2 res = member(rig.camera, "resolution").asVec2(false);
    EXPECT_EQ(res.x, 800.0);
    EXPECT_EQ(res.y, 600.0);
    EXPECT_EQ(member(rig.sensor, "filmFit").asString(false), "fill");
    EXPECT_EQ(member(rig.sensor, "pixelAspect").asReal(false), 1.0);
    EXPECT_EQ(member(rig.camera, "projection").asString(false), "perspective");
    EXPECT_EQ(member(rig.camera, "exposureMode").asString(false), "both");
    EXPECT_FALSE(member(rig.camera, "pinhole").asBool(false));
    EXPECT_FLOAT_EQ(float(member(rig.camera, "shutter").asReal(false)), 522.45f);
    EXPECT_EQ(member(rig.sensor, "iso").asReal(false), 100.0);
    EXPECT_EQ(member(rig.camera, "ev").asReal(false), 14.0);
}

// Apertures and focal length are scaled by the same power of ten until the film width reaches
// millimetres. For example, Cm's width 3.6 times 10 gives 36 and its focal 5 gives 50. Small's
// 0.36 times 100 gives 36 and its focal 0.5 gives 50. Large's 3600 divided by 10 gives 360 and its
// focal 500 gives 50.
TEST_F(UsdCamerasRig, FilmIsBroughtIntoMillimetresByAPowerOfTen) {
    importBody(R"(
def Xform "W" {
    def Camera "Cm" { float focalLength = 5
                      float horizontalAperture = 3.6
                      float verticalAperture = 2.4 }
    def Camera "Large" { float focalLength = 500
                         float horizontalAperture = 3600
                         float verticalAperture = 2400
                         float horizontalApertureOffset = 360 }
    def Camera "Small" { float focalLength = 0.5
                         float horizontalAperture = 0.36
                         float verticalAperture = 0.24 }
    def Camera "Negative" { float horizontalAperture = -36
                            float verticalAperture = -24 }
    def Camera "Ortho" { token projection = "orthographic" }
}
)");
    // Each row gives the prim, its expected film size, focal length and horizontal shift. For
    // Large, an offset of 360 on a 3600 aperture ends as a shift of 10.
    const struct {
        const char* prim;
        double width, height, focal, shiftX;
    } rows[] = {
        {"/W/Cm", 36, 24, 50, 0},
        {"/W/Large", 360, 240, 50, 10},
        {"/W/Small", 36, 24, 50, 0},
        // A negative aperture keeps the loops finite (scaled by its magnitude, here 1).
        {"/W/Negative", -36, -24, 50, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.prim);
        const Rig rig = rigOf(row.prim);
        // rigOf has already reported the missing node, so the row is skipped rather than
        // dereferencing empty nodes.
        if (!rig.camera) continue;
        const math::Vec2 size = member(rig.sensor, "size").asVec2(false);
        // The tolerance is relative to the width: 1e-4 times 36 gives 0.0036 mm.
        const double tolerance = 1e-4 * std::fabs(row.width);
        // Only the negative row fails this test. Its size falls under the final guard, so both
        // components become 36.
        if (row.width > 0) {
            EXPECT_NEAR(size.x, row.width, tolerance);
            EXPECT_NEAR(size.y, row.height, tolerance);
        } else {
            // Final guard: a size below 1e-5 becomes 36.
            EXPECT_EQ(size.x, 36.0);
            EXPECT_EQ(size.y, 36.0);
        }
        EXPECT_NEAR(step(rig.lens, "focalLen").asReal(false), row.focal, 1e-4);
        EXPECT_NEAR(member(rig.lens, "shift").asVec2(false).x, row.shiftX, 1e-3);
    }
    // The orthographic projection token is imported as "parallel".
    EXPECT_EQ(member(nodeOf("/W/Ortho"), "projection").asString(false), "parallel");
}

// The stage is in centimetres (0.01 m per unit), and the expected focus distances are in metres.
TEST_F(UsdCamerasRig, FocusDistanceDefaultsToTheDistanceFromTheOrigin) {
    ASSERT_EQ(import(stage("s.usda", R"((
    upAxis = "Z"
    metersPerUnit = 0.01
)
def Xform "W" {
    double3 xformOp:translate = (3, 0, 0)
    uniform token[] xformOpOrder = ["xformOp:translate"]
    def Camera "Placed" {
        double3 xformOp:translate = (0, 4, 0)
        uniform token[] xformOpOrder = ["xformOp:translate"]
    }
    def Camera "AtOrigin" {
        double3 xformOp:translate = (-3, 0, 0)
        uniform token[] xformOpOrder = ["xformOp:translate"]
    }
}
)")),
              impl::kImportOk);
    // Placed sits at (3, 0, 0) + (0, 4, 0) = (3, 4, 0). That is 5 units from the origin, and 5
    // times 0.01 gives 0.05.
    EXPECT_NEAR(step(nodeOf("/W/Placed", "_lens"), "focusDist").asReal(false), 0.05, 1e-7);
    // At the origin: 10 stage units.
    EXPECT_NEAR(step(nodeOf("/W/AtOrigin", "_lens"), "focusDist").asReal(false), 0.1, 1e-7);
}

// Custom attributes override the defaults when their type and value are accepted. Rejected ones
// leave the default and log an error.
TEST_F(UsdCamerasRig, CustomAttributesAndTheirErrors) {
    importBody(R"(
def Xform "W" {
    def Camera "Custom" {
        custom int2 user:resolution = (1024, 16)
        custom float shutter = 250
        custom float iso = 400
        custom float user:ev = 0
        custom token user:exposureMode = " Shutter "
    }
    def Camera "Bad" {
        custom float resolution = 3
        custom double shutter = 1
        custom token exposureMode = "sometimes"
        custom float myiso = 800
    }
}
)");
    const Rig custom = rigOf("/W/Custom");
    if (custom.camera) {
        const math::Vec2 res = member(custom.camera, "resolution").asVec2(false);
        EXPECT_EQ(res.x, 1024.0);
        // A component at 32 or below is fitted to the film's aspect (the fallback apertures).
        EXPECT_NEAR(res.y, 800.0 * (20.955f / 15.2908f), 1e-2);
        EXPECT_EQ(member(custom.camera, "shutter").asReal(false), 250.0);
        EXPECT_EQ(member(custom.sensor, "iso").asReal(false), 400.0);
        // The authored user:ev of 0 still leaves the default 14.
        EXPECT_EQ(member(custom.camera, "ev").asReal(false), 14.0);
        // The token " Shutter " is matched after its spaces are trimmed and its case is lowered.
        EXPECT_EQ(member(custom.camera, "exposureMode").asString(false), "shutter");
    }
    const Rig bad = rigOf("/W/Bad");
    if (bad.camera) {
        // A shutter authored as double rather than float is rejected, so the default remains.
        EXPECT_FLOAT_EQ(float(member(bad.camera, "shutter").asReal(false)), 522.45f);
        EXPECT_EQ(member(bad.camera, "exposureMode").asString(false), "both");
        // "myiso" does not end with ":iso".
        EXPECT_EQ(member(bad.sensor, "iso").asReal(false), 100.0);
    }
    // Each of the three type or value failures on "Bad" must appear as its own error message.
    for (const char* error : {"USD: Failed to get resolution, expected int2.", "USD: Failed to get shutter, expected float.",
                              "USD: Found invalid exposureMode 'sometimes', will use default of 'both'."})
        EXPECT_TRUE(logged(log, LogType::Error, error)) << error;
}

// Each aspectRatioConformPolicy maps to a film fit, and an unknown policy falls back to "fill".
// For adjustPixelAspectRatio, 1 / (1.7778 * 1.5) gives a pixel aspect of 0.375.
TEST_F(UsdCamerasRig, RenderSettingsFitTheRigAndChooseTheRenderCamera) {
    const struct {
        const char* policy;
        const char* filmFit;
        double pixelAspect;
    } rows[] = {
        {"expandAperture", "fill", 1.0},          {"cropAperture", "overscan", 1.0},
        {"adjustApertureWidth", "horizontal", 1.0}, {"adjustApertureHeight", "vertical", 1.0},
        // The settings' aspect 16:9 against the film's 3:2.
        {"adjustPixelAspectRatio", "fill", 1.0 / ((1920.0 / 1080.0) * 1.5)},
        {"somethingElse", "fill", 1.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.policy);
        // The scene is cleared so that each policy imports into an empty scene and rigOf finds
        // this row's nodes.
        scene.clearNodes();
        const std::string body = std::string(kSettingsStage) + R"(
def Scope "Render" {
    def RenderSettings "S" {
        uniform int2 resolution = (1920, 1080)
        uniform token aspectRatioConformPolicy = ")" + row.policy + R"("
        uniform bool disableDepthOfField = true
        rel products = </Render/P>
    }
    def RenderProduct "P" { rel camera = </W/Cam> }
}
def Xform "W" {
    def Camera "Cam" { float horizontalAperture = 36
                       float verticalAperture = 24 }
    def Camera "Other" { }
}
)";
        ASSERT_EQ(import(stage("s.usda", body)), impl::kImportOk);
        const Rig rig = rigOf("/W/Cam");
        if (!rig.camera) continue;
        const math::Vec2 res = member(rig.camera, "resolution").asVec2(false);
        EXPECT_EQ(res.x, 1920.0);
        EXPECT_EQ(res.y, 1080.0);
        EXPECT_EQ(member(rig.sensor, "filmFit").asString(false), row.filmFit);
        EXPECT_NEAR(member(rig.sensor, "pixelAspect").asReal(false), row.pixelAspect, 1e-6);
        // disableDepthOfField = true turns the camera into a pinhole.
        EXPECT_TRUE(member(rig.camera, "pinhole").asBool(false));
        // The render camera comes from the settings' product's camera relationship, so it is Cam
        // and not Other.
        EXPECT_EQ(held(scene.settings(true), "camera").impl(), rig.camera.impl());
    }
}

TEST_F(UsdCamerasRig, MergingLeavesTheRenderCameraAlone) {
    const std::string body = std::string(kSettingsStage) + R"(
def Scope "Render" {
    def RenderSettings "S" { rel products = </Render/P> }
    def RenderProduct "P" { rel camera = </W/Cam> }
}
def Xform "W" { def Camera "Cam" { } }
)";
    // The second argument imports by merging. The scene's own settings camera must not be
    // redirected to the imported one.
    ASSERT_EQ(import(stage("s.usda", body), true), impl::kImportOk);
    ASSERT_TRUE(nodeOf("/W/Cam"));
    EXPECT_NE(held(scene.settings(true), "camera").impl(), nodeOf("/W/Cam").impl());
}

TEST_F(UsdCamerasRig, CameraFromASnippetKeepsItsOwnValues) {
    // A kesto_ksa snippet on a Camera prim replaces the rig. Only the snippet's camera exists,
    // hung from the prim's "_local" node, with the values the snippet set.
    importBody(R"(
def Xform "W" {
    def Camera "Cam" {
        float focalLength = 10
        custom string kesto_ksa = "camera SnippetCam;\\nSnippetCam.pinhole = true;"
    }
}
)");
    const Node snippetCam = scene.findNode("SnippetCam");
    ASSERT_TRUE(snippetCam);
    EXPECT_FALSE(nodeOf("/W/Cam"));
    EXPECT_FALSE(nodeOf("/W/Cam", "_lens"));
    EXPECT_TRUE(isDirectChild(nodeOf("/W/Cam", "_local"), snippetCam));
    EXPECT_TRUE(member(snippetCam, "pinhole").asBool(false));
}

TEST_F(UsdCamerasRig, RealCameraStage) {
    // This test needs the external asset fixtures.
    USD_IMPORT_REQUIRE_FIXTURES();
    const std::string path = usdFixturesDir() + "/usd-wg-assets/test_assets/_common/animated_cube_translation.usda";
    ASSERT_EQ(import(path), impl::kImportOk);
    const NodeVector cameras = scene.nodes(String("camera"), false);
    // The stage holds exactly one camera. Its lens and sensor are reached through the camera's
    // members instead of by prim path.
    ASSERT_EQ(cameras.size(), 1u);
    const Node lens = held(cameras[0], "lens");
    const Node sensor = held(cameras[0], "sensor");
    // Vertical aperture 20.955 is already in millimetres: no scaling.
    EXPECT_NEAR(step(lens, "focalLen").asReal(false), 218.12926, 1e-4);
    EXPECT_NEAR(step(lens, "fStop").asReal(false), 5.6, 1e-6);
    const math::Vec2 size = member(sensor, "size").asVec2(false);
    EXPECT_NEAR(size.x, 24.051996, 1e-5);
    EXPECT_NEAR(size.y, 20.955, 1e-5);
}

}  // namespace
}  // namespace zr::kesto_sdk::test
