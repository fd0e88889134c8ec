#pragma once

// What the notification and undo tests share: a fixture that checks every counted object is
// gone at the end, and an observer that writes down what it hears.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "kesto_sdk/api/Observers.h"
#include "kesto_sdk/scene/FakeNode.h"
#include "kesto_sdk/nodes/NodeIterator.h"
#include "kesto_sdk/scene/Scene.h"
#include "kesto_sdk/scene/UndoLog.h"

namespace zr::kesto_sdk::fakes {

using SceneRef = RefersTo<impl::Scene>;

inline std::vector<std::string> texts(const StringVector& v) {
    std::vector<std::string> out;
    for (uint64_t i = 0; i < v.size(); ++i) out.emplace_back(v[i].buf());
    return out;
}

/// The scenes that the fixture made in this process, so that a test can tell whether its scene
/// is the process's first.
inline std::atomic<int> scenesMadeByFixture{0};

/// Every scene, node, input, value, action and group made in a test is gone at its end.
class SceneFixture : public testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(impl::Scene::liveCount(), m_scenes);
        EXPECT_EQ(impl::NodeIterator::liveCount(), m_lists);
        EXPECT_EQ(fakes.liveNow(), 0);
        EXPECT_EQ(fakes::fakesAlive(), m_inputs);
        EXPECT_EQ(impl::AttrValue::liveCount(), m_values);
        EXPECT_EQ(impl::Action::instanceCount(), m_actions);
        EXPECT_EQ(impl::UndoGroup::instanceCount(), m_groups);
        EXPECT_EQ(impl::UndoLog::instanceCount(), m_logs);
    }

    static SceneRef newScene() {
        ++scenesMadeByFixture;
        return SceneRef(static_cast<impl::Scene*>(impl_createScene()));
    }

    FakeNodes fakes;  // before any scene: it outlives them

private:
    int64_t m_scenes = impl::Scene::liveCount();
    int64_t m_lists = impl::NodeIterator::liveCount();
    int m_inputs = fakes::fakesAlive();
    int64_t m_values = impl::AttrValue::liveCount();
    int64_t m_actions = impl::Action::instanceCount();
    int64_t m_groups = impl::UndoGroup::instanceCount();
    int64_t m_logs = impl::UndoLog::instanceCount();
};

/// Writes down every scene event as a short line: "begin event", "begin undo", "added <node>",
/// "removed <node>", "converted <node> <replacement>", "input added <path>", "input removed
/// <path>", "changed <path> = <value>", "connected <path>", "end undo", "end event".
class EventLog : public SceneObserver {
public:
    void onNodeAdded(Node node) override { add("added " + text(node.name())); }
    void onNodeRemoved(Node node) override { add("removed " + text(node.name())); }
    void onNodeConverted(Node node, Node replacement) override {
        add("converted " + text(node.name()) + " " + text(replacement.name()));
    }
    void onInputAdded(Input input) override { add("input added " + text(input.path())); }
    void onInputRemoved(Input input) override { add("input removed " + text(input.path())); }
    void onInputChanged(Input input) override { add("changed " + text(input.path()) + " = " + text(input.desc())); }
    void onInputConnected(Input input) override { add("connected " + text(input.path())); }
    void onBeginEventGroup() override { add("begin event"); }
    void onEndEventGroup() override { add("end event"); }
    void onBeginUndoGroup() override { add("begin undo"); }
    void onEndUndoGroup() override { add("end undo"); }

    /// What was heard so far, emptied.
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> out;
        out.swap(m_seen);
        return out;
    }

private:
    static std::string text(const String& s) { return s.buf(); }
    void add(std::string line) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.push_back(std::move(line));
    }

    std::mutex m_mutex;
    std::vector<std::string> m_seen;
};

/// A Real value.
inline AttrValue real(double value) { return AttrValue(value); }

}  // namespace zr::kesto_sdk::fakes
