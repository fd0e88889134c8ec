#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/LogCapture.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/scene/SceneFixture.h"

namespace zr::kesto_sdk::fakes {
namespace {

using Lines = std::vector<std::string>;

class SceneEvents : public SceneFixture {};

// An observer that runs a step of the test's choosing on every node addition.
class OnAdded : public SceneObserver {
public:
    explicit OnAdded(std::function<void()> step) : m_step(std::move(step)) {}
    void onNodeAdded(Node) override {
        ++calls;
        m_step();
    }
    int calls = 0;

private:
    std::function<void()> m_step;
};

// ---- The observer list ----

TEST_F(SceneEvents, SubscribingTwiceAnswersFalseAndTheObserverHearsOnce) {
    SceneRef scene = newScene();
    EventLog log;
    EXPECT_FALSE(scene->subscribe(nullptr));
    EXPECT_TRUE(scene->subscribe(&log));
    EXPECT_FALSE(scene->subscribe(&log));
    scene->createNode("mesh", "m", "");
    EXPECT_EQ(log.take(), (Lines{"begin event", "added m", "end event"}));
    EXPECT_TRUE(scene->unsubscribe(&log));
    EXPECT_FALSE(scene->unsubscribe(&log));
    scene->createNode("mesh", "n", "");
    EXPECT_TRUE(log.take().empty());
    EXPECT_FALSE(scene->unsubscribeAll());
    scene->subscribe(&log);
    EXPECT_TRUE(scene->unsubscribeAll());
}

// Node creation and removal bracket their changes: the event group around the undo group.
TEST_F(SceneEvents, NodeOperationsBracketTheirNotifications) {
    struct Row {
        bool undo;
        Lines create, remove;
    };
    const Row rows[] = {
        {true,
         {"begin event", "begin undo", "added m", "end undo", "end event"},
         {"begin event", "begin undo", "removed m", "end undo", "end event"}},
        {false, {"begin event", "added m", "end event"}, {"begin event", "removed m", "end event"}},
    };
    for (const Row& row : rows) {
        SceneRef scene = newScene();
        if (row.undo) scene->enableUndo();
        EventLog log;
        scene->subscribe(&log);
        scene->createNode("mesh", "m", "");
        EXPECT_EQ(log.take(), row.create) << "undo " << row.undo;
        scene->removeNode("m");
        EXPECT_EQ(log.take(), row.remove) << "undo " << row.undo;
    }
}

TEST_F(SceneEvents, InputNotificationsReachObserversButOnlyChangesAreRecorded) {
    SceneRef scene = newScene();
    scene->enableUndo();
    INode* node = scene->createNode("sphere", "ball", "");
    scene->clearUndo();
    FakeInput* radius = addInput(node, "radius", real(1));
    FakeOutput* out = addOutput(node, "out");
    FakeInput* other = addInput(node, "other", real(0));
    EventLog log;
    scene->subscribe(&log);
    scene->notifyInputAdded(radius);
    scene->notifyInputRemoved(radius);
    EXPECT_FALSE(scene->canUndo());
    radius->write(real(2));
    other->connect(out);
    scene->notifyNodeConverted(node, node);
    EXPECT_EQ(log.take(), (Lines{"input added ball.radius", "input removed ball.radius", "changed ball.radius = 2",
                                 "connected ball.other", "converted ball ball"}));
    EXPECT_EQ(scene->undoList().size(), 2u);
}

// ---- Observers changing things during a dispatch ----

TEST_F(SceneEvents, AnObserverUnsubscribedDuringADispatchIsNotCalledInIt) {
    SceneRef scene = newScene();
    EventLog later;
    OnAdded* self = nullptr;
    OnAdded first([&] { scene->unsubscribe(&later); });
    OnAdded selfish([&] { scene->unsubscribe(self); });
    self = &selfish;
    EventLog joiner;
    OnAdded adder([&] { scene->subscribe(&joiner); });
    for (SceneObserver* o : std::initializer_list<SceneObserver*>{&first, &selfish, &adder, &later}) scene->subscribe(o);

    scene->createNode("mesh", "a", "");
    EXPECT_EQ(later.take(), Lines{"begin event"});  // gone before the node's turn
    EXPECT_EQ(joiner.take(), Lines{"end event"});   // subscribed during the addition: heard from the next event
    scene->createNode("mesh", "b", "");
    EXPECT_EQ(first.calls, 2);
    EXPECT_EQ(selfish.calls, 1);
    EXPECT_EQ(joiner.take(), (Lines{"begin event", "added b", "end event"}));
}

// The same with more observers than a dispatch copies without the lock.
TEST_F(SceneEvents, ALongObserverListIsDispatchedLikeAShortOne) {
    SceneRef scene = newScene();
    std::vector<EventLog> quiet(10);
    EventLog later;
    OnAdded first([&] { scene->unsubscribe(&later); });
    scene->subscribe(&first);
    for (EventLog& log : quiet) scene->subscribe(&log);
    scene->subscribe(&later);

    scene->createNode("mesh", "a", "");
    EXPECT_EQ(later.take(), Lines{"begin event"});
    for (EventLog& log : quiet) EXPECT_EQ(log.take(), (Lines{"begin event", "added a", "end event"}));
    EXPECT_EQ(first.calls, 1);
    for (EventLog& log : quiet) scene->unsubscribe(&log);
    scene->createNode("mesh", "b", "");
    EXPECT_EQ(first.calls, 2);
    for (EventLog& log : quiet) EXPECT_TRUE(log.take().empty());
}

// An observer creating and removing nodes and editing inputs from its callbacks, on two
// threads at once, with undo recording: no deadlock, and the scene ends consistent.
TEST_F(SceneEvents, ObserversThatEditTheSceneOnSeveralThreadsDoNotDeadlock) {
    SceneRef scene = newScene();
    scene->enableUndo();
    scene->setUndoLimit(20);
    INode* holder = scene->createNode("sphere", "holder", "");
    FakeInput* radius = addInput(holder, "radius", real(0));

    struct Busy : SceneObserver {
        impl::Scene* scene;
        std::atomic<int> changes{0}, additions{0};
        void onInputChanged(Input) override {
            ++changes;
            INode* made = scene->createNode("light", "", "");
            if (made) scene->removeNode(made);
        }
        void onNodeAdded(Node) override {
            ++additions;
            EventLog passing;  // subscribes and leaves inside the dispatch
            scene->subscribe(&passing);
            scene->unsubscribe(&passing);
        }
    } busy;
    busy.scene = scene.impl();
    scene->subscribe(&busy);

    constexpr int kRounds = 200;
    std::thread writer([&] {
        for (int i = 1; i <= kRounds; ++i) radius->write(real(i));
    });
    std::thread creator([&] {
        for (int i = 0; i < kRounds; ++i) {
            INode* made = scene->createNode("mesh", "", "");
            scene->removeNode(made);
        }
    });
    writer.join();
    creator.join();
    EXPECT_EQ(busy.changes.load(), kRounds);
    EXPECT_EQ(busy.additions.load(), 2 * kRounds);
    EXPECT_EQ(texts(scene->nodeNames(String())), std::vector<std::string>{"holder"});
    EXPECT_LE(scene->undoList().size(), 20u);
    EXPECT_FALSE(scene->inEventGroup());
    EXPECT_FALSE(scene->inUndoGroup());
    scene->unsubscribeAll();
}

// A throwing observer is logged; the others still hear the event and the groups close.
TEST_F(SceneEvents, AFailingObserverDoesNotBreakTheDispatch) {
    SceneRef scene = newScene();
    scene->enableUndo();
    OnAdded thrower([] { throw std::runtime_error("boom"); });
    EventLog log;
    scene->subscribe(&thrower);
    scene->subscribe(&log);
    zr::test::ProcessLogCapture capture;
    EXPECT_NE(scene->createNode("mesh", "m", ""), nullptr);
    EXPECT_EQ(log.take(), (Lines{"begin event", "begin undo", "added m", "end undo", "end event"}));
    EXPECT_FALSE(scene->inEventGroup());
    EXPECT_FALSE(scene->inUndoGroup());
    bool logged = false;
    for (const auto& [type, text] : capture.messages())
        logged |= type == LogType::Error && text == "Scene observer failed in onNodeAdded: boom";
    EXPECT_TRUE(logged);
}

// ---- Suppression ----

// Each row: calls of disableEvents (+1) and enableEvents (-1) in order, then whether events
// are enabled and whether a node addition reaches the observer.
TEST_F(SceneEvents, TheEventsOffCounterNeverGoesBelowZero) {
    struct Row {
        std::vector<int> calls;
        bool enabled;
    };
    const Row rows[] = {
        {{}, true},
        {{+1}, false},
        {{+1, +1, -1}, false},
        {{+1, -1}, true},
        {{+1, -1, -1}, true},
        {{-1, -1, +1}, false},  // unbalanced enables are not saved up against later disables
        {{-1, +1, -1}, true},
    };
    for (const Row& row : rows) {
        SceneRef scene = newScene();
        INode* node = scene->createNode("mesh", "m", "");
        EventLog log;
        scene->subscribe(&log);
        for (int call : row.calls) call > 0 ? scene->disableEvents() : scene->enableEvents();
        EXPECT_EQ(scene->eventsEnabled(), row.enabled) << row.calls.size();
        EXPECT_EQ(scene->eventsPass(), row.enabled);
        scene->notifyNodeAdded(node);
        EXPECT_EQ(log.take().size(), row.enabled ? 1u : 0u) << row.calls.size();
    }
}

// While events are off, or the scene reads, parses or defines: no node or input notification,
// nothing recorded; event and undo groups are still told, except the brackets of the scene's
// own operations while it parses (text parsed into an empty scene is heard of not at all).
TEST_F(SceneEvents, SuppressedNotificationsAreNeitherHeardNorRecorded) {
    for (int way = 0; way < 4; ++way) {
        SceneRef scene = newScene();
        scene->enableUndo();
        INode* node = scene->createNode("sphere", "ball", "");
        FakeInput* radius = addInput(node, "radius", real(1));
        scene->clearUndo();
        EventLog log;
        scene->subscribe(&log);
        bool* flags[] = {nullptr, &scene->loading, &scene->parsing, &scene->defining};
        if (flags[way])
            *flags[way] = true;
        else
            scene->disableEvents();
        radius->write(real(2));
        scene->createNode("mesh", "m", "");
        scene->pushEventGroup();
        scene->popEventGroup();
        const Lines created = way == 2 ? Lines{} : Lines{"begin event", "begin undo", "end undo", "end event"};
        Lines expected = created;
        expected.insert(expected.end(), {"begin event", "end event"});
        EXPECT_EQ(log.take(), expected) << way;
        EXPECT_FALSE(scene->canUndo()) << way;
        if (flags[way]) *flags[way] = false;
    }
}

// ---- Event groups and scopes ----

TEST_F(SceneEvents, NestedEventGroupsAreToldOnceAtTheOutermostLevel) {
    SceneRef scene = newScene();
    EventLog log;
    scene->subscribe(&log);
    scene->pushEventGroup();
    scene->pushEventGroup();
    EXPECT_TRUE(scene->inEventGroup());
    scene->createNode("mesh", "m", "");
    scene->popEventGroup();
    EXPECT_TRUE(scene->inEventGroup());
    scene->popEventGroup();
    EXPECT_FALSE(scene->inEventGroup());
    EXPECT_EQ(log.take(), (Lines{"begin event", "added m", "end event"}));
}

TEST_F(SceneEvents, ScopesCloseOnceWhenTheirLastCopyGoes) {
    SceneRef scene = newScene();
    Scene handle(static_cast<interfaces::IScene*>(scene.impl()));
    EventLog log;
    scene->subscribe(&log);
    {
        Scene::EventScope events(handle);
        Scene::DisableEvents quiet(handle);
        {
            Scene::EventScope a(events), b = events, c(events);
            Scene::DisableEvents q(quiet);
            scene->createNode("mesh", "m", "");
        }
        EXPECT_TRUE(scene->inEventGroup());
        EXPECT_FALSE(scene->eventsEnabled());
    }
    EXPECT_FALSE(scene->inEventGroup());
    EXPECT_TRUE(scene->eventsEnabled());
    // The node's own group is nested inside the scope's; the addition itself was silenced.
    EXPECT_EQ(log.take(), (Lines{"begin event", "end event"}));
    Scene::EventScope none(Scene(nullptr));  // a null scene: nothing happens
}

}  // namespace
}  // namespace zr::kesto_sdk::fakes
