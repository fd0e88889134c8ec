// The files a scene refers to: resolving moved files beside the scene, the resource lists, and
// gathering the files into the scene's "res" folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kesto_sdk/api/kesto_sdk.h"
#include "tests/core/platform/LogCapture.h"
#include "tests/core/platform/ScratchDir.h"
#include "tests/kesto_sdk/BuiltInScene.h"

namespace {

namespace ks = zr::kesto_sdk;
using zr::String;
using zr::StringVector;
using zr::kesto_sdk::test::texts;

// A scene saved at <dir>/scenes/shot.ksx, with the state reaching what the world holds.
class SceneResourcesTest : public ks::test::BuiltInScene {
protected:
    void SetUp() override {
        BuiltInScene::SetUp();
        if (HasFatalFailure()) return;
        scene.setLocation(String(dir.write("scenes/shot.ksx").c_str()));
        world = scene.world(true);
    }
    void TearDown() override {
        world = ks::Node();
        BuiltInScene::TearDown();
    }

    // A file texture that names `path`, placed in the scene (referenced) or not.
    ks::Node texture(const char* name, const std::string& path, bool referenced = true) {
        ks::Node node = create("fileTexture", name);
        EXPECT_TRUE(node.setPath(String(path.c_str())));
        if (referenced) {
            // world -> group -> material <- texture
            ks::Node material = create("quickMaterial");
            EXPECT_TRUE(material["color"].connect(node.output("outColor")));
            ks::Node group = create("xform");
            EXPECT_TRUE(group["material"].setNode(material));
            EXPECT_TRUE(world["children"].appendElement().setNode(group));
        }
        return node;
    }

    zr::test::ScratchDir dir;
    ks::Node world;
};

TEST_F(SceneResourcesTest, MovedFilesAreFoundBesideTheScene) {
    const std::string inRes = dir.write("scenes/res/wood.png");
    ks::Node moved = texture("moved", "/old/place/wood.png");
    EXPECT_EQ(scene.resolveInputPath(moved), String(inRes.c_str()));
    EXPECT_EQ(moved.asPath(), "/old/place/wood.png");  // unchanged without update
    EXPECT_EQ(scene.resolveInputPath(moved, true), String(inRes.c_str()));
    EXPECT_EQ(moved.asPath(), String(inRes.c_str()));

    // A path that leaves its extension open (".*") takes the first of the type's extensions
    // that a file has.
    const std::string jpeg = dir.write("scenes/stone.jpg");
    ks::Node renamed = texture("renamed", "/old/place/stone.*");
    EXPECT_EQ(scene.resolveInputPath(renamed, true), String(jpeg.c_str()));
    EXPECT_EQ(renamed["ext"].asString(), ".jpg");

    ks::Node lost = texture("lost", "/old/place/none.png");
    EXPECT_EQ(scene.resolveInputPath(lost), "");
    EXPECT_EQ(scene.resolveInputPath(ks::Node()), "");
}

TEST_F(SceneResourcesTest, ResolvingEveryPathReportsTheMissingOnes) {
    EXPECT_TRUE(scene.resolveInputPaths());  // no path nodes
    dir.write("scenes/res/wood.png");
    texture("moved", "/old/place/wood.png");
    EXPECT_TRUE(scene.resolveInputPaths());
    texture("lost", "/old/place/none.png");
    zr::test::ProcessLogCapture log;
    EXPECT_FALSE(scene.resolveInputPaths());
    EXPECT_EQ(log.texts(zr::LogType::Error), std::vector<std::string>{"Path not found for lost: '/old/place/none.png'"});
}

TEST_F(SceneResourcesTest, ResourceListsHoldEachFileOnce) {
    const std::string wood = dir.write("maps/wood.png");
    texture("a", wood);
    texture("b", wood);  // the same file again
    texture("lost", "/old/place/none.png");
    texture("loose", dir.write("maps/loose.png"), false);  // the state does not reach it

    EXPECT_EQ(texts(scene.allResources()), (std::vector<std::string>{wood, dir.path() + "/maps/loose.png"}));
    EXPECT_EQ(texts(scene.referencedResources()), std::vector<std::string>{wood});
    EXPECT_EQ(texts(scene.referencedResources(true)), (std::vector<std::string>{wood, "/old/place/none.png"}));
    EXPECT_EQ(texts(scene.missingResources()), std::vector<std::string>{"/old/place/none.png"});
}

TEST_F(SceneResourcesTest, GatheringCopiesIntoTheResFolder) {
    const std::string wood = dir.write("maps/wood.png", "wood");
    const std::string inRes = dir.write("scenes/res/stone.png", "stone");
    texture("a", wood);
    texture("b", inRes);  // already in place
    zr::test::ProcessLogCapture log;
    EXPECT_TRUE(scene.gatherResources());
    EXPECT_EQ(zr::test::readFile(dir.path() + "/scenes/res/wood.png"), "wood");
    EXPECT_EQ(zr::test::readFile(inRes), "stone");
    const std::vector<std::string> infos = log.texts(zr::LogType::Info);
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos.front(), "Gathering 2 resources to: " + dir.path() + "/scenes/res");
    EXPECT_EQ(infos.back(), "Gather done.");
}

TEST(SceneResourcesAlone, NothingIsGatheredWithoutResourcesOrALocation) {
    ks::Scene scene;
    zr::test::ProcessLogCapture log;
    EXPECT_FALSE(scene.gatherResources());  // nowhere to put them
    EXPECT_EQ(log.texts(zr::LogType::Error), std::vector<std::string>{"Cannot gather resources: the scene has no location."});
    zr::test::ScratchDir dir;
    scene.setLocation(String(dir.write("shot.ksx").c_str()));
    EXPECT_TRUE(scene.gatherResources());
    EXPECT_EQ(log.texts(zr::LogType::Info).back(), "There are no referenced resources to gather.");
}

}  // namespace
