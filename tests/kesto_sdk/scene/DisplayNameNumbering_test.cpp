// Numbered display names of copies after the scene changed in every way that alters the display
// names the numbering looks at: writes with events on and off, removals and their undo, reads,
// conversions and renumbered copies. Each case clones a lamp shown as "Lamp" and compares the
// copy's display name with the number the nodes of its type leave free.

#include <gtest/gtest.h>

#include <string>

#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/scene/Scene.h"

namespace {

namespace ks = zr::kesto_sdk;
using zr::String;

class DisplayNameNumberingTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
        lamp = scene.createNode("pointLight", "light", "Lamp");
        ASSERT_TRUE(lamp);
    }
    void TearDown() override {
        lamp = ks::Node();
        last = ks::Node();
        scene = ks::Scene(nullptr);
        EXPECT_EQ(ks::impl::Scene::liveCount(), m_scenes);
        EXPECT_EQ(ks::impl::Node::liveCount(), m_nodes);
        EXPECT_EQ(ks::impl::Input::liveCount(), m_inputs);
    }
    // The display name of a new numbered copy of the lamp.
    std::string cloneShown() {
        last = scene.cloneNode(lamp, false, true);
        return last ? last.displayName().buf() : "<no copy>";
    }

private:
    int64_t m_scenes = ks::impl::Scene::liveCount();
    int64_t m_nodes = ks::impl::Node::liveCount();
    int64_t m_inputs = ks::impl::Input::liveCount();

protected:
    ks::Scene scene;
    ks::Node lamp;
    ks::Node last;  // the latest copy
};

TEST_F(DisplayNameNumberingTest, WritesWithEventsOnOrOffMoveTheNumbers) {
    EXPECT_EQ(cloneShown(), "Lamp0");  // the index is kept from here on
    ks::Node other = scene.createNode("pointLight", "other", "Lamp7");
    EXPECT_EQ(cloneShown(), "Lamp8");
    ASSERT_TRUE(other.setDisplayName("Lamp20"));
    EXPECT_EQ(cloneShown(), "Lamp21");
    scene.disableEvents();
    ASSERT_TRUE(other["name"].set("Lamp40"));
    scene.enableEvents();
    EXPECT_EQ(cloneShown(), "Lamp41");
    // Blanks around the text do not count; an emptied name shows the node's own name.
    ASSERT_TRUE(other["name"].set("  Lamp50 "));
    EXPECT_EQ(cloneShown(), "Lamp51");
    ASSERT_TRUE(other["name"].set(""));
    ASSERT_TRUE(last.setDisplayName("Lamp3"));
    EXPECT_EQ(cloneShown(), "Lamp42");
    // A node of another type shows what it likes.
    ASSERT_TRUE(scene.createNode("sphere", "ball", "Lamp99"));
    EXPECT_EQ(cloneShown(), "Lamp43");
}

TEST_F(DisplayNameNumberingTest, RemovalsUndoAndConversionFreeAndTakeNumbers) {
    scene.enableUndo();
    EXPECT_EQ(cloneShown(), "Lamp0");
    ks::Node high = scene.createNode("pointLight", "high", "Lamp9");
    EXPECT_EQ(cloneShown(), "Lamp10");
    ASSERT_TRUE(scene.removeNode(last));
    ASSERT_TRUE(scene.removeNode(high));
    EXPECT_EQ(cloneShown(), "Lamp1");
    ASSERT_TRUE(scene.undo(2));  // the clone, then the removal of "high"
    EXPECT_EQ(cloneShown(), "Lamp10");
    // Converted to another type, the node no longer counts for lamps.
    ks::Node spot = scene.findNode("high").convertTo("spotLight");
    ASSERT_TRUE(spot);
    ASSERT_TRUE(scene.removeNode(last));
    EXPECT_EQ(cloneShown(), "Lamp1");
}

TEST_F(DisplayNameNumberingTest, NodesReadOrClearedCountAsTheyStand) {
    EXPECT_EQ(cloneShown(), "Lamp0");
    ks::Scene other;
    ASSERT_TRUE(other.loadDefs("load-core-nodes-only"));
    ASSERT_TRUE(other.createNode("pointLight", "far", "Lamp30"));
    ASSERT_TRUE(scene.parse(other.serialize(false)));  // adds "far", shown as Lamp30
    EXPECT_EQ(cloneShown(), "Lamp31");
    scene.clearNodes(false, zr::StringVector());
    EXPECT_EQ(scene.nodeCount(), 0u);
    lamp = scene.createNode("pointLight", "light", "Lamp");
    EXPECT_EQ(cloneShown(), "Lamp0");
}

TEST_F(DisplayNameNumberingTest, OneBatchSeesTheTypeAsItStoodAtItsFirstQuestion) {
    ASSERT_TRUE(scene.createNode("pointLight", "second", "Lamp"));
    EXPECT_EQ(cloneShown(), "Lamp0");
    // Both copies in one list: numbered one after the other, not over each other.
    ks::NodeVector copies = scene.cloneNodes(zr::StringVector{"light", "second"}, false, true);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(std::string(copies[0].displayName().buf()), "Lamp1");
    EXPECT_EQ(std::string(copies[1].displayName().buf()), "Lamp2");
}

}  // namespace
