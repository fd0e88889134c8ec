#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "TestText.h"
#include "kesto_sdk/api/Observers.h"
#include "kesto_sdk/nodes/NodeFixtures.h"

namespace zr::kesto_sdk::test {
namespace {

// A stand-in scene whose public face records undo groups into the same event list as the
// notifications: "push" and "pop". Undo records unless `undoOn` is cleared.
class UndoScene : public FakeScene {
public:
    // Hands nodes the recording face in place of the plain stub, so their calls to the scene reach
    // the event list.
    interfaces::IScene* sceneInterface() override { return &m_face; }

    bool undoOn = true;
    // The number of open undo groups; a test may set it directly to act as if a group were already
    // open.
    int depth = 0;

private:
    struct Face final : public interfaces::IScene {
        explicit Face(UndoScene& s) : scene(s) {}
        void incRef() override {}
        void decRef() override {}
        // One template serves every op of IScene.def, chosen by return type: bool ops answer by
        // name, void ops track push and pop, and any other type gets a value-initialised result.
        template <class R>
        R answer(const std::string& name) const {
            if constexpr (std::is_same_v<R, bool>) {
                if (name == "undoEnabled") return scene.undoOn;
                if (name == "inUndoGroup") return scene.depth > 0;
                return false;
            } else if constexpr (std::is_void_v<R>) {
                // Only the 0-to-1 push and the 1-to-0 pop are recorded, so push, push, pop, pop
                // yields just "push" then "pop".
                if (name == "pushUndoGroup" && scene.depth++ == 0) scene.events.push_back("push");
                if (name == "popUndoGroup" && --scene.depth == 0) scene.events.push_back("pop");
            } else {
                return R{};
            }
        }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
// Each op of IScene.def becomes an override that passes its own name as a string to answer; the
// parameters go unused, hence the silenced warning.
#define ZR_OP(Kind, HandleResult, InterfaceResult, name, HandleParams, InterfaceParams, CallArgs, Neutral) \
    InterfaceResult name InterfaceParams override { return answer<InterfaceResult>(#name); }
#include "kesto_sdk/api/ops/IScene.def"
#undef ZR_OP
#pragma GCC diagnostic pop
        UndoScene& scene;
    };
    // Built from *this, so the face reads and writes this scene's fields and event list.
    Face m_face{*this};
};

}  // namespace
}  // namespace zr::kesto_sdk::test

namespace {

using zr::String;
using zr::kesto_sdk::AttrType;
using zr::kesto_sdk::NodeObserver;
using zr::kesto_sdk::impl::Input;
using zr::kesto_sdk::impl::Node;
using zr::kesto_sdk::impl::NodeProcs;
using zr::kesto_sdk::interfaces::IInput;
using zr::kesto_sdk::test::defineMat;
using zr::kesto_sdk::test::FakeScene;
using zr::kesto_sdk::test::in;
using zr::kesto_sdk::test::LiveCounts;
using zr::kesto_sdk::test::out;
using zr::kesto_sdk::test::UndoScene;
using zr::test::ProcessLogCapture;

using Events = std::vector<std::string>;

// Records its calls into a shared list, as "<name> <what> <path>".
class Recorder : public NodeObserver {
public:
    Recorder(const char* name, Events& events) : m_name(name), m_events(events) {}
    void onRemoved() override { m_events.push_back(m_name + " removed"); }
    void onConverted(zr::kesto_sdk::Node replacement) override {
        m_events.push_back(m_name + " converted " + replacement.name().buf());
    }
    void onInputChanged(zr::kesto_sdk::Input input) override {
        m_events.push_back(m_name + " changed " + input.path().buf());
    }
    void onInputConnected(zr::kesto_sdk::Input input) override {
        m_events.push_back(m_name + " connected " + input.path().buf());
    }

private:
    std::string m_name;
    Events& m_events;
};

class NodeEventsTest : public ::testing::Test {
protected:
    // The list is cleared after setup, so each test sees only the events it causes.
    NodeEventsTest() {
        mat = defineMat(scene);
        node = scene.create(mat, "m");
        x = node->findInputNamed(String("x"));
        scene.events.clear();
    }

    LiveCounts live;  // first: checked after everything below has gone
    UndoScene scene;
    Node* mat = nullptr;
    Node* node = nullptr;
    Input* x = nullptr;
};

TEST_F(NodeEventsTest, AChangeTellsObserversThenTheSceneInsideOneImplicitUndoGroup) {
    Recorder first("first", scene.events);
    Recorder second("second", scene.events);
    EXPECT_TRUE(node->subscribe(&first));
    EXPECT_TRUE(node->subscribe(&second));
    EXPECT_TRUE(x->set(1.0));
    // The undo group wraps everything: observers are called in subscription order, then the scene
    // hears of the change.
    EXPECT_EQ(scene.events, (Events{"push", "first changed m.x", "second changed m.x", "changed m.x", "pop"}));

    // Inside an open group no second group is opened.
    scene.events.clear();
    // With depth 1, inUndoGroup answers true, and no push or pop shows.
    scene.depth = 1;
    EXPECT_TRUE(x->set(2.0));
    EXPECT_EQ(scene.events, (Events{"first changed m.x", "second changed m.x", "changed m.x"}));
    scene.depth = 0;

    // Without undo recording there is no group at all.
    scene.events.clear();
    // With undoEnabled false, the same change comes with no group.
    scene.undoOn = false;
    EXPECT_TRUE(x->set(3.0));
    EXPECT_EQ(scene.events, (Events{"first changed m.x", "second changed m.x", "changed m.x"}));
}

TEST_F(NodeEventsTest, WithEventsOffAChangeOnlyMarksTheNodeDirty) {
    Recorder observer("o", scene.events);
    node->subscribe(&observer);
    // Static so the capture-less lambda can count; it is reset because a static keeps its value
    // across runs.
    static int calls = 0;
    calls = 0;
    NodeProcs procs;
    // Always returns true; only the count matters.
    procs.changed = [](IInput*) { return ++calls > 0; };
    node->setProcs(procs);
    node->setDirty(false);
    scene.events.clear();

    node->setEventsOff(true);
    EXPECT_TRUE(x->set(5.0));
    EXPECT_TRUE(node->dirtyFlag());
    EXPECT_TRUE(scene.events.empty());
    // With events off, the changed callback is not run either.
    EXPECT_EQ(calls, 0);
    node->setEventsOff(false);
}

TEST_F(NodeEventsTest, MetaInputsAreAddedSilentlyButTheirValueChangesAreReported) {
    // A meta input of x is reported under the path "m._meta.x.note", but creating it reports
    // nothing.
    IInput* meta = x->meta(String("note"), AttrType::String);
    ASSERT_NE(meta, nullptr);
    EXPECT_TRUE(scene.events.empty());
    EXPECT_TRUE(in(meta)->set("hello"));
    EXPECT_EQ(scene.events, (Events{"push", "changed m._meta.x.note", "pop"}));
}

TEST_F(NodeEventsTest, AddedRemovedAndOutputChangesReachTheScene) {
    ASSERT_NE(node->createInput(String("extra"), AttrType::Int), nullptr);
    node->removeInput(String("extra"));
    node->createOutput(String("alpha"), AttrType::Real);
    // Each call gets its own group; creating an output reports only "dirty", through markDirty.
    EXPECT_EQ(scene.events, (Events{"push", "added m.extra", "pop", "push", "removed m.extra", "pop", "push", "dirty", "pop"}));
}

TEST_F(NodeEventsTest, SubscribingTwiceIsRefusedAndCallsOncePerEvent) {
    Events calls;
    Recorder observer("o", calls);
    // Returns false when there is no observer to remove.
    EXPECT_FALSE(node->unsubscribeAll());
    EXPECT_TRUE(node->subscribe(&observer));
    EXPECT_FALSE(node->subscribe(&observer));
    // A null observer is refused, as is a second subscription of the same one.
    EXPECT_FALSE(node->subscribe(nullptr));
    x->set(1.0);
    EXPECT_EQ(calls, Events{"o changed m.x"});
    EXPECT_TRUE(node->unsubscribe(&observer));
    EXPECT_FALSE(node->unsubscribe(&observer));
    x->set(2.0);
    EXPECT_EQ(calls.size(), 1u);
    node->subscribe(&observer);
    // True here because one observer was subscribed; afterwards writes reach no one.
    EXPECT_TRUE(node->unsubscribeAll());
    x->set(3.0);
    EXPECT_EQ(calls.size(), 1u);
}

// Unsubscribes another observer of the same node from inside its call.
class Unsubscriber : public NodeObserver {
public:
    Unsubscriber(Node* node, NodeObserver* victim) : m_node(node), m_victim(victim) {}
    void onInputChanged(zr::kesto_sdk::Input) override { m_node->unsubscribe(m_victim); }

private:
    Node* m_node;
    NodeObserver* m_victim;
};

TEST_F(NodeEventsTest, AnObserverUnsubscribedDuringADispatchIsNotCalledForThatEvent) {
    Events calls;
    Recorder victim("victim", calls);
    Unsubscriber killer(node, &victim);
    node->subscribe(&killer);
    node->subscribe(&victim);
    EXPECT_TRUE(x->set(1.0));
    EXPECT_TRUE(calls.empty());
    // The scene still hears of the change, though the victim was skipped.
    EXPECT_EQ(scene.events, (Events{"push", "changed m.x", "pop"}));
}

// Changes another input of its node from inside the call.
class Editor : public NodeObserver {
public:
    explicit Editor(Node* node) : m_node(node) {}
    void onInputChanged(zr::kesto_sdk::Input input) override {
        // Writes coat.weight whenever x changes, from inside the dispatch.
        if (input.name() == "x") m_node->findInputNamed(String("coat"))->findChild(String("weight"))->set(0.9);
    }

private:
    Node* m_node;
};

TEST_F(NodeEventsTest, AnObserverMayEditTheNodeItObserves) {
    Editor editor(node);
    node->subscribe(&editor);
    EXPECT_TRUE(x->set(1.0));
    // The nested write is reported in full before the x change reaches the scene, and both stay
    // inside one undo group.
    EXPECT_EQ(scene.events, (Events{"push", "changed m.coat.weight", "changed m.x", "pop"}));
}

TEST_F(NodeEventsTest, AChangedCallbackIsNotCalledAgainForChangesItMakes) {
    // Statics let the capture-less lambda reach the node and its count.
    static Node* target = nullptr;
    static int calls = 0;
    target = node;
    calls = 0;
    NodeProcs procs;
    procs.changed = [](IInput*) {
        ++calls;
        // Two changes of its own: neither calls back, however many there are.
        target->findInputNamed(String("coat"))->findChild(String("weight"))->set(0.1 * calls);
        target->findInputNamed(String("coat"))->findChild(String("weight"))->set(0.2 * calls);
        return true;
    };
    node->setProcs(procs);
    Events calls2;
    Recorder observer("o", calls2);
    node->subscribe(&observer);

    EXPECT_TRUE(x->set(1.0));
    EXPECT_EQ(calls, 1);
    // The observer hears the x change before the two writes the callback makes.
    EXPECT_EQ(calls2, (Events{"o changed m.x", "o changed m.coat.weight", "o changed m.coat.weight"}));
    EXPECT_TRUE(x->set(2.0));
    EXPECT_EQ(calls, 2);
}

class Thrower : public NodeObserver {
public:
    void onInputChanged(zr::kesto_sdk::Input) override { throw std::runtime_error("boom"); }
};

TEST_F(NodeEventsTest, AFailingObserverIsLoggedAndTheSceneStillHearsOfTheChange) {
    Thrower thrower;
    node->subscribe(&thrower);
    ProcessLogCapture log;
    EXPECT_TRUE(x->set(1.0));
    // The log line names the method and the exception text; set still succeeds and the scene still
    // hears the change.
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Node observer failed in onInputChanged: boom"});
    EXPECT_EQ(scene.events, (Events{"push", "changed m.x", "pop"}));
}

TEST_F(NodeEventsTest, RemovalAndConversionAreToldToTheNodesObservers) {
    Events calls;
    Recorder observer("o", calls);
    node->subscribe(&observer);
    Node* other = scene.create(mat, "n");
    // The recorder logs the replacement's name, so the conversion reads "o converted n".
    node->notifyConverted(other);
    node->notifyRemoved();
    EXPECT_EQ(calls, (Events{"o converted n", "o removed"}));
}

TEST_F(NodeEventsTest, ConnectionsAreToldToObserversAndScene) {
    Events calls;
    Recorder observer("o", calls);
    node->subscribe(&observer);
    Node* source = scene.create(mat, "src");
    scene.events.clear();
    // The scene reports "connected" because the output passed is not null.
    x->attachTo(source->findOutputNamed(String("out")));
    EXPECT_EQ(calls, Events{"o connected m.x"});
    EXPECT_EQ(scene.events, (Events{"push", "connected m.x", "pop"}));
}

TEST_F(NodeEventsTest, ADeepDirtyTestFollowsConnectionsAndReferences) {
    Node* source = scene.create(mat, "src");
    Node* far = scene.create(mat, "far");
    x->attachTo(source->findOutputNamed(String("out")));
    source->findInputNamed(String("ref"))->set(far);
    for (Node* n : {node, source, far}) n->setDirty(false);

    // dirty(true) walks dependencies; dirty(false) reads only the node's own flag.
    EXPECT_FALSE(node->dirty(true));
    far->setDirty(true);
    EXPECT_FALSE(node->dirty(false));
    // The walk goes m.x to src, then src.ref to far, and finds far dirty; it then leaves m's own
    // flag set, so the shallow test turns true too.
    EXPECT_TRUE(node->dirty(true));
    EXPECT_TRUE(node->dirtyFlag());
    EXPECT_TRUE(node->dirty(false));

    // A cycle of references (made without the checks of a write) ends the walk.
    Input* back = in(far->findInputNamed(String("layers"))->child(0)->createInput(String("back"), AttrType::Node));
    // assignValue writes the node reference without the cycle check a set would make, so far's
    // layer now points back at m.
    ASSERT_TRUE(back->assignValue(zr::kesto_sdk::impl::AttrValue(static_cast<zr::kesto_sdk::interfaces::INode*>(node))));
    EXPECT_TRUE(node->dependsOn(far));
    EXPECT_TRUE(far->dependsOn(node));
    // The cycle makes each depend on the other, but a node still does not depend on itself.
    EXPECT_FALSE(node->dependsOn(node));
    node->setDirty(false);
    far->setDirty(false);
    source->setDirty(false);
    // With all three clean again, the deep walk over the cycle ends and answers false.
    EXPECT_FALSE(node->dirty(true));
}

}  // namespace
