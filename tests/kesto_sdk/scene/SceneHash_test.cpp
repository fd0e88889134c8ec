// The scene hash (what the rendered image depends on) and the scene's dirty state, on scenes
// with the built-in node types.

#include <gtest/gtest.h>

#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/nodes/Node.h"
#include "tests/kesto_sdk/BuiltInScene.h"

namespace {

namespace ks = zr::kesto_sdk;
using zr::String;
using zr::StringVector;

// A scene with a camera and a sphere under the world transform with a material; every node is
// gone at the end of each test.
class SceneHashTest : public ks::test::BuiltInScene {
protected:
    void SetUp() override {
        BuiltInScene::SetUp();
        if (HasFatalFailure()) return;
        ks::Node world = scene.world(true);
        ks::Node settings = scene.settings(true);
        camera = create("camera", "camera");
        ball = create("sphere", "ball");
        paint = create("quickMaterial", "paint");
        ASSERT_TRUE(settings["camera"].setNode(camera));
        ASSERT_TRUE(world["children"].appendElement().setNode(ball));
        ASSERT_TRUE(world["material"].setNode(paint));
    }
    void TearDown() override {
        camera = ball = paint = ks::Node();
        BuiltInScene::TearDown();
    }

    ks::Node camera, ball, paint;
};

TEST(SceneHashEmpty, ASceneWithoutStateOrSettingsHashesToZero) {
    ks::Scene scene;
    EXPECT_EQ(scene.hash(), 0u);
    scene.loadDefs("load-core-nodes-only");
    scene.createNode("sphere", "stray", "");  // reached from no state
    EXPECT_EQ(scene.hash(), 0u);
    EXPECT_FALSE(scene.isDirty());  // no state, so nothing it depends on changed
}

TEST_F(SceneHashTest, RenderedChangesChangeTheHashAndRenderOnlyOnesDoNot) {
    const uint64_t start = scene.hash();
    EXPECT_NE(start, 0u);
    EXPECT_EQ(scene.hash(), start);

    // Render-only: an input named in the list, an input of the (render-only) settings node.
    ASSERT_TRUE(camera.hasInput("ev"));
    ASSERT_TRUE(camera["ev"].setReal(3.0));
    ASSERT_TRUE(scene.settings(false)["threads"].setInt(-3));
    EXPECT_EQ(scene.hash(), start);

    // Rendered: the shape, its material, the camera the settings name.
    ASSERT_TRUE(ball["radius"].setReal(2.5));
    const uint64_t bigger = scene.hash();
    EXPECT_NE(bigger, start);
    ASSERT_TRUE(paint["color"].setRgba(zr::math::Rgba{0.1, 0.2, 0.3, 1.0}));
    const uint64_t painted = scene.hash();
    EXPECT_NE(painted, bigger);
    ks::Node other = scene.createNode("camera", "other", "");
    ASSERT_TRUE(other["zoom"].setReal(other["zoom"].asReal() + 1.0));
    ASSERT_TRUE(scene.settings(false)["camera"].setNode(other));
    EXPECT_NE(scene.hash(), painted);
}

TEST_F(SceneHashTest, IgnoredNamesLeaveTheCallersListAlone) {
    StringVector ignore{"radius"};
    const uint64_t withoutRadius = scene.hash(ignore);
    EXPECT_EQ(ignore.size(), 1u);  // the render-only names went into a copy
    EXPECT_NE(withoutRadius, scene.hash());
    ASSERT_TRUE(ball["radius"].setReal(7.0));
    EXPECT_EQ(scene.hash(ignore), withoutRadius);
    EXPECT_EQ(scene.hash(StringVector{"RADIUS"}), withoutRadius);  // names match ignoring case
}

TEST_F(SceneHashTest, ChangesWithEventsOffStillDropTheCachedHash) {
    const uint64_t start = scene.hash();
    {
        ks::Scene::DisableEvents quiet(scene);
        ASSERT_TRUE(ball["radius"].setReal(9.0));
    }
    EXPECT_NE(scene.hash(), start);
}

TEST_F(SceneHashTest, DirtyStateFollowsTheNodesTheStateReaches) {
    EXPECT_TRUE(scene.isDirty());  // new nodes are dirty
    for (ks::Node node : scene.stateDependencies()) node.setDirty(false);
    ks::Node stray = scene.createNode("sphere", "stray", "");  // dirty, but unreferenced
    EXPECT_FALSE(scene.isDirty());
    EXPECT_FALSE(scene.isDirty());  // cached until the next change

    ASSERT_TRUE(paint["color"].setRgba(zr::math::Rgba{1.0, 0.0, 0.0, 1.0}));
    EXPECT_TRUE(scene.isDirty());
    EXPECT_TRUE(paint.dirty());
}

}  // namespace

namespace {

// Clearing the nodes is a change like any other: a render must not resume on what is left.
TEST_F(SceneHashTest, ClearingTheNodesDropsTheCachedHashAndMakesTheSceneDirty) {
    ASSERT_NE(scene.hash(), 0u);
    scene.isDirty();  // the dirty state and the hash are now cached
    camera = ball = paint = ks::Node();
    scene.clearNodes();
    EXPECT_EQ(scene.hash(), 0u);
    EXPECT_TRUE(scene.isDirty());
}

}  // namespace
