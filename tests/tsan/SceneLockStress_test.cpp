// Two threads work on one scene while an observer answers their events by calling back into it,
// so that every path through the scene's two structural locks (the node table and the
// definitions) runs from both threads. Built only into the ThreadSanitizer tree (tools/test),
// which reports two locks taken in opposite orders even when the threads never happen to meet in
// them: a broken order deadlocks for real, so elsewhere this program could hang instead of fail.
//
// Each case first does each thread's work once on the main thread, so that both orders are known
// before the threads start; the sanitizer halts on that first report, before the threads can
// deadlock.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "kesto_sdk/api/kesto_sdk.h"

namespace {

namespace ks = zr::kesto_sdk;
using ks::Input;
using ks::Node;
using ks::Scene;
using zr::String;

constexpr int kRounds = 120;

String numbered(const char* base, int i) { return String((std::string(base) + std::to_string(i)).c_str()); }

bool startsWith(const String& text, const char* prefix) { return std::string(text.buf()).rfind(prefix, 0) == 0; }

// Creates the nodes "made0".."made<kRounds>" while `other(0)`..`other(kRounds)` runs: round 0 on
// this thread alone, so that both lock orders are known before the threads start, then the rest
// on two threads at once. Every created node must be there afterwards.
void createWhile(Scene& scene, const std::function<void(int)>& other) {
    ASSERT_TRUE(scene.createNode("sphere", "made0"));
    other(0);
    std::atomic<int> ready{0};
    auto start = [&ready] {
        ready.fetch_add(1);
        while (ready.load() < 2) std::this_thread::yield();
    };
    std::thread creator([&] {
        start();
        for (int i = 1; i <= kRounds; ++i) scene.createNode("sphere", numbered("made", i));
    });
    std::thread worker([&] {
        start();
        for (int i = 1; i <= kRounds; ++i) other(i);
    });
    creator.join();
    worker.join();
    for (int i = 0; i <= kRounds; ++i) EXPECT_EQ(scene.findNode(numbered("made", i)).type(), "sphere") << i;
}

// When a node named "doomed<i>" is removed, converts "victim<i>" to a mesh: the conversion looks
// the mesh definition up while the removal still holds the node table.
class ConvertOnRemoval : public ks::SceneObserver {
public:
    explicit ConvertOnRemoval(Scene scene) : m_scene(std::move(scene)) {}
    void onNodeRemoved(Node node) override {
        const String name = node.name();
        if (!startsWith(name, "doomed")) return;
        const Node victim = m_scene.findNode(String("victim") + String(name.buf() + 6));
        if (victim && m_scene.convertNode(victim, "mesh")) converted.fetch_add(1);
    }
    std::atomic<int> converted{0};

private:
    Scene m_scene;
};

TEST(SceneLockStress, CreatingWhileAnObserverConvertsOnRemoval) {
    Scene scene;
    ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
    for (int i = 0; i <= kRounds; ++i) {
        scene.createNode("sphere", numbered("victim", i));
        scene.createNode("sphere", numbered("doomed", i));
    }
    ConvertOnRemoval observer(scene);
    scene.subscribe(&observer);

    createWhile(scene, [&](int i) { scene.removeNode(numbered("doomed", i)); });
    scene.unsubscribe(&observer);

    EXPECT_EQ(observer.converted.load(), kRounds + 1);
    EXPECT_EQ(scene.nodeNames("mesh").size(), uint64_t(kRounds + 1));
    for (int i = 0; i <= kRounds; ++i) {
        EXPECT_FALSE(scene.findNode(numbered("victim", i))) << i;
        EXPECT_FALSE(scene.findNode(numbered("doomed", i))) << i;
    }
}

// When a new definition announces its first input, creates a node "echo<i>" for it: the node is
// made while the definition is being made.
class CreateOnDefinition : public ks::SceneObserver {
public:
    explicit CreateOnDefinition(Scene scene) : m_scene(std::move(scene)) {}
    void onInputAdded(Input input) override {
        const String type = input.node().type();
        if (!startsWith(type, "kind")) return;
        if (m_scene.createNode("sphere", String("echo") + String(type.buf() + 4))) echoed.fetch_add(1);
    }
    std::atomic<int> echoed{0};

private:
    Scene m_scene;
};

TEST(SceneLockStress, CreatingWhileAnObserverCreatesForNewDefinitions) {
    Scene scene;
    ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
    CreateOnDefinition observer(scene);
    scene.subscribe(&observer);

    createWhile(scene, [&](int i) { scene.defineNode(numbered("kind", i)); });
    scene.unsubscribe(&observer);

    EXPECT_EQ(observer.echoed.load(), kRounds + 1);
    for (int i = 0; i <= kRounds; ++i) {
        EXPECT_TRUE(scene.findDef(numbered("kind", i))) << i;
        EXPECT_EQ(scene.findNode(numbered("echo", i)).type(), "sphere") << i;
    }
}

}  // namespace
