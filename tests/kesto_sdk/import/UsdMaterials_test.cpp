// Material prims: one node per material, shared by every binding through the cache; snippet
// materials (blends, merges, snippets without a material); the choice among several preview
// surfaces; bound materials inherited down the xform hierarchy; cycles and deep networks; and
// the real shading files beside the source tree.

#include <filesystem>

#include "tests/kesto_sdk/import/UsdMaterialTestSupport.h"

namespace zr::kesto_sdk::test {
namespace {

using UsdMaterials = UsdMaterialTest;

const char* const kBound = "(\n    prepend apiSchemas = [\"MaterialBindingAPI\"]\n)\n";

std::string boundXform(const std::string& name, const std::string& material, const std::string& inner = "",
                       const char* rel = "material:binding") {
    return "def Xform \"" + name + "\" " + kBound + "{\n    rel " + rel + " = <" + material + ">\n" + inner + "}\n";
}

TEST_F(UsdMaterials, OneNodePerMaterialWhateverTheBindings) {
    std::string body;
    for (int i = 0; i < 10; ++i) body += boundXform("X" + std::to_string(i), "/Looks/Red");
    body += "def Scope \"Looks\" {\n" + materialPrim("Red", "        color3f inputs:diffuseColor = (1, 0, 0)", "", "/Looks") + "}\n";
    importBody(body);
    EXPECT_EQ(count("uber"), 1u);
    const Node red = nodeOf("/Looks/Red/S");
    ASSERT_TRUE(red);
    EXPECT_EQ(red.displayName(), "Red");
    for (int i = 0; i < 10; ++i) EXPECT_EQ(held(xformOf("/X" + std::to_string(i)), "material").impl(), red.impl()) << i;
}

TEST_F(UsdMaterials, ReaderCachesWhatItTranslated) {
    const std::string path = stage("m.usda", materialPrim("M", "") + "def Material \"Bare\" { }\ndef Xform \"X\" { }\n");
    usd::Diagnostics quiet;
    quiet.setQuiet(true);
    impl::UsdImporter reader(String(path.c_str()), scene, result, nullptr, false);
    reader.stage = usd::Stage::open(String(path.c_str()), quiet);
    ASSERT_TRUE(reader.stage);
    reader.rootName = "r";
    const usd::Prim material = reader.stage->primAt(usd::Path::parse(String("/M")));

    bool made = false;
    const Node first = reader.readMaterial(material, &made);
    ASSERT_TRUE(first);
    EXPECT_TRUE(made);
    // Were the material translated again, a new node would replace the removed one.
    scene.removeNode(first);
    made = false;
    const Node again = reader.readMaterial(material, &made);
    EXPECT_TRUE(made);
    EXPECT_EQ(again.impl(), first.impl());
    EXPECT_EQ(count("uber"), 0u);

    // A material without a surface gives nothing and is not remembered; a prim that is no
    // material is no material.
    const usd::Prim bare = reader.stage->primAt(usd::Path::parse(String("/Bare")));
    EXPECT_FALSE(reader.readMaterial(bare, &made));
    EXPECT_TRUE(made);
    EXPECT_FALSE(reader.materialCache.contains(String("r/Bare")));
    EXPECT_TRUE(reader.materialCache.contains(String("r/M")));
    EXPECT_FALSE(reader.readMaterial(reader.stage->primAt(usd::Path::parse(String("/X"))), &made));
    EXPECT_FALSE(made);
    EXPECT_FALSE(reader.readMaterial(usd::Prim(), &made));
}

TEST_F(UsdMaterials, PreviewSurfaceChoice) {
    const std::string surface = "        uniform token info:id = \"UsdPreviewSurface\"\n";
    auto shader = [&](const std::string& name) { return "    def Shader \"" + name + "\" {\n" + surface + "    }\n"; };
    importBody("def Material \"A\" {\n" + shader("PBRShader") + shader("material_shader") +
               "    def NodeGraph \"G\" {\n" + shader("PBRShader") + "    }\n" + shader("Zeta") + "}\n" +
               "def Material \"B\" {\n" + shader("Other") + shader("material_shader") + shader("Last") + "}\n" +
               "def Material \"C\" {\n" + shader("Second") + shader("First") +
               "    def Shader \"Tex\" {\n        uniform token info:id = \"UsdUVTexture\"\n    }\n}\n");
    // The last "PBRShader" collected (depth first) wins over everything.
    EXPECT_TRUE(nodeOf("/A/G/PBRShader"));
    EXPECT_FALSE(nodeOf("/A/PBRShader"));
    EXPECT_FALSE(nodeOf("/A/material_shader"));
    // Then "material_shader"; else the first collected.
    EXPECT_TRUE(nodeOf("/B/material_shader"));
    EXPECT_FALSE(nodeOf("/B/Other"));
    EXPECT_TRUE(nodeOf("/C/Second"));
    EXPECT_FALSE(nodeOf("/C/First"));
    EXPECT_EQ(count("uber"), 3u);
}

TEST_F(UsdMaterials, SnippetMaterials) {
    importBody(
        boundXform("Blend", "/Mats/Blend") + boundXform("Pair", "/Mats/Pair") + boundXform("Tex", "/Mats/Tex") +
        "def Scope \"Mats\" {\n" + "def Material \"Blend\" {\n    custom string kesto_ksa = \"uber Under;\\nblendMaterial Mix;\\nquickMaterial "
        "After;\"\n}\n"
        "def Material \"Pair\" {\n    custom string kesto_ksa = \"quickMaterial FirstOne;\\nemitter SecondOne;\"\n}\n" +
        "def Material \"Tex\" {\n    custom string kesto_ksa = \"fileTexture OnlyTexture;\"\n" +
        "    def Shader \"S\" {\n        uniform token info:id = \"UsdPreviewSurface\"\n    }\n}\n}\n");
    const Node blend = held(xformOf("/Blend"), "material");
    ASSERT_TRUE(blend);
    EXPECT_EQ(blend.name(), "Mix");
    EXPECT_EQ(held(xformOf("/Pair"), "material").name(), "FirstOne");
    // A snippet without a material: a warning, then the preview surface.
    EXPECT_TRUE(logged(log, LogType::Warning, "USD: Failed to find material in KSA text: fileTexture OnlyTexture;"));
    const Node fromSurface = held(xformOf("/Tex"), "material");
    ASSERT_TRUE(fromSurface);
    EXPECT_EQ(fromSurface.impl(), nodeOf("/Mats/Tex/S").impl());
    EXPECT_EQ(fromSurface.type(), "uber");
}

TEST_F(UsdMaterials, MergedSnippetMaterialArrivesWithoutTheSnippetsOtherNodes) {
    importBody(boundXform("X", "/Snip") +
                   "def Material \"Snip\" {\n    custom string kesto_ksa = \"sphere Extra;\\nquickMaterial Merged;\"\n}\n",
               true);
    const Node material = held(xformOf("/X"), "material");
    ASSERT_TRUE(material);
    EXPECT_EQ(material.type(), "quickMaterial");
    EXPECT_EQ(material.scene().impl(), scene.impl());
    EXPECT_EQ(count("sphere"), 0u);
}

TEST_F(UsdMaterials, BoundMaterialsAreInheritedDownTheXforms) {
    importBody(boundXform("A", "/Looks/Red",
                          boundXform("B", "/Looks/Red", boundXform("C", "/Looks/Blue", "def Xform \"D\" { }\n"))) +
               boundXform("E", "/Looks/Red", "", "material:binding:preview") + boundXform("F", "/Looks/Bare") +
               boundXform("G", "/Looks/Missing") + "def Scope \"Looks\" {\n" + materialPrim("Red", "", "", "/Looks") +
               materialPrim("Blue", "", "", "/Looks") + "def Material \"Bare\" { }\n}\n");
    const Node red = nodeOf("/Looks/Red/S");
    const Node blue = nodeOf("/Looks/Blue/S");
    ASSERT_TRUE(red);
    ASSERT_TRUE(blue);
    EXPECT_EQ(held(xformOf("/A"), "material").impl(), red.impl());
    // The same material as the parent's is not set again; a different one is.
    EXPECT_FALSE(held(xformOf("/A/B"), "material"));
    EXPECT_EQ(held(xformOf("/A/B/C"), "material").impl(), blue.impl());
    EXPECT_FALSE(held(xformOf("/A/B/C/D"), "material"));
    // A preview binding counts when there is no full one.
    EXPECT_EQ(held(xformOf("/E"), "material").impl(), red.impl());
    // Materials that give no node, and bindings to nothing, set nothing.
    EXPECT_FALSE(held(xformOf("/F"), "material"));
    EXPECT_FALSE(held(xformOf("/G"), "material"));
    EXPECT_EQ(count("uber"), 2u);
}

TEST_F(UsdMaterials, CyclesEndWithAWarning) {
    importBody(boundXform("X", "/Loop") + materialPrim("Loop", R"(
        color3f inputs:diffuseColor.connect = </Loop/Other.outputs:surface>
        float inputs:roughness.connect = </Loop/S.outputs:surface>)",
                                                   R"(
    def Shader "Other" {
        uniform token info:id = "UsdPreviewSurface"
        color3f inputs:diffuseColor.connect = </Loop/S.outputs:surface>
    }
)"));
    EXPECT_TRUE(logged(log, LogType::Warning, "USD: Shader network cycle at /Loop/S"));
    const Node material = held(xformOf("/X"), "material");
    ASSERT_TRUE(material);
    EXPECT_EQ(material.impl(), nodeOf("/Loop/S").impl());
    EXPECT_EQ(feed(material, "base.metallicRoughness"), "");
}

// A connection to a node graph's input or output leads on to what that input or output is
// connected to; an interface input that leads nowhere gives its value. A surface inside the
// node graph is no cycle, and a loop of interface inputs ends.
TEST_F(UsdMaterials, NodeGraphPortsLeadToTheirShaders) {
    write("tint.png", "png");
    write("inner.png", "png");
    importBody(boundXform("X", "/M") + R"(def Material "M" {
    token outputs:surface.connect = </M/G/S.outputs:surface>
    def NodeGraph "G" {
        color3f inputs:tint.connect = </M/Tex.outputs:rgb>
        float outputs:rough.connect = </M/G/Inner.outputs:r>
        float inputs:a.connect = </M/G.inputs:b>
        float inputs:b.connect = </M/G.inputs:a>
        float inputs:plain = 0.25
        def Shader "S" {
            uniform token info:id = "UsdPreviewSurface"
            color3f inputs:diffuseColor.connect = </M/G.inputs:tint>
            float inputs:roughness.connect = </M/G.outputs:rough>
            float inputs:metallic.connect = </M/G.inputs:a>
            float inputs:clearcoat.connect = </M/G.inputs:plain>
            token outputs:surface
        }
)" + textureShader("Inner", "inner.png") +
               "    }\n" + textureShader("Tex", "tint.png") + "}\n");
    EXPECT_FALSE(logged(log, LogType::Warning, "cycle"));
    const Node surface = held(xformOf("/X"), "material");
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface.impl(), nodeOf("/M/G/S").impl());
    EXPECT_EQ(feed(surface, "base.color"), nameOf("/M/Tex") + ".outColor");
    EXPECT_EQ(feed(surface, "base.metallicRoughness"), nameOf("/M/G/Inner") + ".outR");
    EXPECT_EQ(feed(surface, "base.metallic"), "");
    EXPECT_EQ(count("fileTexture"), 2u);
}

TEST_F(UsdMaterials, DeepNetworksAreCut) {
    // A chain of 300 surfaces, each fed by the next.
    std::string extra;
    for (int i = 1; i <= 300; ++i) {
        extra += "    def Shader \"S" + std::to_string(i) + "\" {\n        uniform token info:id = \"UsdPreviewSurface\"\n";
        if (i < 300) extra += "        color3f inputs:diffuseColor.connect = </Deep/S" + std::to_string(i + 1) + ".outputs:surface>\n";
        extra += "    }\n";
    }
    importBody(boundXform("X", "/Deep") +
               materialPrim("Deep", "        color3f inputs:diffuseColor.connect = </Deep/S1.outputs:surface>", extra));
    EXPECT_TRUE(logged(log, LogType::Warning, "USD: Shader networks deeper than 256 shaders are not read"));
    EXPECT_TRUE(held(xformOf("/X"), "material"));
}

// ---- Real files ----

TEST_F(UsdMaterials, RealShadingFiles) {
    USD_IMPORT_REQUIRE_FIXTURES();
    const std::string base = usdFixturesDir() + "/openusd/pxr/";
    // shading.usda: a surface inside a node graph whose colour comes through the node graph's
    // input "nodeGraphIn1" from the PNG texture beside the graph; the other textures feed
    // nothing the surface reads. There is no cycle in it.
    ASSERT_EQ(import(base + "usd/bin/usdchecker/testenv/testUsdChecker/clean/shading.usda"), impl::kImportOk);
    EXPECT_FALSE(logged(log, LogType::Warning, "cycle"));
    const Node surface = nodeOf("/World/material/nodeGraph/PreviewShader");
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface.type(), "uber");
    EXPECT_EQ(surface.displayName(), "material");
    const Node png = nodeOf("/World/material/pngTex");
    ASSERT_TRUE(png);
    EXPECT_EQ(png.type(), "fileTexture");
    EXPECT_EQ(feed(surface, "base.color"), nameOf("/World/material/pngTex") + ".outColor");
    EXPECT_EQ(std::filesystem::path(png.asPath().buf()).filename(), "mat_png.png");
    EXPECT_EQ(count("uber"), 1u);
    EXPECT_EQ(count("fileTexture"), 1u);

    // mxLights.usda: the sphere bound to the preview material gets it; the one bound to a
    // MaterialX document that is not read gets none.
    result = Node(nullptr);
    ASSERT_EQ(import(base + "usdImaging/usdImagingGL/testenv/testUsdImagingGLMaterialXBasic/mxLights.usda"),
              impl::kImportOk);
    const Node white = nodeOf("/Materials/Usd_White/PreviewSurface");
    ASSERT_TRUE(white);
    EXPECT_EQ(white.displayName(), "Usd_White");
    EXPECT_EQ(at(white, "base.color").asRgba(false).g, 1.0);
    EXPECT_NEAR(real(white, "base.metallicRoughness"), 1.0, 1e-5);
    EXPECT_EQ(held(xformOf("/UsdSphere"), "material").impl(), white.impl());
    EXPECT_FALSE(held(xformOf("/MaterialXSphere"), "material"));
}

TEST_F(UsdMaterials, RealPackagesWithMaterials) {
    USD_IMPORT_REQUIRE_FIXTURES();
    const std::string base = usdFixturesDir() + "/usd-wg-assets/test_assets/USDZ/";
    // InterpolationTest.usdz: ten materials; the last reads its colour (and so its opacity)
    // from the image packed beside the layer.
    ASSERT_EQ(import(base + "InterpolationTest/InterpolationTest.usdz"), impl::kImportOk);
    EXPECT_EQ(count("uber"), 10u);
    const Node plain = nodeOf("/InterpolationTest/Materials/Material_003/surfaceShader");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain.displayName(), "Material_003");
    EXPECT_NEAR(at(plain, "base.color").asRgba(false).g, 0.8, 1e-6);
    EXPECT_EQ(feed(plain, "base.color"), "");
    const Node textured = nodeOf("/InterpolationTest/Materials/Material_009/surfaceShader");
    const Node image = nodeOf("/InterpolationTest/Materials/Material_009/diffuseColor_texture");
    ASSERT_TRUE(textured);
    ASSERT_TRUE(image);
    EXPECT_EQ(image.type(), "fileTexture");
    EXPECT_EQ(image.displayName(), "Material_009 (l.jpg)");
    const std::string file = image.asPath().buf();
    EXPECT_NE(file.find("/0/l.jpg"), std::string::npos) << file;
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
    const std::string imageName = image.name().buf();
    EXPECT_EQ(feed(textured, "base.color"), imageName + ".outColor");
    EXPECT_EQ(feed(textured, "opacity"), imageName + ".outAlpha");
    EXPECT_EQ(count("fileTexture"), 1u);

    // BoxAnimated.usdz: two coloured, fully rough materials.
    result = Node(nullptr);
    ASSERT_EQ(import(base + "BoxAnimated/BoxAnimated.usdz"), impl::kImportOk);
    const Node inner = nodeOf("/BoxAnimated/Materials/inner/surfaceShader");
    ASSERT_TRUE(inner);
    EXPECT_NEAR(at(inner, "base.color").asRgba(false).g, 0.415942, 1e-6);
    EXPECT_NEAR(real(inner, "base.metallicRoughness"), 100.0, 1e-5);
    EXPECT_TRUE(nodeOf("/BoxAnimated/Materials/outer/surfaceShader"));
}

}  // namespace
}  // namespace zr::kesto_sdk::test
