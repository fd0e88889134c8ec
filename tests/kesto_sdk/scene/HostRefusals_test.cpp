// Calls a host makes that cannot do what they ask: each answers failure, and where a caller
// could not otherwise tell why, the log says so. Nothing changes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kesto_sdk/api/kesto_sdk.h"
#include "tests/core/platform/LogCapture.h"
#include "tests/core/platform/ScratchDir.h"
#include "tests/kesto_sdk/BuiltInScene.h"

namespace {

namespace ks = zr::kesto_sdk;
using ks::AttrType;
using Lines = std::vector<std::string>;

class HostRefusals : public ks::test::BuiltInScene {};

// Parenting answers false for a node under itself and under a node without children.
TEST_F(HostRefusals, ParentingUnderItselfOrUnderAShapeAnswersFalse) {
    ks::Node ball = create("sphere", "ball");
    ks::Node group = create("xform", "group");
    EXPECT_EQ(ball.indexIn(ball), -6);
    EXPECT_FALSE(ball.parentTo(ball));
    EXPECT_EQ(group.indexIn(ball), -4);
    EXPECT_FALSE(group.parentTo(ball));
    EXPECT_FALSE(ball.hasInput("children"));
    EXPECT_TRUE(group.parentTo(scene.world(true)));
    EXPECT_EQ(group.indexIn(scene.world(false)), 0);
}

// A node out of its scene keeps its inputs for undo and handles, but a write to them would
// reach nothing: it fails and says so, while undo still brings the node back writable.
TEST_F(HostRefusals, WritesToANodeRemovedFromItsSceneFail) {
    for (bool undo : {false, true}) {
        if (undo) scene.enableUndo();
        ks::Node ball = create("sphere", "ball");
        ks::Input radius = ball["radius"];
        const double before = radius.asReal(false);
        ASSERT_TRUE(scene.removeNode(ball));
        zr::test::ProcessLogCapture log;
        EXPECT_FALSE(radius.setReal(before + 1.0)) << "undo " << undo;
        EXPECT_FALSE(ball["name"].setString("other")) << "undo " << undo;
        EXPECT_EQ(radius.asReal(false), before);
        EXPECT_EQ(log.texts(zr::LogType::Error),
                  (Lines{"Cannot set 'ball.radius': its node was removed from the scene.",
                         "Cannot set 'ball.name': its node was removed from the scene."}));
        if (undo) {
            ASSERT_TRUE(scene.undo(1));
            EXPECT_EQ(scene.findNode("ball"), ball);
            EXPECT_TRUE(radius.setReal(before + 1.0));
        }
    }
    scene.clearUndo();
}

// Nodes cleared from the scene are out of it as well.
TEST_F(HostRefusals, WritesToAClearedNodeFail) {
    ks::Node ball = create("sphere", "ball");
    scene.clearNodes();
    zr::test::ProcessLogCapture log;
    EXPECT_FALSE(ball["radius"].setReal(3.0));
    EXPECT_EQ(log.texts(zr::LogType::Error).size(), 1u);
}

TEST_F(HostRefusals, ReadingAndWritingFilesSayWhyTheyFail) {
    zr::test::ScratchDir dir;
    const std::string notes = dir.write("scene.txt");
    const std::string nowhere = dir / "missing/scene.ksx";
    zr::test::ProcessLogCapture log;
    EXPECT_FALSE(scene.read(notes.c_str(), false, nullptr));
    EXPECT_FALSE(scene.write(nowhere.c_str(), nullptr));
    const Lines errors = log.texts(zr::LogType::Error);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Cannot read unsupported file format: " + notes);
    EXPECT_EQ(errors[1], "failed to open file for writing: " + nowhere);
}

}  // namespace
