// Light prims: the light node per schema, its values, the emitter and temperature nodes, the
// shared flag and multiplier nodes, the holder's axis flip and render flags, domes as the
// environment, snippet-supplied lights and non-finite intensities.

#include <cmath>

#include "tests/kesto_sdk/import/UsdPrimTestSupport.h"

namespace zr::kesto_sdk::test {
namespace {

using UsdLights = UsdPrimTest;

// Diagonal (1, -1, -1, 1), a half turn about x that negates y and z. The tests expect it as the
// holder transform of the flipped kinds (area, distant, spot) when the prim has no transform of
// its own.
const math::Mat4 kFlip = mat4({{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}});

// A stage whose default prim is marked as written by the generator that scales intensities.
std::string generatorStage(const std::string& prims) {
    // Stage metadata goes in the parenthesised header before the first prim. The mark sits in the
    // customData of W, which the header also names as default prim. `prims` is pasted inside W's
    // braces, so callers pass only W's children.
    return "(\n    upAxis = \"Z\"\n    metersPerUnit = 0.01\n    defaultPrim = \"W\"\n)\n"
           "def Xform \"W\" (\n    customData = { bool \"Blender:generated\" = true }\n) {\n" +
           prims + "}\n";
}

// True only when the source has the named output and that output is connected to the target's
// named input. The `out &&` short-circuit returns false for a missing output before connectedTo is
// reached.
bool feeds(const Node& source, const char* output, const Node& target, const char* input) {
    Output out = impl::outputNamed(source, output);
    return out && out.connectedTo(impl::inputNamed(target, input));
}

// Checks the disk and rect area-light nodes, their emitter materials, the temperature node, the
// shared hidden flags and the one multiplier node that both lights feed from.
TEST_F(UsdLights, AreaLightsWithTheirEmitters) {
    importBody(R"(
def Xform "W" {
    def DiskLight "Disk" {
        float inputs:radius = 0.5
        float inputs:intensity = 10
        color3f inputs:color = (1, 0.5, 0.25)
        double3 xformOp:translate = (1, 2, 3)
        uniform token[] xformOpOrder = ["xformOp:translate"]
    }
    def RectLight "Rect" {
        float inputs:width = 2
        float inputs:height = 3
        bool inputs:enableColorTemperature = true
        float inputs:colorTemperature = 3200
    }
}
)");
    const Node disk = nodeOf("/W/Disk");
    ASSERT_TRUE(disk);
    EXPECT_EQ(disk.type(), "areaLight");
    // Radius 0.5 is written as sizeX and sizeY of 1.0, the disk's diameter.
    EXPECT_EQ(member(disk, "shape").asString(false), "disk");
    EXPECT_EQ(member(disk, "sizeX").asReal(false), 1.0);
    EXPECT_EQ(member(disk, "sizeY").asReal(false), 1.0);
    EXPECT_EQ(member(disk, "intensity").asReal(false), 10.0);
    const math::Rgba color = member(disk, "color").asRgba(false);
    EXPECT_EQ(color.g, 0.5);
    // The color3f has three components, so the read colour gets alpha 1.
    EXPECT_EQ(color.a, 1.0);
    const Node holder = xformOf("/W/Disk");
    EXPECT_TRUE(isDirectChild(holder, disk));
    // The flip goes in front of the holder's transform, which keeps its translation.
    expectMat4(step(holder, "xform").asMat4(false), mat4({{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {1, 2, 3, 1}}));
    // The emitter is looked up with the "_mat" suffix. It copies the intensity as energy in watts
    // and the colour, and becomes the holder's material.
    const Node emitter = nodeOf("/W/Disk", "_mat");
    ASSERT_TRUE(emitter);
    EXPECT_EQ(emitter.type(), "emitter");
    EXPECT_EQ(member(emitter, "unit").asString(false), "watts");
    EXPECT_EQ(member(emitter, "energy").asReal(false), 10.0);
    EXPECT_EQ(member(emitter, "color").asRgba(false).b, 0.25);
    EXPECT_EQ(held(holder, "material").impl(), emitter.impl());
    const Node flags = held(holder, "renderFlags");
    ASSERT_TRUE(flags);
    // One shared node named hiddenLightFlags carries all four visibility flags off, so the light's
    // own surface is never seen directly or in reflections.
    EXPECT_EQ(flags.name(), "hiddenLightFlags");
    for (const char* flag : {"visibleToCamera", "visibleInReflection", "visibleInRefraction", "visibleToIndirect"})
        EXPECT_FALSE(member(flags, flag).asBool(false)) << flag;

    const Node rect = nodeOf("/W/Rect");
    ASSERT_TRUE(rect);
    EXPECT_EQ(member(rect, "shape").asString(false), "rectangle");
    EXPECT_EQ(member(rect, "sizeX").asReal(false), 2.0);
    EXPECT_EQ(member(rect, "sizeY").asReal(false), 3.0);
    // Only Rect sets enableColorTemperature, so only it gets a "_t" node. That one node drives
    // both the light's colour and its emitter's colour, which is why Disk has none.
    const Node temperature = nodeOf("/W/Rect", "_t");
    ASSERT_TRUE(temperature);
    EXPECT_EQ(member(temperature, "value").asReal(false), 3200.0);
    EXPECT_TRUE(feeds(temperature, "outColor", rect, "color"));
    EXPECT_TRUE(feeds(temperature, "outColor", nodeOf("/W/Rect", "_mat"), "color"));
    EXPECT_FALSE(nodeOf("/W/Disk", "_t"));

    // Both area lights share one multiplier node: 100 x metres per unit, its maximum 1000 x that.
    const NodeVector numbers = scene.nodes(String("number"), false);
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0].name(), "lightsMultiplier");
    EXPECT_EQ(member(numbers[0], "value").asReal(false), 100.0);
    EXPECT_EQ(member(numbers[0], "max").asReal(false), 100000.0);
    EXPECT_TRUE(feeds(numbers[0], "outValue", disk, "multiplier"));
    EXPECT_TRUE(feeds(numbers[0], "outValue", rect, "multiplier"));
}

// Same units as the next test (metersPerUnit 0.01), but with the generator mark on the default
// prim.
TEST_F(UsdLights, GeneratorMarkScalesIntensitiesAndTheMultiplier) {
    ASSERT_EQ(import(stage("g.usda", generatorStage(R"(
    def DiskLight "Disk" { float inputs:intensity = 10 }
    def DistantLight "Sun" { float inputs:intensity = 50 }
)"))),
              impl::kImportOk);
    const Node disk = nodeOf("/W/Disk");
    ASSERT_TRUE(disk);
    // 31.4159… is the written intensity 10 times π. The emitter's energy gets the same scaled
    // value.
    EXPECT_DOUBLE_EQ(member(disk, "intensity").asReal(false), 31.41592653589793);
    EXPECT_DOUBLE_EQ(member(nodeOf("/W/Disk", "_mat"), "energy").asReal(false), 31.41592653589793);
    const Node multiplier = scene.findNode("lightsMultiplier");
    ASSERT_TRUE(multiplier);
    // Without the mark these units give 1 and 1000 (see the next test). With it the multiplier
    // reads 200 and 200000, and max stays a thousand times value.
    EXPECT_EQ(member(multiplier, "value").asReal(false), 200.0);
    EXPECT_EQ(member(multiplier, "max").asReal(false), 200000.0);
    // Directional lights are not scaled by the mark.
    EXPECT_EQ(member(nodeOf("/W/Sun"), "intensity").asReal(false), 50.0);
}

TEST_F(UsdLights, MultiplierFollowsTheStageUnits) {
    // metersPerUnit 0.01 gives 100 × 0.01 = 1 for the multiplier and 1000 for its max. The count
    // of 1 shows both lights share it.
    ASSERT_EQ(import(stage("u.usda", "(\n    upAxis = \"Z\"\n    metersPerUnit = 0.01\n)\n"
                                     "def Xform \"W\" { def DiskLight \"A\" { }\n def RectLight \"B\" { } }\n")),
              impl::kImportOk);
    const Node multiplier = scene.findNode("lightsMultiplier");
    ASSERT_TRUE(multiplier);
    EXPECT_EQ(member(multiplier, "value").asReal(false), 1.0);
    EXPECT_EQ(member(multiplier, "max").asReal(false), 1000.0);
    EXPECT_EQ(count("number"), 1u);
}

// Intensities of 100 or more shrink by powers of ten. For example, 50000 gives 50 as the
// directional intensity and 5 as the dome multiplier, and 100 gives 10 and 1. 99 is already below
// 100 and passes through unchanged for both.
TEST_F(UsdLights, DistantAndDomeIntensitiesAreBroughtBelowAHundred) {
    const struct {
        const char* intensity;
        double distant;  // directional "intensity"
        double dome;     // dome "multiplier"
    } rows[] = {
        {"50000", 50.0, 5.0}, {"100", 10.0, 1.0}, {"99", 99.0, 99.0}, {"30000", 30.0, 3.0},
        // Non-finite intensities end the loops: infinity as the largest float, NaN as 0.
        {"inf", -1.0, -1.0},  {"nan", 0.0, 0.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.intensity);
        // Clearing the nodes before each row's import lets each row's lookups see only the Sun and
        // Sky of that import.
        scene.clearNodes();
        importBody(std::string("def Xform \"W\" {\n    def DistantLight \"Sun\" { float inputs:intensity = ") +
                   row.intensity + " }\n    def DomeLight \"Sky\" { float inputs:intensity = " + row.intensity +
                   " }\n}\n");
        const Node sun = nodeOf("/W/Sun");
        const Node sky = nodeOf("/W/Sky");
        ASSERT_TRUE(sun && sky);
        const double distant = member(sun, "intensity").asReal(false);
        const double dome = member(sky, "multiplier").asReal(false);
        // A negative expected value marks the infinite row, where only the range is checked. The
        // directional result must land in [10, 100) and the dome's in [1, 100).
        if (row.distant < 0) {
            EXPECT_TRUE(std::isfinite(distant) && distant < 100.0 && distant >= 10.0) << distant;
            EXPECT_TRUE(std::isfinite(dome) && dome < 100.0 && dome >= 1.0) << dome;
        } else {
            // The tolerance is relative to the expected value, so the NaN row, expecting 0, must
            // come out as exactly 0.
            EXPECT_NEAR(distant, row.distant, 1e-4 * row.distant);
            EXPECT_NEAR(dome, row.dome, 1e-4 * row.dome);
        }
    }
}

TEST_F(UsdLights, DistantLightValuesAndSharedNodes) {
    importBody(R"(
def Xform "W" {
    def DistantLight "Sun" { float inputs:angle = 2 }
    def DistantLight "Default" { }
}
)");
    const Node sun = nodeOf("/W/Sun");
    ASSERT_TRUE(sun);
    EXPECT_EQ(sun.type(), "directionalLight");
    EXPECT_EQ(member(sun, "size").asReal(false), 2.0);
    // With no angle written, size takes the schema's default angle of about 0.53. The written
    // angle 2 on Sun is copied as is.
    EXPECT_NEAR(member(nodeOf("/W/Default"), "size").asReal(false), 0.53, 1e-6);
    // The schema's intensity 50000 of a distant light.
    EXPECT_NEAR(member(nodeOf("/W/Default"), "intensity").asReal(false), 50.0, 1e-3);
    // Directional lights use their own shared multiplier, distinct from lightsMultiplier. Its
    // value is 0.5 with a max of 500, again a thousand times the value.
    const Node multiplier = scene.findNode("directionalLightsMultiplier");
    ASSERT_TRUE(multiplier);
    EXPECT_EQ(member(multiplier, "value").asReal(false), 0.5);
    EXPECT_EQ(member(multiplier, "max").asReal(false), 500.0);
    EXPECT_TRUE(feeds(multiplier, "outValue", sun, "multiplier"));
    expectMat4(step(xformOf("/W/Sun"), "xform").asMat4(false), kFlip);
    EXPECT_EQ(held(xformOf("/W/Sun"), "renderFlags").name(), "hiddenLightFlags");
    // Two distant lights still make one renderFlags node, the hiddenLightFlags shared by both
    // holders.
    EXPECT_EQ(count("renderFlags"), 1u);
}

TEST_F(UsdLights, DomesBecomeTheEnvironment) {
    // The file only has to exist. Its bytes are no image, yet the dome becomes an imageDome, while
    // the missing file further down gives a colorDome.
    write("sky.hdr", "not really an image");
    importBody(R"(
def Xform "W" {
    def DomeLight "Textured" { asset inputs:texture:file = @./sky.hdr@ }
}
)");
    const Node textured = nodeOf("/W/Textured");
    ASSERT_TRUE(textured);
    EXPECT_EQ(textured.type(), "imageDome");
    const math::Mat3 xform = member(textured, "xform").asMat3(false);
    // The dome's own 3×3 orientation, a quarter turn about z, sits on the dome node rather than on
    // its holder.
    const double expected[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(xform[r][c], expected[r][c], 1e-12) << r << "," << c;
    // The textured dome is made the environment held by the scene settings.
    EXPECT_EQ(held(scene.settings(true), "environment").impl(), textured.impl());
    // The dome writes nothing on its holder.
    expectMat4(step(xformOf("/W/Textured"), "xform").asMat4(false), math::Mat4::identity());
    EXPECT_FALSE(held(xformOf("/W/Textured"), "renderFlags"));

    scene.clearNodes();
    importBody(R"(
def Xform "W" {
    def DomeLight "Plain" { color3f inputs:color = (0.5, 0.25, 1) }
    def DomeLight "Missing" { asset inputs:texture:file = @./nowhere.hdr@ }
}
)");
    const Node plain = nodeOf("/W/Plain");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain.type(), "colorDome");
    // The single dome colour is written to both zenith and horizon.
    EXPECT_EQ(member(plain, "zenith").asRgba(false).g, 0.25);
    EXPECT_EQ(member(plain, "horizon").asRgba(false).b, 1.0);
    // A texture file that cannot be found falls back to a plain colour dome.
    EXPECT_EQ(nodeOf("/W/Missing").type(), "colorDome");
    // The last dome read is the environment.
    EXPECT_EQ(held(scene.settings(true), "environment").impl(), nodeOf("/W/Missing").impl());
}

TEST_F(UsdLights, MergedDomeLeavesTheEnvironmentAlone) {
    // Captured before the import so the comparison holds whatever the settings held, null
    // included.
    const Node before = held(scene.settings(true), "environment");
    // The true second argument imports in the mode the test name calls merged. The dome node is
    // still made, but the environment must keep its earlier node.
    importBody("def Xform \"W\" { def DomeLight \"Plain\" { } }\n", true);
    ASSERT_TRUE(nodeOf("/W/Plain"));
    EXPECT_EQ(held(scene.settings(true), "environment").impl(), before.impl());
}

// The kind depends on treatAsPoint and the shaping schema. A spot needs the schema and a cone
// angle strictly between 0 and 180, since 0 and 180 both give point lights. Only spots get the
// flipped holder.
TEST_F(UsdLights, SphereLightsChooseTheirKind) {
    importBody(R"(
def Xform "W" {
    def SphereLight "Ball" { float inputs:radius = 2 }
    def SphereLight "Point" { bool treatAsPoint = true }
    def SphereLight "Spot" ( prepend apiSchemas = ["ShapingAPI"] ) {
        float inputs:shaping:cone:angle = 30
        float inputs:shaping:cone:softness = 0.2
    }
    def SphereLight "Wide" ( prepend apiSchemas = ["ShapingAPI"] ) { float inputs:shaping:cone:angle = 180 }
    def SphereLight "Narrow" ( prepend apiSchemas = ["ShapingAPI"] ) { float inputs:shaping:cone:angle = 0 }
    def SphereLight "Unshaped" { float inputs:shaping:cone:angle = 45 }
}
)");
    const struct {
        const char* prim;
        const char* type;
        bool flipped;
        const char* flags;
    } rows[] = {
        {"/W/Ball", "sphere", false, "hiddenSphereLightFlags"},
        {"/W/Point", "pointLight", false, "hiddenLightFlags"},
        {"/W/Spot", "spotLight", true, "hiddenLightFlags"},
        {"/W/Wide", "pointLight", false, "hiddenLightFlags"},
        {"/W/Narrow", "pointLight", false, "hiddenLightFlags"},
        // The cone angle counts only with the shaping schema applied.
        {"/W/Unshaped", "sphere", false, "hiddenSphereLightFlags"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.prim);
        const Node light = nodeOf(row.prim);
        ASSERT_TRUE(light);
        EXPECT_EQ(light.type(), row.type);
        const Node holder = xformOf(row.prim);
        EXPECT_TRUE(isDirectChild(holder, light));
        expectMat4(step(holder, "xform").asMat4(false), row.flipped ? kFlip : math::Mat4::identity());
        // Sphere-shaped lights share hiddenSphereLightFlags, and every other kind shares
        // hiddenLightFlags.
        EXPECT_EQ(held(holder, "renderFlags").name(), row.flags);
    }
    EXPECT_EQ(member(nodeOf("/W/Ball"), "radius").asReal(false), 2.0);
    const Node ballEmitter = nodeOf("/W/Ball", "_mat");
    ASSERT_TRUE(ballEmitter);
    EXPECT_EQ(held(xformOf("/W/Ball"), "material").impl(), ballEmitter.impl());
    const Node spot = nodeOf("/W/Spot");
    // The aperture of 60 is twice the cone angle of 30. A spot keeps radius 0 whatever the
    // sphere's radius.
    EXPECT_FLOAT_EQ(float(member(spot, "aperture").asReal(false)), 60.0f);
    EXPECT_FLOAT_EQ(float(member(spot, "penumbra").asReal(false)), -3.0f);
    EXPECT_EQ(member(spot, "radius").asReal(false), 0.0);
    const Node sphereFlags = scene.findNode("hiddenSphereLightFlags");
    ASSERT_TRUE(sphereFlags);
    EXPECT_FALSE(member(sphereFlags, "visibleToCamera").asBool(false));
    // Unlike hiddenLightFlags, the sphere flags leave the light visible to indirect rays while
    // hiding it from the camera.
    EXPECT_TRUE(member(sphereFlags, "visibleToIndirect").asBool(false));
}

// Calls the disk and sphere readers directly with an inherited emitter and a holder that already
// has a material. Each run must make a fresh light, create no "_mat" emitter and leave the
// holder's material as it was.
TEST_F(UsdLights, InheritedEmitterReplacesTheLightsOwn) {
    const auto stage = stageOf("def DiskLight \"Disk\" { }\ndef SphereLight \"Ball\" { }\n");
    ASSERT_TRUE(stage);
    impl::UsdImporter reader(String("none.usda"), scene, result, nullptr, false);
    const Node inherited = scene.createNode("emitter", "inheritedGlow", "");
    const Node other = scene.createNode("emitter", "holderMaterial", "");
    for (const char* path : {"/Disk", "/Ball"}) {
        SCOPED_TRACE(path);
        // `path + 1` skips the leading slash, so the holders are "Disk_xf" and "Ball_xf".
        Node holder = scene.createNode("xform", String(path + 1) + "_xf", "");
        member(holder, "material") = other;
        // `made` starts null and `existed` true, so the checks below prove the reader wrote both.
        Node made(nullptr);
        bool existed = true;
        const String name(path + 1);
        const Node light = std::string(path) == "/Disk"
                               ? reader.readDiskLight(made, &existed, inherited, holder, primOf(stage, path), name, name, name)
                               : reader.readSphereLight(made, &existed, inherited, holder, primOf(stage, path), name, name, name);
        ASSERT_TRUE(light);
        EXPECT_EQ(made.impl(), light.impl());
        EXPECT_FALSE(existed);
        EXPECT_FALSE(scene.findNode(name + "_mat"));
        EXPECT_EQ(held(holder, "material").impl(), other.impl());
    }
}

// The kesto_ksa string supplies nodes in place of the ones the reader would make. Neither the
// reader's light nor its emitter is created, yet the holder still gets the flip and links the
// supplied light.
TEST_F(UsdLights, SnippetSuppliedLightsReplaceTheReadersNodes) {
    importBody(R"(
def Xform "W" {
    def DiskLight "Disk" {
        custom string kesto_ksa = "areaLight myArea;\\nrenderFlags myFlags;"
    }
    def SphereLight "Point" {
        bool treatAsPoint = true
        custom string kesto_ksa = "pointLight myPoint;"
    }
}
)");
    const Node area = scene.findNode("myArea");
    const Node flags = scene.findNode("myFlags");
    ASSERT_TRUE(area && flags);
    EXPECT_FALSE(nodeOf("/W/Disk"));
    EXPECT_FALSE(nodeOf("/W/Disk", "_mat"));
    // The count of 1 is the snippet's myArea alone.
    EXPECT_EQ(count("areaLight"), 1u);
    const Node holder = xformOf("/W/Disk");
    EXPECT_TRUE(isDirectChild(holder, area));
    expectMat4(step(holder, "xform").asMat4(false), kFlip);
    // The snippet's renderFlags node replaces the shared hidden flags. Point's snippet names none,
    // so its holder keeps hiddenLightFlags.
    EXPECT_EQ(held(holder, "renderFlags").impl(), flags.impl());
    const Node point = scene.findNode("myPoint");
    ASSERT_TRUE(point);
    EXPECT_FALSE(nodeOf("/W/Point"));
    EXPECT_TRUE(isDirectChild(xformOf("/W/Point"), point));
    EXPECT_EQ(held(xformOf("/W/Point"), "renderFlags").name(), "hiddenLightFlags");
}

TEST_F(UsdLights, CylinderLightsAreReportedAndMakeNoLight) {
    importBody("def Xform \"W\" { def CylinderLight \"Tube\" { } }\n");
    // A cylinder light leaves no light node and only a warning in the log.
    EXPECT_FALSE(nodeOf("/W/Tube"));
    EXPECT_TRUE(logged(log, LogType::Warning, "is not yet supported."));
}

TEST_F(UsdLights, LightAndShapingValuesNeedTheirSchemas) {
    // The Xform prim carries the same attribute names as the light. The reads below show those
    // values are taken only from prims with the light and shaping schemas.
    const auto stage = stageOf(R"(
def SphereLight "Lit" ( prepend apiSchemas = ["ShapingAPI"] ) {
    float inputs:intensity = 7
    color3f inputs:color = (0.5, 0.5, 0.5)
    float inputs:shaping:cone:angle = 45
}
def Xform "Plain" {
    float inputs:intensity = 7
    float inputs:shaping:cone:angle = 45
}
)");
    ASSERT_TRUE(stage);
    impl::UsdImporter reader(String("none.usda"), scene, result, nullptr, false);
    // Reads at usd::Time::earliest(), the sample time both readers are given here.
    const auto lit = reader.readLightApi(primOf(stage, "/Lit"), usd::Time::earliest());
    EXPECT_EQ(lit.intensity, 7.0f);
    EXPECT_EQ(lit.color.r, 0.5);
    EXPECT_EQ(lit.color.a, 1.0);
    EXPECT_EQ(lit.colorTemperature, 6500.0f);
    const auto shaped = reader.readShapingApi(primOf(stage, "/Lit"), usd::Time::earliest());
    EXPECT_TRUE(shaped.hasShapingApi);
    EXPECT_EQ(shaped.coneAngle, 45.0f);
    EXPECT_EQ(shaped.coneSoftness, 0.0f);
    const auto plain = reader.readLightApi(primOf(stage, "/Plain"), usd::Time::earliest());
    // Without the light schema the written 7 is ignored and the defaults come back: intensity 1,
    // white colour and, for shaping, cone angle 90 with hasShapingApi false.
    EXPECT_EQ(plain.intensity, 1.0f);
    EXPECT_EQ(plain.color.g, 1.0);
    const auto unshaped = reader.readShapingApi(primOf(stage, "/Plain"), usd::Time::earliest());
    EXPECT_FALSE(unshaped.hasShapingApi);
    EXPECT_EQ(unshaped.coneAngle, 90.0f);
}

}  // namespace
}  // namespace zr::kesto_sdk::test
