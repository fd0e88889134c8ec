// Observers that call back into the scene while an operation notifies them: they remove, clear,
// convert or define again what they are told about. Whatever the observer did, the operation
// answers either null or an object its owner still holds, never one that was freed meanwhile, and
// every counted object is gone once the scene is.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/platform/LogCapture.h"
#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/attrs/AttrValue.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/nodes/NodeIterator.h"
#include "kesto_sdk/nodes/Path.h"
#include "kesto_sdk/nodes/PathIterator.h"
#include "kesto_sdk/scene/Scene.h"
#include "kesto_sdk/scene/UndoLog.h"

namespace {

namespace ks = zr::kesto_sdk;
using ks::AttrType;
using ks::Input;
using ks::Node;
using ks::Scene;
using zr::String;
using zr::StringVector;

// Every live-object counter the object model keeps, read at once.
struct LiveCounts {
    std::vector<int64_t> counts{ks::impl::Scene::liveCount(),     ks::impl::Node::liveCount(),
                                ks::impl::Input::liveCount(),     ks::impl::Output::liveCount(),
                                ks::impl::AttrValue::liveCount(), ks::impl::Path::liveCount(),
                                ks::impl::PathIterator::liveCount(), ks::impl::NodeIterator::liveCount(),
                                ks::impl::Action::instanceCount(), ks::impl::UndoGroup::instanceCount(),
                                ks::impl::UndoLog::instanceCount()};
    bool operator==(const LiveCounts&) const = default;
};

enum class Event { NodeAdded, NodeRemoved, NodeConverted, InputAdded, InputChanged, InputConnected };
enum class Act { Remove, Clear, Convert };

const char* eventName(Event e) {
    static const char* const names[] = {"nodeAdded", "nodeRemoved", "nodeConverted", "inputAdded", "inputChanged",
                                        "inputConnected"};
    return names[static_cast<int>(e)];
}
const char* actName(Act a) {
    static const char* const names[] = {"remove", "clear", "convert"};
    return names[static_cast<int>(a)];
}

// On the first event of its kind, takes out what the event is about: removes it (the node, or
// the input from its owner), clears the scene's nodes, or converts the node to another type.
class Meddler : public ks::SceneObserver {
public:
    Meddler(Scene scene, Event on, Act act) : m_scene(std::move(scene)), m_on(on), m_act(act) {}
    void onNodeAdded(Node node) override { node_(Event::NodeAdded, node); }
    void onNodeRemoved(Node node) override { node_(Event::NodeRemoved, node); }
    void onNodeConverted(Node, Node replacement) override { node_(Event::NodeConverted, replacement); }
    void onInputAdded(Input input) override { input_(Event::InputAdded, input); }
    void onInputChanged(Input input) override { input_(Event::InputChanged, input); }
    void onInputConnected(Input input) override { input_(Event::InputConnected, input); }
    bool fired = false;

private:
    bool arm(Event e) {
        if (fired || e != m_on) return false;
        fired = true;
        return true;
    }
    void node_(Event e, Node node) {
        if (!arm(e)) return;
        switch (m_act) {
            case Act::Remove: m_scene.removeNode(node); break;
            case Act::Clear: m_scene.clearNodes(); break;
            case Act::Convert: m_scene.convertNode(node, node.type() == "sphere" ? "mesh" : "sphere"); break;
        }
    }
    void input_(Event e, Input input) {
        if (!arm(e)) return;
        Node node = input.node();
        switch (m_act) {
            case Act::Remove:
                if (Input parent = input.parent())
                    parent.removeInput(input.name());
                else
                    node.removeInput(input.name());
                break;
            case Act::Clear: m_scene.clearNodes(); break;
            case Act::Convert: m_scene.convertNode(node, node.type() == "sphere" ? "mesh" : "sphere"); break;
        }
    }
    Scene m_scene;
    Event m_on;
    Act m_act;
};

// A node answer is null or a node its scene lists; an input answer is null or one that its
// owner still holds: its parent (an array an observer left without a node keeps its elements),
// or its node.
void expectOwned(const Scene& scene, const Node& node, const std::string& where) {
    if (!node) return;
    EXPECT_EQ(scene.findNode(node.name()), node) << where;
}
void expectOwned(const Input& input, const std::string& where) {
    if (!input) return;
    if (Input parent = input.parent())
        EXPECT_TRUE(parent.isArray() ? parent.containsElement(input) : parent.hasInput(input.name())) << where;
    else
        EXPECT_TRUE(input.node()) << where;
}

struct Operation {
    const char* name;
    bool needsUndo;
    // Builds what the operation works on, before the observer is subscribed.
    std::function<void(Scene&)> setUp;
    // Runs the operation and checks its answer.
    std::function<void(Scene&, const std::string&)> run;
};

Node ball(Scene& scene) { return scene.findNode("ball"); }

std::vector<Operation> operations() {
    auto sphere = [](Scene& s) { s.createNode("sphere", "ball"); };
    auto withList = [](Scene& s) {
        Node b = s.createNode("sphere", "ball");
        b.createArray("list", AttrType::Real);
        b.createInput("obj", AttrType::Object);
    };
    return {
        {"createNode", false, [](Scene&) {},
         [](Scene& s, const std::string& w) { expectOwned(s, s.createNode("sphere", "ball"), w); }},
        {"restoreNode", true,
         [](Scene& s) {
             s.createNode("sphere", "ball");
             s.removeNode("ball");
         },
         [](Scene& s, const std::string& w) { expectOwned(s, s.restoreNode("ball"), w); }},
        {"convertNode", false, sphere,
         [](Scene& s, const std::string& w) { expectOwned(s, s.convertNode(ball(s), "mesh"), w); }},
        {"convertTo", false, sphere,
         [](Scene& s, const std::string& w) { expectOwned(s, ball(s).convertTo("mesh"), w); }},
        {"cloneNode", false, sphere,
         [](Scene& s, const std::string& w) { expectOwned(s, s.cloneNode(ball(s), true, true), w); }},
        {"cloneNodes", false,
         [](Scene& s) {
             s.createNode("sphere", "ball");
             s.createNode("sphere", "other");
         },
         [](Scene& s, const std::string& w) {
             for (const Node& copy : s.cloneNodes(StringVector{"ball", "other"}, false, true)) expectOwned(s, copy, w);
         }},
        {"createInput", false, sphere,
         [](Scene& s, const std::string& w) { expectOwned(ball(s).createInput("extra", AttrType::Real), w); }},
        {"createArray", false, sphere,
         [](Scene& s, const std::string& w) { expectOwned(ball(s).createArray("extra", AttrType::Real), w); }},
        {"createMember", false, withList,
         [](Scene& s, const std::string& w) {
             expectOwned(ball(s)["obj"].createInput("member", AttrType::Real), w);
         }},
        {"appendElement", false, withList,
         [](Scene& s, const std::string& w) {
             Input list = ball(s)["list"];
             expectOwned(list.appendElement(), w);  // the first element is made new
             expectOwned(list.appendElement(), w);  // later ones copy the first
         }},
        {"parseInputPath", false, withList,
         [](Scene& s, const std::string& w) { expectOwned(s.parseInputPath("ball.list[3]"), w); }},
        {"world", false, [](Scene&) {}, [](Scene& s, const std::string& w) { expectOwned(s, s.world(true), w); }},
        {"settings", false, [](Scene&) {},
         [](Scene& s, const std::string& w) { expectOwned(s, s.settings(true), w); }},
        {"parentTo", false,
         [](Scene& s) {
             s.world(true);
             s.createNode("sphere", "ball");
         },
         [](Scene& s, const std::string&) { ball(s).parentTo(s.world(false)); }},
        {"removeNode", false,
         [](Scene& s) {
             Node b = s.createNode("sphere", "ball");
             Node holder = s.createNode("sphere", "holder");
             holder.createInput("link", AttrType::Node).setNode(b);
         },
         [](Scene& s, const std::string&) { s.removeNode(ball(s)); }},
        {"set", false, sphere, [](Scene& s, const std::string&) { ball(s).createInput("r", AttrType::Real).setReal(2); }},
    };
}

// The fuzzed sequences that found the dangling answers, distilled: every notifying operation
// against an observer that removes, clears or converts on each kind of event, with undo on and off.
TEST(ObserverReentry, OperationsNeverAnswerWhatAnObserverTookAway) {
    const Event events[] = {Event::NodeAdded,    Event::NodeRemoved,  Event::NodeConverted,
                            Event::InputAdded,   Event::InputChanged, Event::InputConnected};
    const Act acts[] = {Act::Remove, Act::Clear, Act::Convert};
    for (const Operation& op : operations()) {
        for (bool undo : {false, true}) {
            if (op.needsUndo && !undo) continue;
            for (Event event : events) {
                for (Act act : acts) {
                    const std::string where = std::string(op.name) + " / " + eventName(event) + " / " + actName(act) +
                                              (undo ? " / undo" : "");
                    const LiveCounts before;
                    {
                        Scene scene;
                        ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
                        if (undo) scene.enableUndo();
                        op.setUp(scene);
                        Meddler meddler(scene, event, act);
                        scene.subscribe(&meddler);
                        op.run(scene, where);
                        scene.unsubscribe(&meddler);
                        if (undo) {
                            // What was recorded replays without touching anything freed.
                            scene.undo(0);
                            scene.redo(0);
                        }
                    }
                    EXPECT_EQ(LiveCounts(), before) << where;
                }
            }
        }
    }
}

// The case a host met first: an observer that clears the scene while it hears of a new node.
TEST(ObserverReentry, ANodeClearedWhileAnnouncedComesBackNull) {
    struct Clear : ks::SceneObserver {
        Scene* scene = nullptr;
        void onNodeAdded(Node) override { scene->clearNodes(); }
    };
    Scene scene;
    ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
    Clear clear;
    clear.scene = &scene;
    scene.subscribe(&clear);
    EXPECT_FALSE(scene.createNode("sphere", "ball"));
    EXPECT_EQ(scene.nodeCount(), 0u);
    scene.unsubscribe(&clear);
}

// An observer that hears of a new definition's first input and defines the same type itself: the
// type is filed once, with the observer's definition, and the outer call is refused as any
// second definition of a type is.
TEST(ObserverReentry, ADefinitionMadeAgainByItsObserverIsFiledOnce) {
    struct Redefine : ks::SceneObserver {
        Scene* scene = nullptr;
        bool fired = false;
        Node made;
        void onInputAdded(Input input) override {
            if (fired || input.node().type() != "probe") return;
            fired = true;  // the definition made here announces its input too
            made = scene->defineNode("probe");
        }
    };
    Scene scene;
    ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
    const uint64_t before = scene.defCount();
    Redefine redefine;
    redefine.scene = &scene;
    scene.subscribe(&redefine);
    zr::test::ProcessLogCapture log;
    EXPECT_FALSE(scene.defineNode("probe"));
    scene.unsubscribe(&redefine);
    ASSERT_TRUE(redefine.made);
    EXPECT_EQ(scene.findDef("probe"), redefine.made);
    EXPECT_EQ(scene.defCount(), before + 1);
    EXPECT_EQ(log.texts(zr::LogType::Error), std::vector<std::string>{"Cannot redefine existing node type 'probe'."});
    EXPECT_TRUE(scene.createNode("probe", "one"));
}

}  // namespace
