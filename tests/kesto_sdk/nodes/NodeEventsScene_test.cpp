// Change notification and undo of value changes in a real scene, seen through the public handles
// as a host sees them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/attrs/AttrValue.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/scene/Scene.h"
#include "kesto_sdk/scene/UndoLog.h"

namespace {

namespace ks = zr::kesto_sdk;
using zr::String;
using zr::kesto_sdk::AttrType;
using Events = std::vector<std::string>;

// Copies the characters of a String into a std::string, so recorded events compare with plain
// literals.
std::string text(const String& s) { return s.buf(); }

// The value an input holds (not evaluated).
const ks::impl::AttrValue& stored(const ks::Input& input) {
    // A static_cast, so this holds only while every public input's impl() is a ks::impl::Input;
    // nothing is checked.
    return static_cast<ks::impl::Input*>(input.impl())->valueRef();
}

// Keeps the order of the list, so undoList() and redoList() compare newest first against literals.
Events texts(const zr::StringVector& v) {
    Events out;
    for (uint64_t i = 0; i < v.size(); ++i) out.push_back(text(v[i]));
    return out;
}

// Writes down what the scene tells its observers, in short lines.
class SceneLog : public ks::SceneObserver {
public:
    void onNodeAdded(ks::Node node) override { events.push_back("added " + text(node.name())); }
    void onNodeRemoved(ks::Node node) override { events.push_back("removed " + text(node.name())); }
    void onInputAdded(ks::Input input) override { events.push_back("input added " + text(input.path())); }
    void onInputChanged(ks::Input input) override {
        // The value text follows " = ", e.g. setting power to 2.5 records "changed key.power =
        // 2.5".
        events.push_back("changed " + text(input.path()) + " = " + text(input.desc()));
    }
    void onBeginEventGroup() override { events.push_back("begin event"); }
    void onEndEventGroup() override { events.push_back("end event"); }
    void onBeginUndoGroup() override { events.push_back("begin undo"); }
    void onEndUndoGroup() override { events.push_back("end undo"); }

    Events events;
};

// Writes down what one node tells its observers.
class NodeLog : public ks::NodeObserver {
public:
    // Keeps a reference, so the list must outlive the observer.
    explicit NodeLog(Events& events) : m_events(events) {}
    void onRemoved() override { m_events.push_back("node removed"); }
    void onInputChanged(ks::Input input) override { m_events.push_back("node changed " + text(input.path())); }

private:
    Events& m_events;
};

// Unsubscribes another observer of the same node from inside its call.
class Unsubscriber : public ks::NodeObserver {
public:
    Unsubscriber(ks::Node node, ks::NodeObserver* victim) : m_node(node), m_victim(victim) {}
    // Only removes the victim from the node; the victim object itself stays the caller's.
    void onInputChanged(ks::Input) override { m_node.unsubscribe(m_victim); }

private:
    ks::Node m_node;
    ks::NodeObserver* m_victim;
};

class NodeEventsSceneTest : public testing::Test {
protected:
    // The lamp type is defined before undo is enabled and the log subscribed, so the definition
    // adds no undo step and no logged event.
    NodeEventsSceneTest() {
        ks::Node def = scene.defineNode("lamp");
        def.createInput("power", AttrType::Real);
        def.createInput("target", AttrType::Node);
        def.createInput("mode", AttrType::String);
        scene.enableUndo();
        scene.subscribe(&log);
    }
    // Runs before the members are destroyed, so the scene is not left pointing at a log that is
    // about to go.
    ~NodeEventsSceneTest() override { scene.unsubscribe(&log); }

    // Assigning an empty handle releases the scene first; every count must then be back to what
    // the member initialisers read.
    void TearDown() override {
        scene = ks::Scene(nullptr);
        EXPECT_EQ(ks::impl::Scene::liveCount(), m_scenes);
        EXPECT_EQ(ks::impl::Node::liveCount(), m_nodes);
        EXPECT_EQ(ks::impl::Input::liveCount(), m_inputs);
        EXPECT_EQ(ks::impl::Action::instanceCount(), m_actions);
        EXPECT_EQ(ks::impl::UndoGroup::instanceCount(), m_groups);
    }

    // Declared before scene, so these counts are read before the scene, its lamp type or any undo
    // step exist.
    int64_t m_scenes = ks::impl::Scene::liveCount();
    int64_t m_nodes = ks::impl::Node::liveCount();
    int64_t m_inputs = ks::impl::Input::liveCount();
    int64_t m_actions = ks::impl::Action::instanceCount();
    int64_t m_groups = ks::impl::UndoGroup::instanceCount();
    ks::Scene scene;
    SceneLog log;
};

TEST_F(NodeEventsSceneTest, CreatingANodeIsOneEventGroupAroundOneUndoGroup) {
    ks::Node lamp = scene.createNode("lamp", "key");
    ASSERT_TRUE(lamp);
    EXPECT_EQ(log.events, (Events{"begin event", "begin undo", "added key", "end undo", "end event"}));
}

TEST_F(NodeEventsSceneTest, ValueChangesUndoAndRedoWithTheirTexts) {
    ks::Node lamp = scene.createNode("lamp", "key");
    ks::Input power = lamp.input("power");
    log.events.clear();

    ASSERT_TRUE(power.set(2.5));
    EXPECT_EQ(log.events, (Events{"begin undo", "changed key.power = 2.5", "end undo"}));
    ASSERT_TRUE(power.set(4.0));
    // Newest first, each text names the value its undo restores: undoing 4.0 gives 2.5, undoing
    // 2.5 gives 0, and the oldest step undoes the creation.
    EXPECT_EQ(texts(scene.undoList()), (Events{"Key : Power = 2.5", "Key : Power = 0", "Remove lamp 'key'"}));

    // One step back restores 2.5, and the undone write becomes the only redo entry.
    ASSERT_TRUE(scene.undo(1));
    EXPECT_EQ(stored(power).realValue(), 2.5);
    EXPECT_EQ(texts(scene.redoList()), (Events{"Key : Power = 4"}));
    ASSERT_TRUE(scene.undo(1));
    EXPECT_EQ(stored(power).realValue(), 0.0);
    // Two redo steps replay both writes in order, ending at 4 with nothing left to redo.
    ASSERT_TRUE(scene.redo(2));
    EXPECT_EQ(stored(power).realValue(), 4.0);
    EXPECT_EQ(texts(scene.redoList()), Events{});
}

TEST_F(NodeEventsSceneTest, TextsAndNodeReferencesUndoToWhatTheyHeld) {
    ks::Node key = scene.createNode("lamp", "key");
    ks::Node fill = scene.createNode("lamp", "fill");
    ASSERT_TRUE(key.input("mode").set("spot"));
    ASSERT_TRUE(key.input("target").set(fill));
    ASSERT_TRUE(key.input("mode").set(""));
    // Undoes the empty mode and the target write, so mode is "spot" again and target null; one
    // redo restores only the target.
    ASSERT_TRUE(scene.undo(2));
    EXPECT_EQ(std::string(stored(key.input("mode")).text()), "spot");
    EXPECT_EQ(stored(key.input("target")).node(), nullptr);
    ASSERT_TRUE(scene.redo(1));
    EXPECT_EQ(stored(key.input("target")).node(), fill.impl());
}

TEST_F(NodeEventsSceneTest, AnAdHocInputsFirstWriteUndoesToItsEmptyValue) {
    ks::Node key = scene.createNode("lamp", "key");
    // Asking for an unknown name makes an untyped input; its first write gives it the type of the
    // written value.
    ks::Input extra = key.input("extra");  // made ad hoc, untyped
    ASSERT_EQ(extra.type(), AttrType::Null);
    ASSERT_TRUE(extra.set(int64_t(7)));
    EXPECT_EQ(extra.type(), AttrType::Int);
    ASSERT_TRUE(scene.undo(1));
    EXPECT_EQ(stored(extra).intValue(), 0);
    ASSERT_TRUE(scene.redo(1));
    EXPECT_EQ(stored(extra).intValue(), 7);
}

// The killer is subscribed first, so on each write it removes the victim before the victim's turn,
// and the victim hears neither change.
TEST_F(NodeEventsSceneTest, AnObserverUnsubscribingAnotherDuringADispatchSkipsIt) {
    ks::Node key = scene.createNode("lamp", "key");
    Events heard;
    NodeLog victim(heard);
    Unsubscriber killer(key, &victim);
    key.subscribe(&killer);
    key.subscribe(&victim);
    ASSERT_TRUE(key.input("power").set(1.0));
    EXPECT_TRUE(heard.empty());
    ASSERT_TRUE(key.input("power").set(2.0));
    EXPECT_TRUE(heard.empty());
    // The killer is a local, so it is unsubscribed before the test body ends.
    key.unsubscribe(&killer);
}

TEST_F(NodeEventsSceneTest, RemovingANodeTellsItsObserversAndUndoBringsItBack) {
    ks::Node key = scene.createNode("lamp", "key");
    Events heard;
    NodeLog observer(heard);
    key.subscribe(&observer);
    ASSERT_TRUE(key.input("power").set(3.0));
    scene.removeNode("key");
    // The observer hears the earlier change, then the removal.
    EXPECT_EQ(heard, (Events{"node changed key.power", "node removed"}));
    ASSERT_TRUE(scene.undo(1));
    // The first undo brings back the very same node object, not a copy.
    EXPECT_EQ(scene.findNode("key").impl(), key.impl());
    // The second undo reaches the earlier power write and restores 0.
    ASSERT_TRUE(scene.undo(1));
    EXPECT_EQ(stored(key.input("power")).realValue(), 0.0);
    key.unsubscribe(&observer);
}

TEST_F(NodeEventsSceneTest, UndoAfterTheNodeIsReleasedTouchesNothing) {
    {
        ks::Node key = scene.createNode("lamp", "key");
        ASSERT_TRUE(key.input("power").set(3.0));
    }
    scene.clearNodes();
    // Whatever undo(0) returns, it must not bring back a node named "key" once the nodes are
    // cleared and the handle released.
    EXPECT_FALSE(scene.undo(0) && scene.findNode("key"));
}

TEST_F(NodeEventsSceneTest, WithEventsOffAValueChangeRecordsNothing) {
    ks::Node key = scene.createNode("lamp", "key");
    const uint64_t steps = scene.undoList().size();
    auto* node = ks::impl::Node::fromInterface(key.impl());
    // The flag is cleared first, so the later check shows that the silent write still marked the
    // node dirty.
    node->setDirty(false);
    log.events.clear();
    node->setEventsOff(true);
    ASSERT_TRUE(key.input("power").set(5.0));
    node->setEventsOff(false);
    EXPECT_TRUE(node->dirtyFlag());
    EXPECT_TRUE(log.events.empty());
    // An unchanged undo list size means the write recorded no undo step.
    EXPECT_EQ(scene.undoList().size(), steps);
}

}  // namespace
