// Scenes with the library's own nodes: definitions, node creation, lookups by path, removal and
// lifetimes, seen through the public handles where a host would use them.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/attrs/AttrValue.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/scene/Scene.h"
#include "kesto_sdk/scene/SceneReserve.h"
#include "tests/core/platform/LogCapture.h"

namespace {

namespace ks = zr::kesto_sdk;
using zr::String;
using zr::kesto_sdk::AttrType;

ks::impl::Node* nodeImpl(const ks::Node& node) { return ks::impl::Node::fromInterface(node.impl()); }
ks::impl::Input* inputImpl(const ks::Input& input) { return static_cast<ks::impl::Input*>(input.impl()); }

std::vector<std::string> errorsAndWarnings(const zr::test::LogCapture& log) {
    std::vector<std::string> out;
    for (const auto& [type, text] : log.messages())
        if (type == zr::LogType::Error || type == zr::LogType::Warning) out.push_back(text);
    return out;
}

// Every scene, node, input and output made in a test is gone at its end.
class SceneNodesTest : public testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(ks::impl::Scene::liveCount(), m_scenes);
        EXPECT_EQ(ks::impl::Node::liveCount(), m_nodes);
        EXPECT_EQ(ks::impl::Input::liveCount(), m_inputs);
        EXPECT_EQ(ks::impl::Output::liveCount(), m_outputs);
    }

    // A "mesh" type with a real, an object with a member, a node reference, a real array and an
    // output, defined in `scene`.
    static ks::Node defineMesh(ks::Scene& scene) {
        ks::Node def = scene.defineNode("mesh");
        def.createInput("radius", AttrType::Real);
        ks::Input shape = def.createInput("shape", AttrType::Object);
        shape.createInput("sides", AttrType::Int);
        def.createInput("material", AttrType::Node);
        def.createArray("weights", AttrType::Real);
        def.createOutput("out", AttrType::Real);
        return def;
    }

private:
    int64_t m_scenes = ks::impl::Scene::liveCount();
    int64_t m_nodes = ks::impl::Node::liveCount();
    int64_t m_inputs = ks::impl::Input::liveCount();
    int64_t m_outputs = ks::impl::Output::liveCount();
};

TEST_F(SceneNodesTest, ANewDefinitionIsABareNodeOfItsType) {
    ks::Scene scene;
    ks::Node def = scene.defineNode("lamp");
    ASSERT_TRUE(def);
    EXPECT_EQ(def.type(), "lamp");
    EXPECT_EQ(def.name(), "lamp");
    EXPECT_EQ(def.bases().size(), 1u);
    EXPECT_EQ(def.bases()[0], "node");
    ASSERT_EQ(def.inputCount(), 1u);
    ks::Input name = def.input(0);
    EXPECT_EQ(name.name(), "name");
    EXPECT_EQ(name.type(), AttrType::String);
    EXPECT_NE(inputImpl(name)->attrInfo(), nullptr);
    EXPECT_EQ(scene.findDef("lamp").impl(), def.impl());
    EXPECT_EQ(scene.nodeCount(), 0u);  // a definition is not a node of the scene
}

TEST_F(SceneNodesTest, CreatedNodesCopyTheirDefinition) {
    ks::Scene scene;
    defineMesh(scene);
    ks::Node a = scene.createNode("mesh");
    ks::Node b = scene.createNode("mesh");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a.name(), "mesh");
    EXPECT_EQ(b.name(), "mesh0");
    EXPECT_EQ(a.scene().impl(), scene.impl());
    EXPECT_EQ(a.type(), "mesh");
    EXPECT_TRUE(a.isTypeOf(String("node")));
    EXPECT_EQ(a.inputCount(), 5u);
    EXPECT_EQ(a.input("shape").input("sides").path(), "mesh.shape.sides");
    EXPECT_EQ(b.input("radius").path(), "mesh0.radius");
    EXPECT_NE(a.input("radius").impl(), b.input("radius").impl());
    EXPECT_EQ(scene.findNode("mesh0").impl(), b.impl());

    // An undefined type is defined on the way.
    ks::Node camera = scene.createNode("camera", "cam");
    ASSERT_TRUE(camera);
    EXPECT_TRUE(scene.findDef("camera"));
    EXPECT_EQ(camera.inputCount(), 1u);
}

TEST_F(SceneNodesTest, InputPathsReachRealInputs) {
    ks::Scene scene;
    defineMesh(scene);
    ks::Node mesh = scene.createNode("mesh", "ball");
    EXPECT_EQ(scene.parseInputPath("ball.shape.sides").impl(), mesh.input("shape").input("sides").impl());
    EXPECT_EQ(scene.parseInputPath("ball.RADIUS").impl(), mesh.input("radius").impl());
    EXPECT_FALSE(scene.parseInputPath("BALL.radius"));  // node names are exact

    // An index past the end appends elements up to it; "[*]" appends one.
    ks::Input third = scene.parseInputPath("ball.weights[2]");
    ASSERT_TRUE(third);
    EXPECT_EQ(third.path(), "ball.weights[2]");
    EXPECT_EQ(mesh.input("weights").inputCount(), 3u);
    ASSERT_TRUE(scene.parseInputPath("ball.weights[*]"));
    EXPECT_EQ(mesh.input("weights").inputCount(), 4u);

    // A path that names nothing answers null without a message.
    zr::test::ProcessLogCapture log;
    EXPECT_FALSE(scene.parseInputPath("ball.missing"));
    EXPECT_FALSE(scene.parseInputPath("nobody.radius"));
    EXPECT_FALSE(scene.parseInputPath("ball.shape.sides.x"));
    EXPECT_EQ(errorsAndWarnings(log), std::vector<std::string>{});
    EXPECT_FALSE(scene.parseInputPath("ball.weights[99999999999]"));  // refused before growing
    EXPECT_EQ(mesh.input("weights").inputCount(), 4u);
}

// An observer told of the elements a path appends may take the path's node out of the table
// meanwhile, or put another node under its name: the lookup then answers null. What it does to
// other nodes, or a node that is back in the table by the end, leaves the answer alone.
TEST_F(SceneNodesTest, APathWalkAnswersNullWhenItsNodeLeftTheTableMeanwhile) {
    struct Case {
        const char* what;
        std::function<void(ks::Scene&)> act;
        bool found;          // with undo off
        bool foundWithUndo;  // with undo on (a removed node is kept and may come back)
    };
    const Case cases[] = {
        {"does nothing", [](ks::Scene&) {}, true, true},
        {"removes another node", [](ks::Scene& s) { s.removeNode("other"); }, true, true},
        {"adds a node", [](ks::Scene& s) { s.createNode("mesh", "late"); }, true, true},
        {"removes the node and restores it",
         [](ks::Scene& s) {
             s.removeNode("ball");
             s.restoreNode("ball");
         },
         false, true},
        {"removes the node", [](ks::Scene& s) { s.removeNode("ball"); }, false, false},
        {"clears the scene", [](ks::Scene& s) { s.clearNodes(); }, false, false},
        {"converts the node", [](ks::Scene& s) { s.convertNode(s.findNode("ball"), "other"); }, false, false},
    };
    struct Meddler : ks::SceneObserver {
        ks::Scene* scene = nullptr;
        std::function<void(ks::Scene&)> act;
        void onInputAdded(ks::Input) override {
            if (!act) return;
            auto once = std::move(act);
            act = nullptr;
            once(*scene);
        }
    };
    for (const Case& c : cases) {
        for (bool undo : {false, true}) {
            ks::Scene scene;
            defineMesh(scene);
            scene.defineNode("other");
            if (undo) scene.enableUndo();
            ASSERT_TRUE(scene.createNode("mesh", "ball"));
            ASSERT_TRUE(scene.createNode("other", "other"));
            Meddler meddler;
            meddler.scene = &scene;
            meddler.act = c.act;
            scene.subscribe(&meddler);
            zr::test::ProcessLogCapture quiet;
            const ks::Input found = scene.parseInputPath("ball.weights[3]");
            scene.unsubscribe(&meddler);
            EXPECT_EQ(bool(found), undo ? c.foundWithUndo : c.found) << "an observer that " << c.what << (undo ? ", undo on" : "");
            if (found) {
                EXPECT_EQ(found.path(), "ball.weights[3]") << c.what;
            }
        }
    }
}

TEST_F(SceneNodesTest, RemovingANodeCutsItsLinks) {
    ks::Scene scene;
    defineMesh(scene);
    ks::Node source = scene.createNode("mesh", "source");
    ks::Node user = scene.createNode("mesh", "user");
    ks::impl::Node* userImpl = nodeImpl(user);
    // The user refers to the source and takes the source's output.
    ASSERT_TRUE(inputImpl(user.input("material"))->assignValue(ks::impl::AttrValue(source.impl())));
    ASSERT_TRUE(inputImpl(user.input("radius"))->attachTo(static_cast<ks::impl::Output*>(source.output("out").impl())));
    ASSERT_TRUE(user.input("radius").connected());

    EXPECT_TRUE(scene.removeNode(source));
    EXPECT_FALSE(scene.findNode("source"));
    EXPECT_FALSE(user.input("radius").connected());
    EXPECT_EQ(userImpl->referencedNode("material"), nullptr);
    EXPECT_EQ(source.scene().impl(), nullptr);  // the handle keeps a node that left the scene
}

TEST_F(SceneNodesTest, TheNameOfARemovedNodeIsFreeAgain) {
    ks::Scene scene;
    defineMesh(scene);
    scene.createNode("mesh");
    scene.createNode("mesh");
    EXPECT_TRUE(scene.removeNode(String("mesh")));
    EXPECT_EQ(scene.createNode("mesh").name(), "mesh");
    EXPECT_EQ(scene.createNode("mesh").name(), "mesh1");
    EXPECT_EQ(scene.clearNodes(), 3u);
    EXPECT_EQ(scene.nodeCount(), 0u);
}

// Room made ahead for short or long names changes no name, lookup or order: the nodes made after
// it are named, found and listed as without it.
TEST_F(SceneNodesTest, RoomMadeAheadChangesNoNameLookupOrOrder) {
    const auto namesAfterMaking = [](const std::function<void(ks::Scene&)>& prepare) {
        ks::Scene scene;
        defineMesh(scene);
        scene.createNode("mesh", "pre");
        prepare(scene);
        for (int i = 0; i < 40; ++i) scene.createNode("mesh", i % 2 ? "a_rather_long_name_for_a_node" : "m");
        std::vector<std::string> names;
        for (const ks::Node& node : scene.nodes("mesh", true)) {
            names.push_back(node.name().buf());
            EXPECT_EQ(scene.findNode(node.name()).impl(), node.impl()) << names.back();
        }
        return names;
    };
    const std::vector<std::string> plain = namesAfterMaking([](ks::Scene&) {});
    EXPECT_EQ(plain.size(), 41u);
    EXPECT_EQ(namesAfterMaking([](ks::Scene& s) { ks::impl::reserveNodes(s, 40, true); }), plain);
    EXPECT_EQ(namesAfterMaking([](ks::Scene& s) { ks::impl::reserveNodes(s, 40, false); }), plain);
    EXPECT_EQ(namesAfterMaking([](ks::Scene& s) { ks::impl::reserveNodes(s, 0, true); }), plain);
}

// Handles may outlive the scene, nodes may outlive their inputs' connections: whichever goes
// first, nothing reaches freed memory and every object is gone at the end.
TEST_F(SceneNodesTest, ObjectsGoInAnyOrder) {
    ks::Node kept;
    ks::Input keptInput;
    ks::Output keptOutput;
    {
        ks::Scene scene;
        defineMesh(scene);
        ks::Node a = scene.createNode("mesh", "a");
        ks::Node b = scene.createNode("mesh", "b");
        inputImpl(b.input("radius"))->attachTo(static_cast<ks::impl::Output*>(a.output("out").impl()));
        inputImpl(b.input("material"))->assignValue(ks::impl::AttrValue(a.impl()));
        kept = b;
        keptInput = b.input("radius");
        keptOutput = a.output("out");
    }
    EXPECT_EQ(kept.scene().impl(), nullptr);
    EXPECT_EQ(keptInput.path(), "b.radius");
    kept = ks::Node();
    keptOutput = ks::Output();
    EXPECT_EQ(keptInput.node().impl(), nullptr);
}

TEST_F(SceneNodesTest, ClearedDefinitionsStayUsableByTheirNodes) {
    ks::Scene scene;
    defineMesh(scene);
    ks::Node mesh = scene.createNode("mesh");
    scene.clearDefs();
    EXPECT_EQ(scene.defCount(), 0u);
    EXPECT_TRUE(mesh.input("shape").input("sides"));
    EXPECT_NE(inputImpl(mesh.input("name"))->attrInfo(), nullptr);
}

TEST_F(SceneNodesTest, RefusedTypesLogTheirReason) {
    ks::Scene scene;
    defineMesh(scene);
    zr::test::ProcessLogCapture log;
    EXPECT_FALSE(scene.createNode("Mesh"));
    EXPECT_FALSE(scene.createNode("not a type"));
    EXPECT_EQ(errorsAndWarnings(log),
              (std::vector<std::string>{"Cannot redefine existing node type 'Mesh'.",
                                        "Cannot define node with illegal (not valid C identifier) type name: 'not a type'."}));
}

}  // namespace

namespace {

// Each node refers to the one made before it; when the scene goes, the newest node loses its last
// reference last, and releasing it releases the whole chain. However long the chain, the stack
// does not grow with it.
TEST_F(SceneNodesTest, ALongChainOfReferencesIsReleasedWithoutDeepRecursion) {
    constexpr int kLinks = 100000;
    ks::Scene scene;
    ks::Node def = scene.defineNode("link");
    def.createInput("previous", AttrType::Node);
    ks::impl::Node* previous = nullptr;
    for (int i = 0; i < kLinks; ++i) {
        ks::Node link = scene.createNode("link");
        ASSERT_TRUE(link);
        if (previous) {
            ks::impl::Input* input = inputImpl(link.input("previous"));
            ASSERT_TRUE(input->assignValue(ks::impl::AttrValue(static_cast<ks::interfaces::INode*>(previous))));
        }
        previous = nodeImpl(link);
    }
    EXPECT_EQ(scene.nodeCount(), uint64_t(kLinks));
}

}  // namespace
