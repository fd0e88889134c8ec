// Topology checks, geometry subsets, shading inputs and connections, render settings and
// camera values.

#include "SchemaTestSupport.h"

namespace zr::usd::test {
namespace {

// Builds the IntArray that validateTopology takes from a plain vector.
IntArray ints(std::vector<int32_t> v) { return IntArray(std::move(v)); }

// Each row gives faceVertexIndices, faceVertexCounts, a point count and the exact reason text
// expected. A negative count is reported even when the sum matches: 4 + -1 = 3 equals the three
// indices. A negative index is reported as out of range.
TEST(UsdTopology, Validation) {
    struct Row {
        std::vector<int32_t> indices, counts;
        size_t points;
        const char* reason;  // "" when valid
    } rows[] = {
        {{0, 1, 2, 3}, {4}, 4, ""},
        {{0, 1, 2, 0, 2, 3}, {3, 3}, 4, ""},
        {{}, {}, 0, ""},
        {{0, 1, 2}, {0, 3}, 3, ""},  // an empty face is allowed
        {{0, 1, 2}, {4, -1}, 3, "Found negative vertex count -1 at index 1."},
        {{0, 1, 2}, {4}, 3, "Sum of faceVertexCounts [4] != size of faceVertexIndices [3]."},
        {{0, 1, 5}, {3}, 3, "Out of range face vertex index 5 at index 2 (number of points 3)."},
        {{0, -1, 2}, {3}, 3, "Out of range face vertex index -1 at index 1 (number of points 3)."},
    };
    for (const Row& row : rows) {
        String reason;
        bool valid = validateTopology(ints(row.indices), ints(row.counts), row.points, &reason);
        // !*row.reason is true only for an empty reason, so only rows with "" expect success.
        EXPECT_EQ(valid, !*row.reason) << row.reason;
        EXPECT_EQ(str(reason), row.reason);
    }
    // A null reason pointer is accepted. Index 0 is out of range when there are zero points.
    EXPECT_FALSE(validateTopology(ints({0}), ints({1}), 0, nullptr));
}

// materialBindSubsets keeps active GeomSubset children whose familyName is materialBind, whatever
// their elementType. "c" with elementType point is kept, while the inactive "off", the Xform "d"
// and "b" of another family are not. subsetFamilyType reads subsetFamily:<family>:familyType on
// the mesh and otherwise gives "unrestricted".
TEST(UsdSubsets, MaterialBindSubsetsAndFamilyTypes) {
    auto stage = snippetStage(
        "def Mesh \"M\" {\n  uniform token subsetFamily:materialBind:familyType = \"partition\"\n"
        "  def GeomSubset \"a\" {\n    uniform token familyName = \"materialBind\"\n    int[] indices = [0, 2]\n  }\n"
        "  def GeomSubset \"b\" {\n    uniform token familyName = \"other\"\n  }\n"
        "  def GeomSubset \"c\" {\n    uniform token familyName = \"materialBind\"\n"
        "    uniform token elementType = \"point\"\n  }\n"
        "  def GeomSubset \"off\" ( active = false ) {\n    uniform token familyName = \"materialBind\"\n  }\n"
        "  def Xform \"d\" {\n    uniform token familyName = \"materialBind\"\n  }\n"
        "  def GeomSubset \"e\" {}\n}\n"
        "def Mesh \"N\" {}\n");
    Prim mesh = primOf(stage, "/M");
    std::vector<std::string> names;
    for (const Prim& p : materialBindSubsets(mesh)) names.push_back(str(p.name()));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(str(subsetFamilyType(mesh, "materialBind")), "partition");
    EXPECT_EQ(str(subsetFamilyType(mesh, "other")), "unrestricted");
    EXPECT_EQ(str(subsetFamilyType(primOf(stage, "/N"), "materialBind")), "unrestricted");
    EXPECT_TRUE(materialBindSubsets(primOf(stage, "/N")).empty());
    // "b" and the materialBind subsets author other family names, so only "e" is counted.
    EXPECT_EQ(subsetsOfFamily(mesh, "").size(), 1u);  // "e": familyName falls back to ""
    Token type;
    // elementType is unauthored on /M/a, so the read gives the fallback "face".
    EXPECT_TRUE(primOf(stage, "/M/a").attr("elementType").get(type));
    EXPECT_EQ(str(type.text), "face");
}

// connectedSource follows a .connect target to its prim and property name, with the inputs: or
// outputs: prefix removed. A relative target such as <../Tex.outputs:rgb> resolves against the
// attribute's prim.
TEST(UsdShading, InputsOutputsAndConnections) {
    auto stage = snippetStage(
        "def Material \"Mat\" {\n  token outputs:surface.connect = </Mat/Surf.outputs:surface>\n"
        "  float inputs:rough = 0.5\n"
        "  def NodeGraph \"G\" {\n    color3f inputs:tint.connect = <../Tex.outputs:rgb>\n"
        "    color3f outputs:out.connect = </Mat/G.inputs:tint>\n  }\n"
        "  def Shader \"Surf\" {\n    uniform token info:id = \"UsdPreviewSurface\"\n"
        "    color3f inputs:diffuseColor.connect = </Mat/G.outputs:out>\n"
        "    float inputs:roughness.connect = </Mat.inputs:rough>\n"
        "    float inputs:metallic = 0\n"
        "    float inputs:broken.connect = </Nowhere.outputs:x>\n"
        "    float inputs:plain.connect = </Mat/Tex.notNamespaced>\n"
        "    token outputs:surface\n  }\n"
        "  def Shader \"Tex\" {\n    float3 outputs:rgb\n  }\n}\n");
    Prim surf = primOf(stage, "/Mat/Surf");
    // shaderId reads info:id and gives "" when it is not authored, as on /Mat/Tex.
    EXPECT_EQ(str(shaderId(surf)), "UsdPreviewSurface");
    EXPECT_EQ(str(shaderId(primOf(stage, "/Mat/Tex"))), "");
    // An inputs: attribute counts as a shade input, and an outputs: attribute does not.
    EXPECT_TRUE(isShadeInput(shadeInput(surf, "metallic")));
    EXPECT_FALSE(isShadeInput(shadeOutput(surf, "surface")));
    EXPECT_FALSE(shadeInput(surf, "missing").valid());
    // kind is 2 for a target in outputs:, 1 for a target in inputs:, and 0 when there is no
    // connection, the target prim does not exist, or the target property is outside both
    // namespaces.
    struct Row {
        Attr attr;
        const char* prim;
        const char* name;
        int kind;
    } rows[] = {
        {shadeInput(surf, "diffuseColor"), "/Mat/G", "out", 2},
        {shadeInput(surf, "roughness"), "/Mat", "rough", 1},
        {shadeInput(primOf(stage, "/Mat/G"), "tint"), "/Mat/Tex", "rgb", 2},  // relative path
        {shadeOutput(primOf(stage, "/Mat"), "surface"), "/Mat/Surf", "surface", 2},
        {shadeOutput(primOf(stage, "/Mat/G"), "out"), "/Mat/G", "tint", 1},
        {shadeInput(surf, "metallic"), "", "", 0},
        {shadeInput(surf, "broken"), "", "", 0},
        {shadeInput(surf, "plain"), "", "", 0},
        {Attr(), "", "", 0},
    };
    for (const Row& row : rows) {
        ShadeSource source = connectedSource(row.attr);
        EXPECT_EQ(str(source.prim.path().text()), row.prim) << str(row.attr.name());
        EXPECT_EQ(str(source.name), row.name) << str(row.attr.name());
        EXPECT_EQ(source.kind, row.kind) << str(row.attr.name());
        // valid() must agree with a non-zero kind, including for the default Attr.
        EXPECT_EQ(source.valid(), row.kind != 0);
    }
}

// stageRenderSettings follows renderSettingsPrimPath in the layer's customLayerData to a
// RenderSettings prim.
TEST(UsdRenderSettings, StageSettingsAndFallbacks) {
    auto stage = snippetStage(
        "(\n  customLayerData = {\n    string renderSettingsPrimPath = \"/Render/Settings\"\n  }\n)\n"
        "def Scope \"Render\" {\n  def RenderSettings \"Settings\" {\n"
        "    rel products = </Render/Product>\n    uniform int2 resolution = (640, 480)\n  }\n"
        "  def RenderProduct \"Product\" {\n    rel camera = </Cam>\n  }\n}\n"
        "def Camera \"Cam\" {}\n");
    Prim settings = stageRenderSettings(*stage);
    ASSERT_TRUE(settings.valid());
    Int2 resolution;
    EXPECT_TRUE(settings.attr("resolution").get(resolution));
    EXPECT_TRUE(resolution[0] == 640 && resolution[1] == 480);
    float aspect = 0;
    // pixelAspectRatio is unauthored, so the read gives its fallback 1.
    EXPECT_TRUE(settings.attr("pixelAspectRatio").get(aspect));
    EXPECT_EQ(aspect, 1.0f);
    Array<Token> purposes;
    // Also unauthored: the fallback list is "full" followed by an empty token.
    EXPECT_TRUE(settings.attr("materialBindingPurposes").get(purposes));
    ASSERT_EQ(purposes.size(), 2u);
    EXPECT_EQ(str(purposes[0].text), "full");
    std::vector<Path> targets;
    EXPECT_TRUE(settings.rel("products").targets(targets));
    ASSERT_EQ(targets.size(), 1u);
    // The second call replaces the contents of targets rather than appending, so index 0 is now
    // the camera.
    EXPECT_TRUE(stage->primAt(targets[0]).rel("camera").targets(targets));
    EXPECT_EQ(str(targets[0].text()), "/Cam");
    // No metadata, a path to nothing, or to a prim of another type: no settings.
    for (const char* metadata : {"", "(\n  customLayerData = {\n    string renderSettingsPrimPath = \"/Cam\"\n  }\n)\n",
                                 "(\n  customLayerData = {\n    string renderSettingsPrimPath = \"/None\"\n  }\n)\n",
                                 "(\n  customLayerData = {\n    string renderSettingsPrimPath = \"bad path\"\n  }\n)\n"}) {
        // Covers no metadata, a Camera path, a path to no prim, and a string that is not a valid
        // path.
        auto other = snippetStage(std::string(metadata) + "def Camera \"Cam\" {}\n");
        EXPECT_FALSE(stageRenderSettings(*other).valid()) << metadata;
    }
}

// cameraValues fills CameraValues from authored attributes and uses registry fallbacks for the
// rest. It returns false for a prim that is not a Camera.
TEST(UsdCamera, ValuesWithFallbacks) {
    auto stage = snippetStage(
        "def Camera \"C\" {\n  float focalLength = 35\n  token projection = \"orthographic\"\n"
        "  float2 clippingRange = (0.1, 100)\n}\n"
        "def Camera \"F\" {}\ndef Xform \"X\" {}\n");
    CameraValues values;
    EXPECT_TRUE(cameraValues(primOf(stage, "/C"), Time::earliest(), values));
    EXPECT_EQ(values.focalLength, 35.0f);
    EXPECT_EQ(str(values.projection), "orthographic");
    EXPECT_EQ(values.clippingRange[0], 0.1f);
    EXPECT_EQ(values.horizontalAperture, 20.955f);
    // values still holds /C's results, so these checks show every field is rewritten: projection
    // returns to perspective and focalLength to 50.
    EXPECT_TRUE(cameraValues(primOf(stage, "/F"), Time::earliest(), values));
    EXPECT_EQ(values.focalLength, 50.0f);
    EXPECT_EQ(values.verticalAperture, 15.2908f);
    EXPECT_EQ(values.fStop, 0.0f);
    EXPECT_EQ(str(values.projection), "perspective");
    EXPECT_FALSE(cameraValues(primOf(stage, "/X"), Time::earliest(), values));
}

}  // namespace
}  // namespace zr::usd::test
