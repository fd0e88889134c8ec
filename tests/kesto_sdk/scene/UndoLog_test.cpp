#include "kesto_sdk/scene/UndoLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/scene/SceneFixture.h"

namespace zr::kesto_sdk::fakes {
namespace {

using Lines = std::vector<std::string>;

// A recording scene holding the sphere "ball", shown as "Ball", whose input "radius" is 1;
// nothing recorded yet.
class Undo : public SceneFixture {
protected:
    void SetUp() override {
        scene = newScene();
        scene->enableUndo();
        ball = scene->createNode("sphere", "ball", "Ball");
        radius = addInput(ball, "radius", real(1));
        scene->clearUndo();
    }
    void TearDown() override {
        scene = SceneRef();
        SceneFixture::TearDown();
    }

    double radiusNow() const { return radius->m_value.realValue(); }

    SceneRef scene;
    INode* ball = nullptr;
    FakeInput* radius = nullptr;
};

TEST_F(Undo, NothingIsRecordedWhileRecordingIsOff) {
    SceneRef quiet = newScene();
    INode* node = quiet->createNode("sphere", "ball", "");
    addInput(node, "radius", real(1))->write(real(2));
    quiet->removeNode(node);
    EXPECT_FALSE(quiet->canUndo());
    EXPECT_TRUE(quiet->undoList().size() == 0);
    EXPECT_FALSE(quiet->undo(1));
}

// ---- Node actions ----

TEST_F(Undo, NodeCreationUndoesAndRedoesTheSameNode) {
    EventLog log;
    scene->subscribe(&log);
    INode* ground = scene->createNode("mesh", "ground", "Ground");
    log.take();
    EXPECT_EQ(texts(scene->undoList()), Lines{"Remove mesh 'Ground'"});

    EXPECT_TRUE(scene->undo(1));
    EXPECT_EQ(scene->findNode("ground"), nullptr);
    EXPECT_EQ(texts(scene->redoList()), Lines{"Restore mesh 'Ground'"});
    EXPECT_FALSE(scene->canUndo());
    // The replay runs in one event group; the removal's own undo bracket tells only its end,
    // as a pop that opened nothing always does.
    EXPECT_EQ(log.take(), (Lines{"begin event", "removed ground", "end undo", "end event"}));

    EXPECT_TRUE(scene->redo(1));
    EXPECT_EQ(scene->findNode("ground"), ground);
    EXPECT_EQ(ground->name(), "ground");
    EXPECT_EQ(texts(scene->undoList()), Lines{"Remove mesh 'Ground'"});
    EXPECT_EQ(log.take(), (Lines{"begin event", "added ground", "end event"}));
    scene->unsubscribeAll();
}

TEST_F(Undo, NodeRemovalUndoesAndRedoesTheSameNode) {
    ASSERT_TRUE(scene->removeNode(ball));
    EXPECT_EQ(texts(scene->undoList()), Lines{"Restore sphere 'Ball'"});
    EXPECT_TRUE(scene->undo(1));
    EXPECT_EQ(scene->findNode("ball"), ball);
    EXPECT_EQ(texts(scene->redoList()), Lines{"Remove sphere 'Ball'"});
    EXPECT_TRUE(scene->redo(0));
    EXPECT_EQ(scene->findNode("ball"), nullptr);
    EXPECT_TRUE(scene->undo(0));
    // The node that came back is the one whose input we hold: its changes are recorded.
    radius->write(real(7));
    EXPECT_EQ(texts(scene->undoList()), Lines{"Ball : radius = 1"});
}

// Two nodes that held one name in turn: each undo step brings back its own node.
TEST_F(Undo, NodesThatSharedANameComeBackAsThemselves) {
    INode* first = scene->createNode("mesh", "a", "");
    scene->removeNode(first);
    INode* second = scene->createNode("mesh", "a", "");
    ASSERT_EQ(second->name(), "a");
    scene->removeNode(second);
    const INode* expected[] = {second, nullptr, first, nullptr};
    for (const INode* node : expected) {
        ASSERT_TRUE(scene->undo(1));
        EXPECT_EQ(scene->findNode("a"), node);
    }
    for (const INode* node : {first, static_cast<INode*>(nullptr), second, static_cast<INode*>(nullptr)}) {
        ASSERT_TRUE(scene->redo(1));
        EXPECT_EQ(scene->findNode("a"), node);
    }
}

// A kept node whose name another node took while recording was off stays kept: the node that
// holds the name now is not displaced.
TEST_F(Undo, RestoringNeverDisplacesANodeOfTheSameName) {
    INode* old = scene->createNode("mesh", "a", "");
    scene->removeNode(old);
    scene->disableUndo();
    INode* now = scene->createNode("mesh", "a", "");
    scene->enableUndo();
    EXPECT_TRUE(scene->undo(1));
    EXPECT_EQ(scene->findNode("a"), now);
    EXPECT_EQ(texts(scene->nodeNames(String())), (Lines{"ball", "a"}));
}

// Recording switched off: replaying still strips the markers and keeps removed nodes, so undo
// and redo of a creation both work.
TEST_F(Undo, ReplayWorksAfterRecordingStopped) {
    INode* ground = scene->createNode("mesh", "ground", "");
    scene->disableUndo();
    EXPECT_TRUE(scene->undo(1));
    EXPECT_EQ(scene->findNode("ground"), nullptr);
    EXPECT_TRUE(scene->redo(1));
    EXPECT_EQ(scene->findNode("ground"), ground);
}

// ---- Value actions and groups ----

// The labels of each change are those it was recorded with: a merged change renamed in
// between redoes under the later name and undoes under the first.
TEST_F(Undo, AMergedChangeKeepsTheLabelsOfEachEnd) {
    scene->pushUndoGroup();
    radius->write(real(2));
    ball->setDisplayName("Sphere");
    radius->m_label = "size";
    radius->write(real(3));
    ball->setDisplayName("Orb");  // after the last change: changes no text
    radius->m_label = "";
    scene->popUndoGroup("", "");
    EXPECT_EQ(texts(scene->undoList()), Lines{"Ball : radius = 1"});
    EXPECT_TRUE(scene->undo(1));
    EXPECT_EQ(texts(scene->redoList()), Lines{"Sphere : size = 3"});
    EXPECT_TRUE(scene->redo(1));
    EXPECT_EQ(radiusNow(), 3.0);
}

TEST_F(Undo, RepeatedSetsInOneGroupMergeIntoOneAction) {
    const int64_t actions = impl::Action::instanceCount();
    scene->pushUndoGroup();
    for (double v : {2.0, 3.0, 4.0}) radius->write(real(v));
    scene->popUndoGroup("", "");
    EXPECT_EQ(impl::Action::instanceCount(), actions + 1);
    EXPECT_EQ(texts(scene->undoList()), Lines{"Ball : radius = 1"});
    EXPECT_TRUE(scene->undo(1));
    EXPECT_EQ(radiusNow(), 1.0);
    EXPECT_EQ(texts(scene->redoList()), Lines{"Ball : radius = 4"});
    EXPECT_TRUE(scene->redo(1));
    EXPECT_EQ(radiusNow(), 4.0);
}

// A value change and a connection change of one input in one group are two actions: undo
// reverts both.
TEST_F(Undo, AConnectionAfterAValueChangeIsKept) {
    INode* lamp = scene->createNode("light", "lamp", "Lamp");
    FakeOutput* out = addOutput(lamp, "out");
    scene->clearUndo();
    scene->pushUndoGroup();
    radius->write(real(2));
    radius->connect(out);
    scene->popUndoGroup("", "");
    EXPECT_EQ(texts(scene->undoList()), Lines{"Disconnect Ball : radius"});
    EXPECT_TRUE(scene->undo(1));
    EXPECT_FALSE(radius->connected());
    EXPECT_EQ(radiusNow(), 1.0);
    EXPECT_EQ(texts(scene->redoList()), Lines{"Ball : radius -> Lamp : out"});
    EXPECT_TRUE(scene->redo(1));
    EXPECT_EQ(radius->output(), out);
    EXPECT_EQ(radiusNow(), 2.0);
}

TEST_F(Undo, GroupTexts) {
    struct Row {
        const char* name;
        void (*change)(impl::Scene&, FakeInput&);
        Lines undoList;
        Lines redoListAfterUndo;
    };
    const Row rows[] = {
        {"a change outside any group is its own group",
         [](impl::Scene&, FakeInput& r) { r.write(real(2)); },
         {"Ball : radius = 1"},
         {"Ball : radius = 2"}},
        {"a group popped with texts takes them",
         [](impl::Scene& s, FakeInput& r) {
             s.pushUndoGroup();
             r.write(real(2));
             s.popUndoGroup("Grow", "Shrink");
         },
         {"Shrink"},
         {"Grow"}},
        {"a group without changes leaves no trace",
         [](impl::Scene& s, FakeInput&) {
             s.pushUndoGroup();
             s.popUndoGroup("Grow", "Shrink");
         },
         {},
         {}},
        {"the open group lists without a text",
         [](impl::Scene& s, FakeInput&) { s.pushUndoGroup(); },
         {"(no description)"},
         {}},
        {"through the public scope",
         [](impl::Scene& s, FakeInput& r) {
             Scene::UndoScope scope(Scene(static_cast<interfaces::IScene*>(&s)), "Redo grow", "Undo grow");
             r.write(real(2));
             r.write(real(3));
         },
         {"Undo grow"},
         {"Redo grow"}},
    };
    for (const Row& row : rows) {
        SetUp();
        row.change(*scene.impl(), *radius);
        EXPECT_EQ(texts(scene->undoList()), row.undoList) << row.name;
        if (scene->inUndoGroup()) {
            scene->popUndoGroup("", "");
        } else {
            scene->undo(1);
            EXPECT_EQ(texts(scene->redoList()), row.redoListAfterUndo) << row.name;
        }
    }
}

TEST_F(Undo, EnumerationItemsAndArrayElementsNameTheirChanges) {
    struct Item : fakes::StubEnumItem {
        String text;
        String label(String) const override { return text; }
    };
    struct Info : fakes::StubAttrInfo {
        using fakes::StubAttrInfo::findEnumItem;
        fakes::Owned<Item> slow, fast;
        bool isEnum() const override { return true; }
        interfaces::IEnumItem* findEnumItem(String value) const override {
            return value == "0" ? slow.get() : value == "1" ? fast.get() : nullptr;
        }
    } info;
    info.slow->text = "Slow";
    info.fast->text = "";  // an item without a label keeps the value's text

    FakeInput* mode = addInput(ball, "mode", AttrValue(int64_t(0)));
    mode->m_info = &info;
    mode->write(AttrValue(int64_t(1)));
    mode->write(AttrValue(int64_t(2)));
    FakeInput* tint = addInput(ball, "tint", AttrValue(math::Rgba{1, 0, 0, 1}));
    tint->m_info = &info;  // colours are never named by items
    tint->write(AttrValue(math::Rgba{0, 0, 0, 1}));
    FakeInput* points = addInput(ball, "points", AttrValue(AttrType::Array));
    points->m_label = "Points";
    addInput(ball, "[2]", real(0), points)->write(real(5));

    EXPECT_EQ(texts(scene->undoList()),
              (Lines{"Ball : Points[2] = 0", "Ball : tint = 255,0,0", "Ball : mode = 1", "Ball : mode = Slow"}));
    scene->undo(0);
    EXPECT_EQ(texts(scene->redoList()),
              (Lines{"Ball : mode = 1", "Ball : mode = 2", "Ball : tint = 0,0,0", "Ball : Points[2] = 5"}));
}

TEST_F(Undo, PreviewMembersAndBuffersAreNotRecorded) {
    FakeInput* preview = addInput(ball, "preview", AttrValue(AttrType::Object));
    FakeInput* size = addInput(ball, "size", real(1), preview);
    FakeInput* data = addInput(ball, "data", AttrValue(AttrType::Buffer));
    scene->pushUndoGroup();
    size->write(real(2));
    scene->notifyInputChanged(data, AttrValue(AttrType::Buffer));
    scene->popUndoGroup("", "");
    EXPECT_FALSE(scene->canUndo());
}

// ---- Replaying ----

TEST_F(Undo, CountsOfUndoAndRedo) {
    EventLog log;
    scene->subscribe(&log);
    EXPECT_FALSE(scene->undo(1));
    EXPECT_FALSE(scene->redo(0));
    EXPECT_TRUE(log.take().empty());  // nothing to replay: no event group either

    for (double v : {2.0, 3.0, 4.0}) radius->write(real(v));
    EXPECT_TRUE(scene->undo(2));
    EXPECT_EQ(radiusNow(), 2.0);
    EXPECT_TRUE(scene->undo(5));
    EXPECT_EQ(radiusNow(), 1.0);
    EXPECT_TRUE(scene->redo(0));
    EXPECT_EQ(radiusNow(), 4.0);
    log.take();
    EXPECT_TRUE(scene->undo(0));
    EXPECT_EQ(log.take(), (Lines{"begin event", "changed ball.radius = 3", "changed ball.radius = 2",
                                 "changed ball.radius = 1", "end event"}));
    EXPECT_EQ(scene->redoList().size(), 3u);
    radius->write(real(9));  // a new change ends what could be redone
    EXPECT_FALSE(scene->canRedo());
    scene->unsubscribeAll();
}

TEST_F(Undo, TheLimitHoldsWhileRecording) {
    scene->setUndoLimit(2);
    for (double v : {2.0, 3.0, 4.0, 5.0, 6.0}) radius->write(real(v));
    EXPECT_EQ(texts(scene->undoList()), (Lines{"Ball : radius = 5", "Ball : radius = 4"}));

    scene->setUndoLimit(-1);
    for (double v : {7.0, 8.0}) radius->write(real(v));
    EXPECT_EQ(scene->undoList().size(), 4u);
    scene->setUndoLimit(3);
    EXPECT_EQ(texts(scene->undoList()), (Lines{"Ball : radius = 7", "Ball : radius = 6", "Ball : radius = 5"}));

    scene->setUndoLimit(0);
    EXPECT_FALSE(scene->canUndo());
    radius->write(real(1));
    EXPECT_FALSE(scene->canUndo());  // 0 also stops recording
    EXPECT_EQ(scene->undoLimit(), 0);
}

// Undo, redo, a limit of 0 and clearing while a group is open close that group first; the
// bracket's later changes form a group of their own, named by the bracket's pop.
TEST_F(Undo, AnOpenGroupIsClosedBeforeTheLogChangesUnderIt) {
    struct Row {
        const char* name;
        void (*act)(impl::Scene&);
        double valueAfter;
        Lines undoListAtTheEnd;
        double valueAfterALastUndo;
    };
    const Row rows[] = {
        {"undo", [](impl::Scene& s) { EXPECT_TRUE(s.undo(1)); }, 1.0, {"Unset five"}, 1.0},
        {"redo with nothing to redo", [](impl::Scene& s) { EXPECT_FALSE(s.redo(1)); }, 2.0,
         {"Unset five", "Ball : radius = 1"}, 2.0},
        {"clear", [](impl::Scene& s) { s.clearUndo(); }, 2.0, {"Unset five"}, 2.0},
        {"limit 0", [](impl::Scene& s) { s.setUndoLimit(0); }, 2.0, {}, 5.0},
        // A limit above 0 keeps the open group: the bracket stays one step.
        {"limit 1", [](impl::Scene& s) { s.setUndoLimit(1); }, 2.0, {"Unset five"}, 1.0},
    };
    for (const Row& row : rows) {
        SetUp();
        scene->pushUndoGroup();
        radius->write(real(2));
        row.act(*scene.impl());
        EXPECT_EQ(radiusNow(), row.valueAfter) << row.name;
        EXPECT_TRUE(scene->inUndoGroup()) << row.name;
        radius->write(real(5));
        scene->popUndoGroup("Set five", "Unset five");
        EXPECT_FALSE(scene->inUndoGroup()) << row.name;
        EXPECT_EQ(texts(scene->undoList()), row.undoListAtTheEnd) << row.name;
        scene->undo(1);
        EXPECT_EQ(radiusNow(), row.valueAfterALastUndo) << row.name;
    }
}

// An observer of a replay that starts another replay is refused; one that clears the log does
// not pull the replayed group from under it.
TEST_F(Undo, ObserversOfAReplayCannotBreakIt) {
    struct Meddler : SceneObserver {
        impl::Scene* scene = nullptr;
        bool clear = false;
        int refused = 0;
        void onInputChanged(Input) override {
            if (!scene->undo(1)) ++refused;
            if (clear) scene->clearUndo();
        }
    } meddler;
    meddler.scene = scene.impl();
    for (double v : {2.0, 3.0}) radius->write(real(v));
    scene->subscribe(&meddler);
    EXPECT_TRUE(scene->undo(1));
    EXPECT_EQ(meddler.refused, 1);
    EXPECT_EQ(radiusNow(), 2.0);
    meddler.clear = true;
    EXPECT_TRUE(scene->undo(1));
    EXPECT_EQ(radiusNow(), 1.0);
    EXPECT_FALSE(scene->canUndo());
    EXPECT_FALSE(scene->canRedo());
    scene->unsubscribeAll();
}

// An unbalanced pop takes the depth below 0: no group is closed, changes are groups of their
// own until a push brings the depth back.
TEST_F(Undo, AnUnbalancedPopLeavesChangesUngrouped) {
    scene->popUndoGroup("x", "y");
    EXPECT_FALSE(scene->inUndoGroup());
    scene->pushUndoGroup();  // back to 0: opens nothing
    radius->write(real(2));
    radius->write(real(3));
    scene->popUndoGroup("", "");
    EXPECT_EQ(scene->undoList().size(), 2u);
}

// ---- Nodes that are gone ----

TEST_F(Undo, UndoAfterClearingNodesFindsNothing) {
    scene->createNode("mesh", "ground", "");
    radius->write(real(2));
    scene->removeNode(ball);
    EXPECT_EQ(scene->clearNodes(false, StringVector()), 1u);
    EXPECT_FALSE(scene->canUndo());
    EXPECT_FALSE(scene->undo(0));
    EXPECT_EQ(fakes.liveNow(), 2);  // the two definitions
}

// A node released while recording was off: the log's actions keep it alive, and replaying them
// leaves it alone.
TEST_F(Undo, UndoNeverTouchesAReleasedNode) {
    radius->write(real(2));
    INode* lamp = scene->createNode("light", "lamp", "");
    FakeInput* power = addInput(lamp, "power", real(1));
    power->write(real(5));
    scene->disableUndo();
    scene->removeNode(ball);
    scene->removeNode(lamp);
    EXPECT_EQ(fake(ball)->m_scene, nullptr);
    scene->enableUndo();
    EXPECT_TRUE(scene->undo(0));
    EXPECT_EQ(radiusNow(), 2.0);
    EXPECT_EQ(power->m_value.realValue(), 5.0);
    EXPECT_EQ(scene->nodeCount(), 0u);
    EXPECT_TRUE(scene->redo(0));
    EXPECT_EQ(scene->nodeCount(), 0u);
    const int64_t alive = fakes.liveNow();
    scene->clearUndo();
    EXPECT_EQ(fakes.liveNow(), alive - 2);  // ball and lamp go with the actions that held them
}

// The log goes with its scene, releasing the nodes its actions held.
TEST_F(Undo, TheLogGoesWithItsScene) {
    radius->write(real(2));
    scene->removeNode(ball);
    scene->undo(1);
    scene->createNode("mesh", "", "");
    RefersTo<INode> held(ball);
    scene = SceneRef();
    EXPECT_EQ(fake(ball)->m_scene, nullptr);
    EXPECT_EQ(fake(ball)->refs(), 1);
}

}  // namespace
}  // namespace zr::kesto_sdk::fakes
