// The USD import driver through the dispatcher: routes, failures and their diagnostics, the
// root's transform and name, the walk of the xform hierarchy, scene-wide snippets (and their
// refusal), merging, packages and texture paths.

#include <filesystem>

#include "tests/kesto_sdk/import/UsdTestSupport.h"

namespace zr::kesto_sdk::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kZUpMetres = "(\n    upAxis = \"Z\"\n    metersPerUnit = 1\n)\n";

using UsdImport = UsdImportTest;

TEST_F(UsdImport, DispatcherHandsUsdFilesToTheImporter) {
    const struct {
        const char* name;
        const char* content;
        int code;
        const char* error;  // expected error, or null
    } rows[] = {
        {"a.usda", "#usda 1.0\n", impl::kImportOk, nullptr},
        {"b.USD", "#usda 1.0\n", impl::kImportOk, nullptr},
        {"scene.ABC", "#usda 1.0\n", impl::kImportFailed, "USD: Alembic files are not supported by this build: "},
        {"broken.usdz", "not a zip", impl::kImportFailed, "Zero files were found in the USDZ."},
        {"bad.usda", "#usda 1.0\ndef Xform \"A\" {\n", impl::kImportFailed, "Failed to create stage for"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        log.clear();
        logNewLine();
        result = Node(nullptr);
        EXPECT_EQ(import(write(row.name, row.content)), row.code);
        if (row.error) {
            EXPECT_TRUE(logged(log, LogType::Error, row.error));
            EXPECT_FALSE(result);
        } else {
            ASSERT_TRUE(result);
            EXPECT_EQ(result.type(), "xform");
            EXPECT_EQ(result.displayName(), String(row.name));
        }
    }
}

// No Alembic reader exists here: an Alembic file reaches the USD importer by its extension and
// fails with that one message, whatever it holds.
TEST_F(UsdImport, AlembicFilesAreRefusedWithOneMessage) {
    const std::string path = write("cache.abc", std::string("Ogawa\0\0\0", 8));
    EXPECT_EQ(import(path), impl::kImportFailed);
    EXPECT_EQ(log.texts(LogType::Error),
              std::vector<std::string>{"USD: Alembic files are not supported by this build: " + path});
    EXPECT_FALSE(result);
    EXPECT_EQ(scene.nodeCount(), 0u);
}

TEST_F(UsdImport, PathsThatAreNoFilesFailFirst) {
    EXPECT_EQ(impl::importUsd(String(), scene, result, nullptr, false), 1);
    EXPECT_EQ(log.texts(LogType::Error), std::vector<std::string>{"USD: Path is empty."});
    log.clear();
    logNewLine();
    const std::string missing = dir() + "/missing.usda";
    EXPECT_EQ(import(missing), impl::kImportFailed);
    EXPECT_EQ(log.texts(LogType::Error), std::vector<std::string>{"USD: Path does not exist: " + missing});
    EXPECT_EQ(scene.nodeCount(), 0u);
}

TEST_F(UsdImport, FailedOpenLogsTheFailureThenTheCollectedDiagnostics) {
    const std::string path = stage("broken.usda", "def Xform \"A\" (\n    kind = \n");
    EXPECT_EQ(import(path), impl::kImportFailed);
    const std::vector<std::string> errors = log.texts(LogType::Error);
    ASSERT_GE(errors.size(), 2u);
    EXPECT_EQ(errors[0], "USD: Failed to create stage for " + lexicalPath(path) + ".");
    EXPECT_EQ(errors[1].rfind("USD:  1. ", 0), 0u) << errors[1];
    // The delegate is gone: later layer messages of the process reach nobody's list.
    EXPECT_EQ(scene.nodes(String("xform"), false).size(), 0u);
}

TEST_F(UsdImport, RootTransformFollowsUpAxisAndUnits) {
    const double c = 6.123233995736766e-17;
    const struct {
        const char* metadata;
        double m;
        bool yUp;
    } rows[] = {
        {"(\n    upAxis = \"Y\"\n    metersPerUnit = 0.01\n)\n", 0.01, true},
        {kZUpMetres, 1.0, false},
        {"(\n    upAxis = \"Z\"\n    metersPerUnit = 2.5\n)\n", 2.5, false},
        // Nothing authored: the stage's own fallbacks, Y up and centimetres.
        {"", 0.01, true},
    };
    int i = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.metadata);
        ASSERT_EQ(import(stage("axes" + std::to_string(i++) + ".usda", row.metadata)), impl::kImportOk);
        const math::Mat4 got = step(result, "xform").asMat4(false);
        math::Mat4 want = math::Mat4::identity();
        want[0][0] = row.m;
        if (row.yUp) {
            want[1][1] = row.m * c, want[1][2] = row.m;
            want[2][1] = -row.m, want[2][2] = row.m * c;
        } else {
            want[1][1] = want[2][2] = row.m;
        }
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[r][k], want[r][k], 1e-15) << r << "," << k;
    }
}

TEST_F(UsdImport, RootIsNamedAfterTheFileAndJoinsTheWorld) {
    ASSERT_EQ(import(stage("my stage.v2.usda", kZUpMetres)), impl::kImportOk);
    ASSERT_TRUE(result);
    EXPECT_EQ(result.name(), String("my stage.v2.usda").toSimpleCID("unnamed"));
    EXPECT_EQ(result.displayName(), "my stage.v2.usda");
    EXPECT_TRUE(isChild(scene.world(false), result));
    // A plain import leaves a renderable scene: a beauty pass, light and a camera.
    EXPECT_TRUE(scene.beautyPass());
    EXPECT_TRUE(scene.environment());
    EXPECT_TRUE(scene.camera());
}

TEST_F(UsdImport, XformHierarchyBecomesXformNodes) {
    const std::string body = std::string(kZUpMetres) + R"(
def Xform "World" {
    double3 xformOp:translate = (1, 2, 3)
    uniform token[] xformOpOrder = ["xformOp:translate"]
    def Scope "Looks" {
        def Xform "Inner" { }
    }
    def Sphere "Ball" { }
    def Xform "kesto_postprocess_data" {
        def Xform "Hidden" { }
    }
    def Xform "Off" ( active = false ) {
        def Xform "BelowOff" { }
    }
    class Xform "Abstract" { }
    over "OnlyOver" { }
    def Cone "Cone" { }
}
)";
    ASSERT_EQ(import(stage("tree.usda", body)), impl::kImportOk);
    const Node world = xformOf("/World");
    const Node inner = xformOf("/World/Looks/Inner");
    const Node ball = xformOf("/World/Ball");
    ASSERT_TRUE(world);
    ASSERT_TRUE(inner);
    ASSERT_TRUE(ball);
    EXPECT_EQ(world.displayName(), "World");
    // Each xform holds its prim's local transform.
    const math::Mat4 local = step(world, "xform").asMat4(false);
    EXPECT_EQ(local[3][0], 1.0);
    EXPECT_EQ(local[3][1], 2.0);
    EXPECT_EQ(local[3][2], 3.0);
    EXPECT_EQ(step(inner, "xform").asMat4(false)[3][0], 0.0);
    EXPECT_TRUE(isChild(result, world));
    // A scope makes no node: what is below it hangs from the nearest xform.
    EXPECT_FALSE(xformOf("/World/Looks"));
    EXPECT_TRUE(isChild(world, inner));
    EXPECT_TRUE(isChild(world, ball));
    for (const char* skipped : {"/World/kesto_postprocess_data", "/World/kesto_postprocess_data/Hidden", "/World/Off",
                                "/World/Off/BelowOff", "/World/Abstract", "/World/OnlyOver"})
        EXPECT_FALSE(xformOf(skipped)) << skipped;
    // Cones keep their xform and are reported.
    EXPECT_TRUE(xformOf("/World/Cone"));
    EXPECT_TRUE(logged(log, LogType::Warning, "USD: Cone primitive is not currently supported."));
}

struct ProgressLog : SceneProgress {
    std::vector<std::pair<std::string, double>> reports;
    void onProgress(String message, double fraction) override { reports.emplace_back(message.buf(), fraction); }
};

TEST_F(UsdImport, ProgressIsReportedPerPrimOnSmallStages) {
    ProgressLog progress;
    const std::string path = stage("steps.usda", std::string(kZUpMetres) + "def Xform \"A\" {\n def Xform \"B\" { }\n}\n");
    ASSERT_EQ(impl::importUsd(String(path.c_str()), scene, result, &progress, false), 0);
    std::vector<std::string> messages;
    for (const auto& [message, fraction] : progress.reports) messages.push_back(message);
    // The pseudo-root counts too: three prims of three.
    const std::vector<std::string> want{"USD: open model", "USD: Analyze model", "USD: flatten model", "USD: /",
                                        "USD: A", "USD: B"};
    EXPECT_EQ(messages, want);
    ASSERT_EQ(progress.reports.size(), want.size());
    EXPECT_DOUBLE_EQ(progress.reports.back().second, 1.0);

    // An instancer's prototypes count wherever they are (here below the instancer, reached
    // through its prototypes only); the instancer itself does not: the pseudo-root is one prim of
    // two, the prototype the second.
    ProgressLog instanced;
    const std::string other = stage("instanced.usda", std::string(kZUpMetres) + R"(
def PointInstancer "Scatter" {
    rel prototypes = </Scatter/Proto>
    def Xform "Proto" { }
}
)");
    ASSERT_EQ(impl::importUsd(String(other.c_str()), scene, result, &instanced, false), 0);
    ASSERT_GE(instanced.reports.size(), 2u);
    const auto& root = instanced.reports[instanced.reports.size() - 2];
    EXPECT_EQ(root.first, "USD: /");
    EXPECT_DOUBLE_EQ(root.second, 0.5);
    EXPECT_EQ(instanced.reports.back().first, "USD: Proto");
    EXPECT_DOUBLE_EQ(instanced.reports.back().second, 1.0);
}

// ---- Scene-wide snippets ----

// A stage with a pre- and a post-process snippet prim, each holding `pre` and `post` (USDA
// string bodies). The names are exact: a prim named in other letters is also walked, and its
// snippet read again as the snippet of an Xform prim.
std::string snippetStage(const std::string& pre, const std::string& post) {
    return std::string(kZUpMetres) + "def Xform \"kesto_preprocess_data\" {\n    custom string kesto_ksa = \"" + pre +
           "\"\n}\ndef Xform \"kesto_postprocess_data\" {\n    custom string my:Kesto_KSA_text = \"" + post + "\"\n}\n";
}

TEST_F(UsdImport, SnippetsRunBeforeAndAfterTheTranslation) {
    // Backslash-n stands for a line break; the placeholders name the scene's nodes.
    // A prim of another type with the name is no snippet prim.
    const std::string path =
        stage("snippets.usda", snippetStage(R"(sphere preBall;\\npreBall.radius = 2;)",
                                            R"(sphere postBall;\\nnnbeautyPass.resume = \"disabled\";)") +
                                   "def Scope \"Kesto_PreProcess_Data\" {\n    custom string kesto_ksa = \"sphere notRun;\"\n}\n"
                                   "def Xform \"KESTO_PREPROCESS_DATA\" {\n    custom string kesto_ksa = \"sphere upper;\"\n}\n");
    ASSERT_EQ(import(path), impl::kImportOk);
    const Node pre = scene.findNode("preBall");
    ASSERT_TRUE(pre);
    EXPECT_DOUBLE_EQ(member(pre, "radius").asReal(false), 2.0);
    EXPECT_TRUE(scene.findNode("postBall"));
    EXPECT_FALSE(scene.findNode("notRun"));
    // Collected whatever the case of its name.
    EXPECT_TRUE(scene.findNode("upper"));
    // The post-process snippet sees the beauty pass the import made.
    ASSERT_TRUE(scene.beautyPass());
    EXPECT_EQ(member(scene.beautyPass(), "resume").asString(false), "disabled");
    // Snippet prims make no nodes of their own.
    EXPECT_FALSE(xformOf("/kesto_postprocess_data"));
}

TEST_F(UsdImport, SnippetThatChangesGuardedNodesIsRefusedWhole) {
    Node global = scene.global(true);
    member(global, "usdzTempDir") = "RES";
    const std::string globalName = global.name().buf();
    const std::string settingsName = scene.settings(true).name().buf();
    const struct {
        std::string text;
        const char* what;
    } rows[] = {
        {"sphere sneaky;\\n" + globalName + ".usdzTempDir = \\\"/tmp/elsewhere\\\";", "the global node"},
        {"sphere sneaky;\\nnnstate.world = null;", "the state node"},
        {"sphere sneaky;\\nnnsettings.outputDir = \\\"/tmp/elsewhere\\\";", "output paths"},
        {"sphere sneaky;\\nbeautyPass other;\\nother.outputName = \\\"/tmp/elsewhere/x\\\";", "output paths"},
    };
    int i = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        log.clear();
        logNewLine();
        const std::string path = stage("guard" + std::to_string(i++) + ".usda", snippetStage(row.text, "sphere fine;"));
        ASSERT_EQ(import(path), impl::kImportOk);
        EXPECT_TRUE(logged(log, LogType::Error,
                           std::string("USD: Refused kesto_preprocess_data: a stage's snippet may not change ") + row.what +
                               "."));
        // Nothing of the refused snippet happened; the other snippet ran.
        EXPECT_FALSE(scene.findNode("sneaky"));
        EXPECT_FALSE(scene.findNode("other"));
        ASSERT_TRUE(scene.global(false));
        EXPECT_EQ(member(scene.global(false), "usdzTempDir").asString(false), "RES");
        EXPECT_EQ(member(scene.settings(true), "outputDir").asString(false), "");
        EXPECT_TRUE(scene.findNode("fine"));
        scene.removeNode(String("fine"));
    }
    (void)settingsName;
}

TEST_F(UsdImport, SnippetThatDoesNotParseIsLoggedAndSkipped) {
    const std::string path = stage("bad.usda", snippetStage("sphere ok1;\\nthis is not scene text", "sphere ok2;"));
    ASSERT_EQ(import(path), impl::kImportOk);
    EXPECT_TRUE(logged(log, LogType::Error, "USD: Failed to parse kesto_preprocess_data."));
    EXPECT_TRUE(scene.findNode("ok2"));
}

TEST_F(UsdImport, MergeLeavesTheScenesOwnNodesAlone) {
    Node world = scene.world(true);
    math::Mat4 placed = math::Mat4::identity();
    placed[3][0] = 5.0;
    step(world, "xform") = placed;
    const Node pass = scene.createNode("beautyPass", "myPass", "");
    member(scene.settings(true), "beautyPass") = pass;
    const uint64_t worldChildren = world.children(1).size();
    const std::string path = stage("merge.usda", snippetStage("sphere preBall;", "sphere postBall;"));
    ASSERT_EQ(import(path, true), impl::kImportOk);
    ASSERT_TRUE(result);
    EXPECT_EQ(step(world, "xform").asMat4(false)[3][0], 5.0);
    EXPECT_EQ(scene.beautyPass().impl(), pass.impl());
    EXPECT_EQ(world.children(1).size(), worldChildren);
    EXPECT_FALSE(scene.environment());
    EXPECT_FALSE(scene.camera());
    // The pre-process snippet went to the scratch scene, the post-process one did not run.
    EXPECT_FALSE(scene.findNode("preBall"));
    EXPECT_FALSE(scene.findNode("postBall"));
}

// ---- Packages ----

const std::string kPackagedLayer = std::string("#usda 1.0\n") + kZUpMetres + "def Xform \"Packed\" { }\n";

TEST_F(UsdImport, PackageWithOneLayerOpensTheUnpackedLayer) {
    const std::string archive = dir() + "/one.usdz";
    ASSERT_TRUE(writePackage(archive, {{"scene.usda", kPackagedLayer}, {"tex/wood.png", "png"}}));
    ASSERT_EQ(import(archive), impl::kImportOk);
    EXPECT_TRUE(logged(log, LogType::Info, "USD: Unzipped 2 files."));
    EXPECT_TRUE(logged(log, LogType::Info, "USD: Found USD file: "));
    EXPECT_TRUE(xformOf("/Packed"));
    // Unpacked into a private folder below the temporary folder, named after the archive.
    bool found = false;
    for (const auto& entry : fs::directory_iterator(dir()))
        if (entry.path().filename().string().rfind("kesto-usdz-", 0) == 0)
            found = fs::is_regular_file(entry.path() / "one.usdz" / "tex" / "wood.png");
    EXPECT_TRUE(found);
}

TEST_F(UsdImport, PackageWithTwoLayersOpensThePackageItself) {
    const std::string archive = dir() + "/two.usdz";
    ASSERT_TRUE(writePackage(archive, {{"root.usda", kPackagedLayer}, {"other.usda", "#usda 1.0\n"}}));
    ASSERT_EQ(import(archive), impl::kImportOk);
    EXPECT_FALSE(logged(log, LogType::Info, "USD: Found USD file: "));
    EXPECT_TRUE(xformOf("/Packed"));
}

TEST_F(UsdImport, PackageFailures) {
    const std::string noLayer = dir() + "/nolayer.usdz";
    ASSERT_TRUE(writePackage(noLayer, {{"readme.txt", "x"}}));
    EXPECT_EQ(import(noLayer), impl::kImportFailed);
    EXPECT_TRUE(logged(log, LogType::Error, "USD: Failed to find a candidate USD/USDC/USDA file in the USDZ."));
    EXPECT_FALSE(result);
}

TEST_F(UsdImport, PackageEntriesNeverLandOutsideTheirFolder) {
    const std::string archive = dir() + "/slip.usdz";
    ASSERT_TRUE(writePackage(archive, {{"scene.usda", kPackagedLayer}, {"../../evil.usda", "#usda 1.0\n"}}));
    member(scene.global(true), "usdzTempDir") = "RES";
    ASSERT_EQ(import(archive), impl::kImportOk);
    EXPECT_TRUE(fs::is_regular_file(dir() + "/res/slip.usdz/scene.usda"));
    EXPECT_FALSE(fs::exists(dir() + "/evil.usda"));
    EXPECT_FALSE(fs::exists(dir() + "/res/evil.usda"));
    EXPECT_TRUE(xformOf("/Packed"));
}

TEST_F(UsdImport, UsdzTempDirChoosesTheFolder) {
    const std::string archive = dir() + "/pkg.usdz";
    ASSERT_TRUE(writePackage(archive, {{"scene.usda", kPackagedLayer}}));
    fs::create_directories(dir() + "/chosen");
    const struct {
        std::string choice;
        std::string unpacked;  // empty: refused
    } rows[] = {
        {"res", dir() + "/res/pkg.usdz/scene.usda"},
        {" " + dir() + "/chosen ", dir() + "/chosen/pkg.usdz/scene.usda"},
        // A new folder below the temporary folder is made.
        {dir() + "/made/here", dir() + "/made/here/pkg.usdz/scene.usda"},
        // A new folder elsewhere, or one that climbs, is refused.
        {"../outside", ""},
        {"/proc/kesto-usdz-test", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.choice);
        log.clear();
        logNewLine();
        member(scene.global(true), "usdzTempDir") = String(row.choice.c_str());
        if (row.unpacked.empty()) {
            EXPECT_EQ(import(archive), impl::kImportFailed);
            EXPECT_TRUE(logged(log, LogType::Error, "USD: Invalid usdzTempDir: "));
        } else {
            EXPECT_EQ(import(archive), impl::kImportOk);
            EXPECT_TRUE(fs::is_regular_file(row.unpacked));
        }
    }
    EXPECT_FALSE(fs::exists(dir() + "/../outside"));
}

// ---- Texture paths ----

TEST_F(UsdImport, MissingTexturesAreFoundBesideTheStage) {
    write("textures/wood.png", "png");
    const std::string post = R"(fileTexture woodTex;\\nwoodTex.dir = \"/nowhere\";\\nwoodTex.file = \"wood\";)"
                             R"(\\nwoodTex.ext = \".png\";\\nfileTexture lostTex;\\nlostTex.file = \"lost\";)"
                             R"(\\nlostTex.ext = \".png\";)";
    ASSERT_EQ(import(stage("textured.usda", snippetStage("", post))), impl::kImportOk);
    const Node wood = scene.findNode("woodTex");
    ASSERT_TRUE(wood);
    EXPECT_EQ(std::string(wood.asPath().buf()), lexicalPath(dir() + "/textures/wood.png"));
    EXPECT_TRUE(logged(log, LogType::Info, "USD: Path for woodTex resolved: wood.png -> "));
    EXPECT_TRUE(logged(log, LogType::Error, "USD: Path for lostTex not found: "));
}

// ---- Real files ----

TEST_F(UsdImport, RealStagesImport) {
    USD_IMPORT_REQUIRE_FIXTURES();
    const std::string base = usdFixturesDir() + "/usd-wg-assets/test_assets/";
    // 5_face.usda: Y up, centimetres, a default prim.
    ASSERT_EQ(import(base + "schemaTests/usdGeom/meshes/5_face/5_face.usda"), impl::kImportOk);
    const math::Mat4 root = step(result, "xform").asMat4(false);
    EXPECT_DOUBLE_EQ(root[0][0], 0.01);
    EXPECT_DOUBLE_EQ(root[1][2], 0.01);
    EXPECT_DOUBLE_EQ(root[2][1], -0.01);
    // The cone of all_primitives.usda is reported; its siblings get their xform nodes.
    log.clear();
    ASSERT_EQ(import(base + "schemaTests/usdGeom/primitives/all_primitives.usda"), impl::kImportOk);
    EXPECT_TRUE(logged(log, LogType::Warning, "USD: Cone primitive is not currently supported."));
}

TEST_F(UsdImport, RealPackagesImport) {
    USD_IMPORT_REQUIRE_FIXTURES();
    const std::string archive = usdFixturesDir() + "/usd-wg-assets/test_assets/USDZ/AnimatedTriangle/AnimatedTriangle.usdz";
    const int code = import(archive);
    // Its layer is a binary crate file: until the layer reads those, the open fails cleanly.
    if (code != impl::kImportOk && logged(log, LogType::Error, "Binary crate layers are not supported yet"))
        GTEST_SKIP() << "AnimatedTriangle.usdz holds a binary crate layer, which the USD layer does not read yet";
    ASSERT_EQ(code, impl::kImportOk);
    EXPECT_TRUE(logged(log, LogType::Info, "USD: Found USD file: "));
    EXPECT_TRUE(xformOf("/AnimatedTriangle"));
}

TEST_F(UsdImport, RealRenderSettingsWithoutAPrimPathGiveTheDefaults) {
    USD_IMPORT_REQUIRE_FIXTURES();
    // The file has RenderSettings and RenderProduct prims but no renderSettingsPrimPath in its
    // layer data: the stage has no render settings.
    const std::string path = usdFixturesDir() +
                             "/openusd/pxr/usdImaging/bin/testusdview/testenv/testUsdviewRenderSettingsEdits/test.usda";
    usd::Diagnostics quiet;
    quiet.setQuiet(true);
    impl::UsdImporter reader(String(path.c_str()), scene, result, nullptr, false);
    reader.stage = usd::Stage::open(String(path.c_str()), quiet);
    ASSERT_TRUE(reader.stage);
    reader.readRenderSettings();
    EXPECT_EQ(texts(reader.materialBindingPurposes), (std::vector<std::string>{"full", "preview", ""}));
    EXPECT_TRUE(reader.renderCameraKeys.empty());
    EXPECT_FALSE(reader.renderSettings.valid());
    // The whole import reads it: Y up, centimetres, its cubes below the world scope.
    ASSERT_EQ(import(path), impl::kImportOk);
    EXPECT_TRUE(xformOf("/World/Cube1"));
    EXPECT_FALSE(xformOf("/World"));
}

}  // namespace
}  // namespace zr::kesto_sdk::test
