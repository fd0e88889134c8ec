// The composition files among the real USD files (read where they lie): each composes to what
// reading it by hand shows. Skipped, with a message, when the files are not beside the tree.

#include "ComposeSupport.h"

namespace zr::usd::test {
namespace {

// quiet is declared before stage, so its diagnostics exist when the constructor opens the stage
// with them. Warnings from opening and composing end up in quiet.sink.
struct Opened {
    QuietDiagnostics quiet;
    std::shared_ptr<Stage> stage;
    explicit Opened(const std::string& relative) {
        std::string file = fixturesDir() + "/" + relative;
        // relative is joined to fixturesDir(); a file that fails to open leaves stage null, which
        // each test asserts against.
        stage = Stage::open(String(file.c_str()), quiet.diagnostics);
    }
    // Substring match over all warnings, so tests quote only the distinctive part of a message.
    bool warned(const std::string& part) const {
        for (const std::string& w : quiet.sink.warnings)
            if (w.find(part) != std::string::npos) return true;
        return false;
    }
};

// Returns the first displayColor entry, or (-1, -1, -1) when the attribute can't be read or is
// empty. No fixture colour equals that value, so a missing colour fails the comparison instead of
// indexing an empty array.
Float3 color0(const std::shared_ptr<Stage>& stage, const char* path) {
    Array<Float3> colors;
    if (!at(stage, path).attr("primvars:displayColor").get(colors) || colors.empty()) return Float3{-1, -1, -1};
    return colors[0];
}

TEST(UsdComposeFixtures, ReferencesToAPrimInAnotherFile) {
    // Skips the test with a message when the fixture files are not beside the tree.
    USD_REQUIRE_FIXTURES();
    Opened o("usd-wg-assets/test_assets/foundation/stage_composition/references_prim/reference_prim_in_other_file.usda");
    ASSERT_NE(o.stage, nullptr);
    // Prims with broken references still exist, in authored order, next to the working one.
    EXPECT_EQ(namesOf(at(o.stage, "/World").children()),
              (std::vector<std::string>{"Cube_with_reference", "Cube_invalid_reference", "Cube_invalid_file_reference"}));
    EXPECT_EQ(str(at(o.stage, "/World/Cube_with_reference").typeName()), "Cube");
    // A reference to a missing prim leaves the prim untyped. The prim whose file is missing still
    // keeps its own translate of (3, 0, 0).
    EXPECT_EQ(str(at(o.stage, "/World/Cube_invalid_reference").typeName()), "");
    Double3 translate;
    ASSERT_TRUE(at(o.stage, "/World/Cube_invalid_file_reference").attr("xformOp:translate").get(translate));
    EXPECT_EQ(translate, (Double3{3, 0, 0}));
    EXPECT_TRUE(o.warned("Unresolved reference prim path </World/Cube_does_not_exist>"));
    EXPECT_TRUE(o.warned("Could not resolve @file_does_not_exist.usda@"));
    // Both broken references only warn; neither may raise an error.
    EXPECT_TRUE(o.quiet.sink.errors.empty());
}

TEST(UsdComposeFixtures, PayloadInTheSameFolder) {
    USD_REQUIRE_FIXTURES();
    Opened o("usd-wg-assets/test_assets/foundation/stage_composition/payload/payload_same_folder.usda");
    ASSERT_NE(o.stage, nullptr);
    Prim world = o.stage->defaultPrim();
    EXPECT_EQ(str(world.typeName()), "Scope");
    // The payload is loaded on open, so the Cube it brings is a child of the default prim.
    EXPECT_TRUE(world.loaded());
    EXPECT_EQ(namesOf(world.children()), (std::vector<std::string>{"Cube"}));
    EXPECT_EQ(str(at(o.stage, "/World/Cube").typeName()), "Cube");
    EXPECT_TRUE(o.quiet.sink.warnings.empty());
}

TEST(UsdComposeFixtures, InheritsAndSpecializesThroughAnInternalReference) {
    USD_REQUIRE_FIXTURES();
    Opened o("usd-wg-assets/test_assets/foundation/stage_composition/inherit_and_specialize.usda");
    ASSERT_NE(o.stage, nullptr);
    const Float3 red{0.8f, 0, 0}, yellow{0.8f, 0.8f, 0}, green{0, 0.8f, 0};
    EXPECT_EQ(color0(o.stage, "/World/cubeScene/source"), red);
    EXPECT_EQ(color0(o.stage, "/World/cubeScene/inherits"), yellow);
    EXPECT_EQ(color0(o.stage, "/World/cubeScene/specializes"), yellow);
    // In the referenced copy the local override of "source" is green: the inheriting cube
    // takes it (a class opinion is stronger than the reference), the specializing one keeps
    // its own colour (specializes are weaker than everything).
    EXPECT_EQ(color0(o.stage, "/World/cubeSceneReferenced/source"), green);
    EXPECT_EQ(color0(o.stage, "/World/cubeSceneReferenced/inherits"), green);
    EXPECT_EQ(color0(o.stage, "/World/cubeSceneReferenced/specializes"), yellow);
    // The referenced copy keeps the children in the order of the referenced prim.
    EXPECT_EQ(namesOf(at(o.stage, "/World/cubeSceneReferenced").children()),
              (std::vector<std::string>{"source", "specializes", "inherits"}));
    Double3 translate;
    ASSERT_TRUE(at(o.stage, "/World/cubeSceneReferenced").attr("xformOp:translate").get(translate));
    EXPECT_EQ(translate, (Double3{0, 3, 0}));
    ASSERT_TRUE(at(o.stage, "/World/cubeSceneReferenced/inherits").attr("xformOp:translate").get(translate));
    // The inheriting cube's own translate survives the reference as (6, 0, 0).
    EXPECT_EQ(translate, (Double3{6, 0, 0}));
    EXPECT_TRUE(o.quiet.sink.warnings.empty());
}

TEST(UsdComposeFixtures, VariantSelectionAgainstALocalOpinion) {
    USD_REQUIRE_FIXTURES();
    Opened o("usd-wg-assets/docs/CompositionPuzzles/VariantSetAndLocal1/puzzle_1.usda");
    ASSERT_NE(o.stage, nullptr);
    double radius = 0;
    ASSERT_TRUE(at(o.stage, "/World/Sphere").attr("radius").get(radius));
    EXPECT_EQ(radius, 1.0);  // local is stronger than the selected variant "small" (2)
    EXPECT_EQ(str(at(o.stage, "/World/Sphere").typeName()), "Sphere");
}

TEST(UsdComposeFixtures, NestedInstancesThroughAPayload) {
    USD_REQUIRE_FIXTURES();
    Opened o("openusd/pxr/usd/usd/testenv/testUsdInstancing/nested_2/root.usda");
    ASSERT_NE(o.stage, nullptr);
    std::vector<std::string> prototypes;
    // Prototype paths are collected in the order the stage returns them; the assertion expects
    // that order to be by number.
    for (const Prim& p : o.stage->prototypes()) prototypes.push_back(str(p.path().text()));
    // A_1..A_3 (reference to /Asset, then its payload) share one prototype; /Asset (payload
    // only) has another; the instance B inside both gets a third.
    ASSERT_EQ(prototypes, (std::vector<std::string>{"/__Prototype_1", "/__Prototype_2", "/__Prototype_3"}));
    for (const char* a : {"/A_1", "/A_2", "/A_3"}) EXPECT_EQ(str(at(o.stage, a).prototype().path().text()), "/__Prototype_1");
    EXPECT_EQ(str(at(o.stage, "/Asset").prototype().path().text()), "/__Prototype_2");
    // The nested instance B resolves to the same third prototype from inside both outer
    // prototypes.
    EXPECT_EQ(str(at(o.stage, "/__Prototype_1/B").prototype().path().text()), "/__Prototype_3");
    EXPECT_EQ(str(at(o.stage, "/__Prototype_2/B").prototype().path().text()), "/__Prototype_3");
    EXPECT_EQ(namesOf(at(o.stage, "/__Prototype_3").children()), (std::vector<std::string>{"Child"}));
    // An instance exposes no children itself; they are found under its prototype.
    EXPECT_TRUE(at(o.stage, "/A_1").children().empty());
}

TEST(UsdComposeFixtures, SublayersAndReferencesOfTheCommonAxis) {
    USD_REQUIRE_FIXTURES();
    Opened up("usd-wg-assets/test_assets/foundation/stage_configuration/upAxis/upAxis_Y.usda");
    ASSERT_NE(up.stage, nullptr);
    EXPECT_EQ(namesOf(at(up.stage, "/World").children()), (std::vector<std::string>{"X", "Y", "Z"}));
    Double3 translate;
    ASSERT_TRUE(at(up.stage, "/World/X").attr("xformOp:translate").get(translate));
    EXPECT_EQ(translate, (Double3{1.1, 0, 0}));

    Opened complex("usd-wg-assets/test_assets/schemaTests/usdGeom/transforms/complex_transform.usda");
    ASSERT_NE(complex.stage, nullptr);
    Prim axis = at(complex.stage, "/World/axis");
    // A prim with only an over in this layer still counts as defined, because the referenced layer
    // defines it.
    EXPECT_TRUE(axis.defined());  // over here, def in the referenced layer
    EXPECT_EQ(str(axis.typeName()), "Xform");
    EXPECT_EQ(namesOf(axis.children()), (std::vector<std::string>{"X", "Y", "Z"}));
    ASSERT_TRUE(at(complex.stage, "/World/axis/Z").attr("xformOp:translate").get(translate));
    EXPECT_EQ(translate, (Double3{0, 0, 1.1}));
    EXPECT_TRUE(up.quiet.sink.warnings.empty());
    EXPECT_TRUE(complex.quiet.sink.warnings.empty());
}

TEST(UsdComposeFixtures, UnknownFormatsAndMissingPayloadsWarn) {
    USD_REQUIRE_FIXTURES();
    Opened mx("openusd/pxr/usdImaging/usdImagingGL/testenv/testUsdImagingGLMaterialXBasic/mxLights.usda");
    ASSERT_NE(mx.stage, nullptr);
    // An unsupported file format warns, yet the prim that uses it stays valid and its neighbours
    // compose.
    EXPECT_TRUE(mx.warned("Unsupported file format of @./mtlxFiles/standard_surface_default.mtlx@"));
    EXPECT_TRUE(at(mx.stage, "/Materials/MaterialX").valid());
    EXPECT_EQ(str(at(mx.stage, "/Materials/Usd_White").typeName()), "Material");

    Opened payloads("openusd/pxr/usd/usd/testenv/testUsdCratePayloadConversionFromVersion07.testenv/singlePayload.usda");
    ASSERT_NE(payloads.stage, nullptr);
    EXPECT_TRUE(payloads.warned("Could not resolve @Payload.usda@"));
    EXPECT_TRUE(payloads.warned("Could not resolve @Payload2.usda@"));
    // Both payload files are missing, yet all four prims remain, in authored order.
    EXPECT_EQ(namesOf(payloads.stage->pseudoRoot().children()),
              (std::vector<std::string>{"PayloadRef1", "PayloadRef2", "PayloadRefNone", "PayloadNoOpinion"}));
}

TEST(UsdComposeFixtures, PointInstancerPrototypesWithInternalReferences) {
    USD_REQUIRE_FIXTURES();
    Opened o("openusd/pxr/usdImaging/usdImagingGL/testenv/testUsdImagingGLPointInstancer/pi_pi_which_rot.usda");
    ASSERT_NE(o.stage, nullptr);
    EXPECT_TRUE(o.quiet.sink.warnings.empty());
    // Every internal reference to </Cube> (an Xform holding a point instancer) brings its
    // type and children, the instancer's prototype targets mapped below the referencing prim.
    size_t cubes = 0;
    // A depth-first walk with an explicit stack over allChildren. The visiting order does not
    // matter, because the walk only counts and checks each match.
    std::vector<Prim> todo{o.stage->pseudoRoot()};
    while (!todo.empty()) {
        Prim p = todo.back();
        todo.pop_back();
        // The top-level /Cube is the source of the references, not a copy, so it is skipped.
        if (str(p.name()) == "Cube" && p.parent() != o.stage->pseudoRoot()) {
            EXPECT_EQ(str(p.typeName()), "Xform") << str(p.path().text());
            std::vector<Path> targets;
            // The && stops before allChildren()[0] unless there is exactly one child.
            EXPECT_TRUE(p.allChildren().size() == 1 && p.allChildren()[0].rel("prototypes").targets(targets));
            std::string base = str(p.path().text()) + "/Instancer/Protos/";
            // The instancer's targets are remapped below the referencing prim's own path.
            EXPECT_EQ(textsOf(targets), (std::vector<std::string>{base + "Proto1", base + "Proto2"}));
            ++cubes;
        }
        for (const Prim& c : p.allChildren()) todo.push_back(c);
    }
    // The fixture holds five referencing copies of /Cube.
    EXPECT_EQ(cubes, 5u);
}

}  // namespace
}  // namespace zr::usd::test
