// The scene's compact dependency graph: what it lists per node, when it goes stale, and that
// the walks reading it answer as the walks over the inputs do.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/nodes/GraphVersion.h"
#include "kesto_sdk/nodes/NodeAdjacency.h"
#include "kesto_sdk/scene/Scene.h"
#include "tests/kesto_sdk/BuiltInScene.h"

namespace {

namespace ks = zr::kesto_sdk;
using ks::impl::NodeAdjacency;
using zr::String;
using zr::StringVector;

// Fixture that keeps every sphere it makes in `nodes`, so the tests can reach earlier links by
// index and all handles are held until teardown.
class SceneAdjacencyTest : public ks::test::BuiltInScene {
protected:
    // The handles are dropped before the base fixture tears the scene down, so none outlives the
    // scene it belongs to.
    void TearDown() override {
        nodes.clear();
        BuiltInScene::TearDown();
    }
    // Reaches the implementation scene behind the public handle, which is where the dependency
    // adjacency is kept.
    ks::impl::Scene* own() { return static_cast<ks::impl::Scene*>(scene.impl()); }
    // The current node count is passed on each call; while nothing changes, the same shared graph
    // comes back, as ListsDependenciesInTheOrderTheInputsMeetThem checks.
    std::shared_ptr<const NodeAdjacency> adjacency() { return own()->dependencyAdjacency(scene.nodeCount()); }
    // The names of the nodes `node` depends on directly, as the adjacency lists them.
    std::string dependencies(const ks::Node& node) {
        // Holds one snapshot, so the node-to-number mapping and the numbers it yields stay
        // consistent while the names are read.
        const std::shared_ptr<const NodeAdjacency> graph = adjacency();
        std::string out;
        // numberOf maps the node to its slot, dependencies lists slot numbers, and node() maps
        // each number back, so a repeated dependency shows up as a repeated name.
        for (uint32_t number : graph->dependencies(graph->numberOf(node.impl())))
            out += (out.empty() ? "" : " ") + std::string(graph->node(number)->name().buf());
        return out;
    }
    ks::Node sphere(const char* name) {
        nodes.push_back(create("sphere", name));
        return nodes.back();
    }

    std::vector<ks::Node> nodes;
};

TEST_F(SceneAdjacencyTest, ListsDependenciesInTheOrderTheInputsMeetThem) {
    ks::Node a = sphere("a"), b = sphere("b"), c = sphere("c"), d = sphere("d");
    ASSERT_TRUE(a.createInput("first", ks::AttrType::Node).setNode(b));
    ks::Input list = a.createArray("list", ks::AttrType::Node);
    ASSERT_TRUE(list.appendElement().setNode(c));
    ASSERT_TRUE(list.appendElement().setNode(b));  // repeats are kept
    ks::Output out = d.createOutput("out", ks::AttrType::Real);
    ASSERT_TRUE(a.createInput("fed", ks::AttrType::Real).connect(out));
    // The single input comes first (b), then the array elements in order (c, b), then the node
    // feeding the connection (d).
    EXPECT_EQ(dependencies(a), "b c b d");
    EXPECT_EQ(dependencies(b), "");
    EXPECT_TRUE(adjacency()->complete());
    EXPECT_EQ(adjacency(), adjacency()) << "kept while nothing changes";
}

TEST_F(SceneAdjacencyTest, EveryChangeOfADependencyMakesItStale) {
    scene.enableUndo();
    ks::Node a = sphere("a"), b = sphere("b"), c = sphere("c");
    ks::Output out = c.createOutput("out", ks::AttrType::Real);
    ks::Input held = a.createInput("held", ks::AttrType::Node);
    ks::Input list = a.createArray("list", ks::AttrType::Node);
    ks::Input fed = a.createInput("fed", ks::AttrType::Real);
    struct Row {
        const char* change;
        std::function<void()> make;
        const char* after;  // a's dependencies once made
    };
    // The rows run in order on one node `a`, so each expected list builds on the one before: the
    // connection row gives "c b c" because the list still holds c and b, and undo reverts only the
    // "input made" row.
    const Row rows[] = {
        {"node value set", [&] { held.setNode(b); }, "b"},
        {"node value replaced", [&] { held.setNode(c); }, "c"},
        {"element appended", [&] { list.appendElement().setNode(b); }, "c b"},
        {"connection made", [&] { fed.connect(out); }, "c b c"},
        {"connection cut", [&] { fed.disconnect(); }, "c b"},
        {"element removed", [&] { list.removeLastInput(); }, "c"},
        {"input removed", [&] { a.removeInput("held"); }, ""},
        {"input made", [&] { a.createInput("again", ks::AttrType::Node).setNode(b); }, "b"},
        {"undo", [&] { scene.undo(); }, ""},
        {"redo", [&] { scene.redo(); }, "b"},
        {"node value cleared", [&] { a["again"].setNode(ks::Node()); }, ""},
    };
    for (const Row& row : rows) {
        // A fresh snapshot is taken before each change, so a stale flag can only come from that
        // row's change.
        const std::shared_ptr<const NodeAdjacency> before = adjacency();
        ASSERT_TRUE(before->current()) << row.change;
        row.make();
        EXPECT_FALSE(before->current()) << row.change;
        EXPECT_EQ(dependencies(a), row.after) << row.change;
    }
}

TEST_F(SceneAdjacencyTest, PlainValuesAndNewNodesElsewhereKeepOrRebuildIt) {
    ks::Node a = sphere("a"), b = sphere("b");
    ASSERT_TRUE(a.createInput("held", ks::AttrType::Node).setNode(b));
    std::shared_ptr<const NodeAdjacency> kept = adjacency();
    ASSERT_TRUE(a["radius"].setReal(2.5));
    ASSERT_TRUE(a.createInput("label", ks::AttrType::String).setString("text"));  // a new input moves it
    // The graph is taken again after the new input, so the later checks see only the string and
    // radius edits.
    kept = adjacency();
    ASSERT_TRUE(a["label"].setString("other"));
    ASSERT_TRUE(b["radius"].setReal(3.5));
    EXPECT_TRUE(kept->current()) << "values that hold no node leave the graph as it is";
    ks::Node c = sphere("c");
    EXPECT_FALSE(kept->current()) << "a new node may sit where a destroyed one was";
    // kNone marks a node without a slot, so the rebuilt graph has given c a number.
    EXPECT_NE(adjacency()->numberOf(c.impl()), NodeAdjacency::kNone);
}

TEST_F(SceneAdjacencyTest, ADependencyOutsideTheSetLeavesItIncomplete) {
    ks::Node a = sphere("a"), b = sphere("b");
    ASSERT_TRUE(a.createInput("held", ks::AttrType::Node).setNode(b));
    // Only `a` is in the set, so its dependency on `b` has no slot to point at.
    const zr::ds::Vector<ks::interfaces::INode*> onlyA{a.impl()};
    const NodeAdjacency partial(onlyA, ks::impl::graphVersion());
    EXPECT_FALSE(partial.complete());
    ASSERT_EQ(partial.size(), 1u);
    ASSERT_EQ(partial.dependencies(0).size(), 1u);
    // A dependency outside the set keeps its place in the list as kNone, and complete() reports
    // false.
    EXPECT_EQ(partial.dependencies(0)[0], NodeAdjacency::kNone);
    EXPECT_TRUE(adjacency()->complete()) << "the whole scene holds both";
}

// A chain long enough that the walks take their long-walk paths in every build: the order and
// the hash at its end come out as a walk over the inputs makes them.
TEST_F(SceneAdjacencyTest, LongChainsOrderAndHashAsBefore) {
    constexpr int kLength = 300;
    StringVector names;
    for (int i = 0; i < kLength; ++i) {
        ks::Node node = sphere(("link" + std::to_string(i)).c_str());
        if (i > 0) {
            // nodes.back() is the link just made, so nodes[size - 2] is the previous one: each
            // link depends on the one made before it.
            ASSERT_TRUE(node.createInput("next", ks::AttrType::Node).setNode(nodes[nodes.size() - 2]));
        }
        names.push_back(node.name());
    }
    StringVector backwards;
    // Counts down with `i-- > 0` so the unsigned index stops at zero instead of wrapping.
    for (uint64_t i = names.size(); i-- > 0;) backwards.push_back(names[i]);
    // The names are passed last link first; the result still comes back with link0 first, each
    // link after the node it depends on.
    const ks::NodeVector ordered = scene.findNodes(backwards, true, false);
    ASSERT_EQ(ordered.size(), uint64_t(kLength));
    for (int i = 0; i < kLength; ++i) EXPECT_EQ(ordered[uint64_t(i)].name(), names[uint64_t(i)]) << i;

    // The skip list names an input that no sphere has, so no input is left out of the hash.
    const StringVector skip{"noSuchInput"};  // node values are followed
    const uint64_t first = nodes.back().hash(skip);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(nodes.back().hash(skip), first) << "the same with the adjacency made by the first walk";
    // The radius of link0 is changed; the hash of the last link changes only if the walk follows
    // all 299 node values back to it.
    ASSERT_TRUE(nodes.front()["radius"].setReal(7.25));
    EXPECT_NE(nodes.back().hash(skip), first) << "a change at the far end reaches the hash";
}

}  // namespace
