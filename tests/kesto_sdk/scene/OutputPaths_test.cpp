// Where renders write their images: output names and directories from the settings, the
// scene's location and the defaults, camera macros, and numbered paths for passes that would
// share a file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kesto_sdk/api/kesto_sdk.h"
#include "tests/kesto_sdk/BuiltInScene.h"
#include "tests/core/platform/LogCapture.h"
#include "tests/core/platform/ScopedEnv.h"
#include "tests/core/platform/ScratchDir.h"

namespace {

namespace ks = zr::kesto_sdk;
using zr::String;

// A scene with the built-in types, its settings node, and a user directory of its own (the
// standard output directory lies below it).
class OutputPathsTest : public ks::test::BuiltInScene {
protected:
    void SetUp() override {
        env.set("KESTO_USER_DIR", user.path());
        BuiltInScene::SetUp();
        if (HasFatalFailure()) return;
        settings = scene.settings(true);
        ASSERT_TRUE(settings);
    }
    void TearDown() override {
        settings = ks::Node();
        BuiltInScene::TearDown();
    }

    // A pass of `type` listed in the settings: as the beauty pass or appended to the extras.
    ks::Node pass(const char* type, const char* name, bool beauty = false) {
        ks::Node node = scene.createNode(type, name, "");
        if (beauty)
            EXPECT_TRUE(settings["beautyPass"].setNode(node));
        else
            EXPECT_TRUE(settings["extraPasses"].appendElement().setNode(node));
        return node;
    }

    String out(const std::string& file) const { return text(out_dir.path() + "/" + file); }
    static String text(const std::string& s) { return String(s.c_str()); }

    zr::test::ScratchDir user;
    zr::test::ScratchDir out_dir;
    zr::test::ScopedEnv env;
    ks::Node settings;
};

TEST_F(OutputPathsTest, LocationIsKeptAsGiven) {
    EXPECT_EQ(scene.location(), "");
    EXPECT_EQ(scene.setLocation("scenes/../car.ksx"), "");
    EXPECT_EQ(scene.setLocation("/tmp/other.ksx"), "scenes/../car.ksx");
    EXPECT_EQ(scene.location(), "/tmp/other.ksx");
}

TEST_F(OutputPathsTest, MacrosNameTheCamera) {
    EXPECT_EQ(scene.applyMacros("shot_$camera_v2"), "shot_$camera_v2");  // no camera yet
    ks::Node camera = scene.createNode("camera", "cam", "Main");
    ASSERT_TRUE(settings["camera"].setNode(camera));
    EXPECT_EQ(scene.applyMacros("shot_$camera_v2"), "shot_Main_v2");
    EXPECT_EQ(scene.applyMacros("$cam"), "Main");
    EXPECT_EQ(scene.applyMacros("$CAM"), "$CAM");  // case matters
    ASSERT_TRUE(settings["outputName"].setString("$camera"));
    EXPECT_EQ(scene.outputName(false), "$camera");
    EXPECT_EQ(scene.outputName(true), "Main");
    scene.setLocation(out("$cam/x.ksx"));
    EXPECT_EQ(scene.location(true), out("Main/x.ksx"));
}

TEST_F(OutputPathsTest, OutputNameFallsBackToTheLocationThenUntitled) {
    EXPECT_EQ(scene.outputName(), "untitled");
    scene.setLocation("/some/where/car.ksx");
    EXPECT_EQ(scene.outputName(), "car");
    ASSERT_TRUE(settings["outputName"].setString("truck"));
    EXPECT_EQ(scene.outputName(), "truck");
}

TEST_F(OutputPathsTest, OutputDirFallsBackToTheSceneFolderThenTheStandardOne) {
    const String missing = out("not/there");
    ASSERT_TRUE(settings["outputDir"].setString(missing));
    EXPECT_EQ(scene.outputDir(false), missing);  // as set, existing or not
    EXPECT_EQ(scene.outputDir(true), text(user.path() + "/output"));
    scene.setLocation(out("car.ksx"));
    EXPECT_EQ(scene.outputDir(true), text(out_dir.path()));
    ASSERT_TRUE(settings["outputDir"].setString(user.path().c_str()));
    EXPECT_EQ(scene.outputDir(true), text(user.path()));
}

TEST_F(OutputPathsTest, PassesNameTheirFilesAfterTheSceneAndTheirType) {
    scene.setLocation(out("car.ksx"));
    ks::Node beauty = pass("beautyPass", "beauty", true);
    ks::Node albedo = pass("albedoPass", "albedo");
    ks::Node extraBeauty = pass("beautyPass", "extraBeauty");
    EXPECT_EQ(scene.outputPath(beauty), out("car.png"));
    EXPECT_EQ(scene.outputPath(albedo), out("car_albedo.png"));
    EXPECT_EQ(scene.outputPath(extraBeauty), out("car_beauty.png"));  // not the scene's beauty pass

    // A pass's own inputs, then a linked path node, win over the scene's.
    ASSERT_TRUE(albedo["outputName"].setString("plain"));
    ASSERT_TRUE(albedo["outputExt"].setString(".exr"));
    EXPECT_EQ(scene.outputPath(albedo), out("plain.exr"));
    ks::Node target = scene.createNode("outputImagePath", "target", "");
    ASSERT_TRUE(target["dir"].setString("/renders"));
    ASSERT_TRUE(target["file"].setString("final"));
    ASSERT_TRUE(albedo["overridePath"].setNode(target));
    EXPECT_EQ(scene.outputPath(albedo), "/renders/final.exr");  // the pass's extension fills in
}

TEST_F(OutputPathsTest, PassesThatShareAFileAreNumbered) {
    ASSERT_TRUE(settings["outputDir"].setString(out_dir.path().c_str()));
    std::vector<ks::Node> passes;
    for (const char* name : {"a", "b", "c"}) {
        passes.push_back(pass("albedoPass", name));
        ASSERT_TRUE(passes.back()["outputName"].setString("out"));
    }
    EXPECT_EQ(scene.outputPath(passes[0]), out("out.png"));
    EXPECT_EQ(scene.outputPath(passes[1]), out("out1.png"));
    EXPECT_EQ(scene.outputPath(passes[2]), out("out2.png"));

    // A pass whose own file is out1.png keeps it; the numbered ones step around it.
    ks::Node own = pass("albedoPass", "own");
    ASSERT_TRUE(own["outputName"].setString("out1"));
    std::vector<std::string> paths;
    for (const ks::Node& p : {passes[0], passes[1], passes[2], own}) paths.emplace_back(scene.outputPath(p).buf());
    EXPECT_EQ(paths, (std::vector<std::string>{out("out.png").buf(), out("out2.png").buf(), out("out3.png").buf(),
                                              out("out1.png").buf()}));

    // A pass of another scene is not numbered against this scene's passes.
    ks::Scene other;
    ASSERT_TRUE(other.loadDefs("load-core-nodes-only"));
    ks::Node stranger = other.createNode("albedoPass", "stranger", "");
    ASSERT_TRUE(stranger["outputName"].setString("out"));
    ASSERT_TRUE(other.settings(true)["outputDir"].setString(out_dir.path().c_str()));
    EXPECT_EQ(scene.outputPath(stranger), out("out.png"));
    // A pass the scene does not list has no path.
    EXPECT_EQ(scene.outputPath(scene.createNode("albedoPass", "unlisted", "")), "");
}

TEST_F(OutputPathsTest, RefusalsAreReported) {
    zr::test::ProcessLogCapture log;
    ks::Node sphere = scene.createNode("sphere", "ball", "");
    EXPECT_EQ(scene.outputPath(sphere), "");
    EXPECT_EQ(scene.outputPath(ks::Node()), "");
    ks::Node albedo = pass("albedoPass", "albedo");
    ASSERT_TRUE(albedo["overridePath"].setNode(sphere));
    ASSERT_TRUE(settings["outputDir"].setString(out_dir.path().c_str()));
    EXPECT_EQ(scene.outputPath(albedo), out("untitled_albedo.png"));
    EXPECT_EQ(log.texts(zr::LogType::Error), (std::vector<std::string>{"Cannot compute output path for sphere node 'ball'.",
                                                "Cannot compute output path for  node ''.",
                                                "Found node of type 'sphere' at albedo:overridePath, expected outputImagePath."}));
}

}  // namespace
