/*
 * Tests NodeIterator's ordering and listing against small fake graphs and some of the library's
 * own nodes. orderByDependencies is checked against tables of linked graphs, with type filters, on
 * long chains, and against RecursiveOrder, a recursive reference walk, on random graphs. A cycle
 * must log one error and keep the given order. Constructed iterators are checked as cursors, as
 * holders of one reference per listed node, as sources for handOverNodes, and as lists filtered by
 * type or category. Every test ends by checking that no NodeIterator outlived it.
 */
#include "kesto_sdk/nodes/NodeIterator.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/values/PcgRng.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/nodes/Node.h"
#include "tests/core/platform/LogCapture.h"
#include "tests/kesto_sdk/nodes/FakeGraph.h"

namespace zr::kesto_sdk {
namespace {

using fakes::FakeGraph;
using fakes::GraphInput;
using fakes::GraphNode;
using impl::NodeIterator;
using impl::NodePtrs;
using interfaces::INode;

// This is the exact error text orderByDependencies logs once when links form a cycle, and the
// tests compare log messages with it word for word.
const char* const kCycleText = "Dependency cycle detected, failure to link nodes may occur.";

// Joins the ids of a list with single blanks, so a whole order compares as one string; an empty
// list gives an empty string.
std::string ids(const NodePtrs& nodes) {
    std::string out;
    for (INode* node : nodes) out += (out.empty() ? "" : " ") + std::string(node->id().buf());
    return out;
}

// The ids an iterator walks with next() from a fresh cursor.
std::string walk(NodeIterator* it) {
    std::string out;
    // Stops at the first null, which also puts the cursor back to the start, so a second walk
    // lists the same ids again.
    for (INode* node = it->next(); node; node = it->next())
        out += (out.empty() ? "" : " ") + std::string(node->id().buf());
    return out;
}

// A graph from a text: the given nodes, then links "a>b" (a's node value is b) and "a~b" (an
// input of a is connected to b's output), in the order each node's inputs are added.
class LinkedGraph {
public:
    // The given list is built first, so links can still create nodes that are not given. Each link
    // is three characters: a one-letter node, '>' or '~', and another one-letter node. For
    // example, "a~b" connects an input of a to b's output.
    LinkedGraph(const std::string& given, const std::string& links) {
        std::istringstream names(given);
        for (std::string name; names >> name;) m_given.push_back(node(name));
        std::istringstream pairs(links);
        for (std::string link; pairs >> link;) {
            // Only the first and third characters are read as names, so node names used in links
            // must be one letter long.
            GraphNode* from = node(link.substr(0, 1));
            GraphNode* to = node(link.substr(2, 1));
            // Any second character other than '>' is taken as a connection.
            link[1] == '>' ? from->refer(to) : from->connectFrom(to);
        }
    }
    // Returns the node with this name and adds it to the graph on first use, so a name repeated in
    // either text always maps to one node.
    GraphNode* node(const std::string& name) {
        auto it = m_byName.find(name);
        if (it != m_byName.end()) return it->second;
        return m_byName[name] = m_graph.add(name.c_str());
    }
    const NodePtrs& given() const { return m_given; }

private:
    FakeGraph m_graph;
    std::map<std::string, GraphNode*> m_byName;
    // Holds only the nodes from the first text, in that order; nodes that appear only in links
    // stay out of it.
    NodePtrs m_given;
};

class NodeIteratorTest : public fakes::LeakCheckedTest {
protected:
    void TearDown() override {
        // The live count taken when the fixture was made must be back, so each test has released
        // every iterator it created.
        EXPECT_EQ(NodeIterator::liveCount(), m_iteratorsBefore);
        LeakCheckedTest::TearDown();
    }

private:
    // Read when the fixture is constructed, before the test body makes any iterator.
    int64_t m_iteratorsBefore = NodeIterator::liveCount();
};

// One row of kOrderCases: a graph in LinkedGraph's text form, the ids expected from
// orderByDependencies, and whether a cycle error must be logged.
struct OrderCase {
    const char* what;
    const char* given;
    const char* links;
    const char* expected;
    bool cycle;
};

// clang-format off
const OrderCase kOrderCases[] = {
    {"chain by node values",             "a b c", "a>b b>c",         "c b a",   false},
    {"given order does not matter",      "c a b", "a>b b>c",         "c b a",   false},
    {"chain by connections",             "a b c", "a~b b~c",         "c b a",   false},
    {"unlinked nodes keep their order",  "a b c", "",                "a b c",   false},
    {"referenced nodes join the list",   "a",     "a>b b~c",         "c b a",   false},
    {"diamond",                          "d",     "d>b d>c b>a c>a", "a b c d", false},
    {"a node naming itself",             "a b",   "a>a a>b",         "b a",     false},
    {"a double connection",              "a b",   "a~b a~b",         "b a",     false},
    {"a value and a connection",         "a b",   "a>b a~b",         "b a",     false},
    {"mutual node values",               "b a",   "a>b b>a",         "b a",     true},
    {"mutual connections",               "a b",   "a~b b~a",         "a b",     true},
    {"a longer cycle keeps given order", "c b a", "a>b b>c c~a",     "c b a",   true},
};
// clang-format on

TEST_F(NodeIteratorTest, OrderByDependenciesPutsEveryNodeAfterWhatItRefersTo) {
    for (const OrderCase& c : kOrderCases) {
        SCOPED_TRACE(c.what);
        LinkedGraph graph(c.given, c.links);
        // Each case gets a fresh capture, so only that case's messages are counted.
        zr::test::ProcessLogCapture log;
        // With no types, every given node and every node reached from them is ordered. For
        // example, the diamond's d, given alone, yields a b c d.
        EXPECT_EQ(ids(NodeIterator::orderByDependencies(graph.given(), StringVector())), c.expected);
        // An acyclic graph must log nothing; a cycle must log exactly one Error whose text is
        // kCycleText.
        const bool logged = !log.messages().empty();
        EXPECT_EQ(logged, c.cycle);
        if (logged) {
            ASSERT_EQ(log.messages().size(), 1u);
            EXPECT_EQ(log.messages()[0].first, LogType::Error);
            EXPECT_EQ(log.messages()[0].second, kCycleText);
        }
    }
}

TEST_F(NodeIteratorTest, ElementsMembersAndConnectionsOfEveryInputAreFollowed) {
    FakeGraph graph;
    GraphNode* a = graph.add("a");
    GraphNode* b = graph.add("b");
    GraphNode* c = graph.add("c");
    GraphNode* d = graph.add("d");
    GraphNode* e = graph.add("e");
    // a.list = [b, {member: c}], the list itself connected to d; a.solo connected to e.
    GraphInput* list = a->add(AttrType::Array);
    list->add(AttrType::Node)->m_value = b;
    list->add(AttrType::Object)->add(AttrType::Node)->m_value = c;
    list->m_source = d->ownOutput();
    a->connectFrom(e);
    // Node elements of the array, a node member of an object element, the array's own connection
    // and a plain connection all make dependencies of a, taken in input order: b, c, d, then e.
    EXPECT_EQ(ids(NodeIterator::orderByDependencies({a}, StringVector())), "b c d e a");
}

TEST_F(NodeIteratorTest, TypesChooseTheStartingNodesAndFilterTheResult) {
    FakeGraph graph;
    // Only mesh and lamp carry the geometry base; the types of mat and light match neither as type
    // name nor as base.
    GraphNode* mesh = graph.add("mesh", "mesh", {"geometry"});
    GraphNode* mat = graph.add("mat", "material");
    GraphNode* other = graph.add("light", "light");
    GraphNode* lamp = graph.add("lamp", "mesh", {"geometry"});
    mesh->refer(mat);
    other->refer(lamp);
    const NodePtrs all = graph.all();
    // Only nodes matching a listed type appear: mat is dropped although mesh refers to it, and
    // light is dropped although it refers to lamp.
    EXPECT_EQ(ids(NodeIterator::orderByDependencies(all, {"geometry"})), "mesh lamp");
    // Listing "material" too lets mat in, and it comes before mesh, which refers to it.
    EXPECT_EQ(ids(NodeIterator::orderByDependencies(all, {"geometry", "material"})), "mat mesh lamp");
}

TEST_F(NodeIteratorTest, AHundredThousandNodeChainIsOrderedWithoutRecursion) {
    FakeGraph graph;
    graph.chain(100000);
    // Whichever direction the chain is given in, position i of the result holds n<i>, sampled
    // every 9999 places; a walk that recursed per link would go 100000 calls deep.
    for (const NodePtrs& given : {graph.reversed(), graph.all()}) {
        const NodePtrs ordered = NodeIterator::orderByDependencies(given, StringVector());
        ASSERT_EQ(ordered.size, 100000u);
        for (uint64_t i = 0; i < ordered.size; i += 9999)
            EXPECT_EQ(ordered[i]->id(), String::format("n%llu", static_cast<unsigned long long>(i)));
    }
}

TEST_F(NodeIteratorTest, TheLibrarysOwnNodesAreOrderedToo) {
    const int64_t nodesBefore = impl::Node::liveCount();
    const int64_t inputsBefore = impl::Input::liveCount();
    {
        // n0 <- n1 <- ...: each node's input "link" connected to the previous node's output,
        // beside an object input with a member. Released latest first. (The 100k-node chain of
        // fakes above shows the depth; these nodes cost more to make under the sanitizers.)
        std::vector<impl::Node*> chain;
        // Each node gets one output, so output 0 of the previous node is its "out"; every node but
        // the first has its "link" attached to that output.
        for (uint64_t i = 0; i < 20000; ++i) {
            auto* node = new impl::Node(nullptr, String("node"), String::format("n%llu", (unsigned long long)i));
            node->createOutput(String("out"), AttrType::Real);
            static_cast<impl::Input*>(node->createInput(String("group"), AttrType::Object))
                ->createInput(String("weight"), AttrType::Real);
            if (!chain.empty())
                static_cast<impl::Input*>(node->createInput(String("link"), AttrType::Real))
                    ->attachTo(static_cast<impl::Output*>(chain.back()->output(uint64_t(0))));
            chain.push_back(node);
        }
        // Only the last node is given. Every other node is reached through the link connections
        // and must come out in creation order; misplaced counts the positions that differ.
        const NodePtrs ordered = NodeIterator::orderByDependencies({chain.back()}, StringVector());
        EXPECT_EQ(ordered.size, chain.size());
        uint64_t misplaced = 0;
        for (uint64_t i = 0; i < ordered.size && i < chain.size(); ++i) misplaced += ordered[i] != chain[i];
        EXPECT_EQ(misplaced, 0u);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->decRef();
    }
    // Node and input live counts back at their starting values show that every node and input of
    // the chain was freed.
    EXPECT_EQ(impl::Node::liveCount(), nodesBefore);
    EXPECT_EQ(impl::Input::liveCount(), inputsBefore);
}

// The order as written down: a recursive walk that visits a node's inputs depth first.
class RecursiveOrder {
public:
    // Visits the given nodes in turn, registering each reached node in discovery order, then
    // finishes the entries in that order. On any cycle it returns the given list unchanged, which
    // is what orderByDependencies is expected to keep.
    NodePtrs run(const NodePtrs& nodes) {
        for (INode* node : nodes) visit(node);
        for (size_t i = 0; i < m_nodes.size(); ++i)
            if (m_state[i] == 0 && !finish(i)) return nodes;
        return m_result;
    }

private:
    // Registers a node once, then follows its inputs depth first; the index it gets is its
    // discovery position, which later sets the order among dependencies.
    void visit(INode* node) {
        if (m_index.count(node)) return;
        m_index[node] = m_nodes.size();
        m_nodes.push_back(node);
        m_deps.emplace_back();
        m_state.push_back(0);
        for (uint64_t i = 0; i < node->inputCount(); ++i) visitInput(node, node->input(i));
    }
    // Follows a node value, the elements or members of arrays and objects, and a connection; a
    // connected input counts both its own contents and its source node.
    void visitInput(INode* owner, interfaces::IInput* input) {
        if (input->type() == AttrType::Node) {
            INode* value = nullptr;
            // A null node value adds no node and no edge.
            if (input->asNode(value, false, nullptr) && value) {
                visit(value);
                edge(owner, value);
            }
        }
        if (input->type() == AttrType::Array || input->type() == AttrType::Object)
            for (uint64_t i = 0; i < input->inputCount(); ++i) visitInput(owner, input->input(i));
        if (input->connected()) {
            visit(input->output()->node());
            edge(owner, input->output()->node());
        }
    }
    // Records each dependency once and drops self-references, which is why "a node naming itself"
    // is not a cycle.
    void edge(INode* from, INode* to) {
        auto& deps = m_deps[m_index[from]];
        if (from != to && std::find(deps.begin(), deps.end(), m_index[to]) == deps.end())
            deps.push_back(m_index[to]);
    }
    // Depth-first post-order with states 0 unvisited, 1 in progress and 2 done; reaching an
    // in-progress entry means a cycle. For d>b d>c b>a c>a, d finishes b (which finishes a), then
    // c, giving a b c d.
    bool finish(size_t entry) {
        m_state[entry] = 1;
        // A sorted copy, so dependencies are finished by discovery index rather than by the order
        // their edges were added.
        std::vector<size_t> deps = m_deps[entry];
        std::sort(deps.begin(), deps.end());
        for (size_t dep : deps) {
            if (m_state[dep] == 1) return false;
            if (m_state[dep] == 0 && !finish(dep)) return false;
        }
        m_state[entry] = 2;
        m_result.push_back(m_nodes[entry]);
        return true;
    }

    std::map<INode*, size_t> m_index;
    std::vector<INode*> m_nodes;
    std::vector<std::vector<size_t>> m_deps;
    std::vector<int> m_state;
    NodePtrs m_result;
};

TEST_F(NodeIteratorTest, RandomGraphsAreOrderedAsTheRecursiveWalkOrdersThem) {
    // A fixed seed, so every run meets the same 400 graphs.
    PcgRng rng(2026, 17);
    int cycles = 0;
    for (int round = 0; round < 400; ++round) {
        FakeGraph graph;
        const uint32_t count = 2 + rng.uniformUInt(7);
        std::vector<GraphNode*> nodes;
        for (uint32_t i = 0; i < count; ++i) nodes.push_back(graph.add(std::string(1, char('a' + i)).c_str()));
        for (GraphNode* node : nodes) {
            const uint32_t inputs = rng.uniformUInt(3);
            for (uint32_t k = 0; k < inputs; ++k) {
                GraphNode* target = nodes[rng.uniformUInt(count)];
                // Each added link is one of four kinds: a node value, a connection, a node element
                // of an array, or an object holding a node member and also connected to a target,
                // possibly two different nodes.
                switch (rng.uniformUInt(4)) {
                    case 0: node->refer(target); break;
                    case 1: node->connectFrom(target); break;
                    case 2: node->add(AttrType::Array)->add(AttrType::Node)->m_value = target; break;
                    default: {
                        GraphInput* object = node->add(AttrType::Object);
                        object->add(AttrType::Node)->m_value = nodes[rng.uniformUInt(count)];
                        object->m_source = target->ownOutput();
                    }
                }
            }
        }
        NodePtrs given;
        for (GraphNode* node : nodes)
            if (rng.uniformUInt(3)) given.push_back(node);
        SCOPED_TRACE(round);
        zr::test::ProcessLogCapture log;
        // The recursive walk logs nothing, so a message in the capture comes from
        // orderByDependencies meeting a cycle.
        const std::string expected = ids(RecursiveOrder().run(given));
        EXPECT_EQ(ids(NodeIterator::orderByDependencies(given, StringVector())), expected);
        cycles += log.messages().empty() ? 0 : 1;
    }
    // Both kinds of graph were met.
    EXPECT_GT(cycles, 20);
    EXPECT_LT(cycles, 380);
}

TEST_F(NodeIteratorTest, CursorWalksTheListAndStartsOverAfterTheEnd) {
    FakeGraph graph;
    graph.add("a");
    graph.add("b");
    // Unordered and without dependencies, so the list is graph.all() exactly as given.
    auto* it = new NodeIterator(graph.all(), false, false);
    EXPECT_EQ(it->refCount(), 1);
    EXPECT_EQ(it->count(), 2u);
    EXPECT_EQ(walk(it), "a b");
    EXPECT_EQ(walk(it), "a b");  // the null after the end started it over
    // first() returns the first node and resets the cursor, so the next() that follows gives the
    // second node.
    EXPECT_EQ(it->first()->id(), "a");
    EXPECT_EQ(it->next()->id(), "b");
    EXPECT_EQ(it->first()->id(), "a");
    it->decRef();

    // An empty list gives null from both first() and next(), and a count of 0.
    auto* empty = new NodeIterator(NodePtrs(), false, false);
    EXPECT_EQ(empty->first(), nullptr);
    EXPECT_EQ(empty->next(), nullptr);
    EXPECT_EQ(empty->count(), 0u);
    empty->decRef();
}

TEST_F(NodeIteratorTest, HoldsEveryNodeOfItsListUntilItGoes) {
    FakeGraph graph;
    GraphNode* a = graph.add("a");
    GraphNode* b = graph.add("b");
    GraphNode* outside = graph.add("outside");
    a->refer(b);
    // Ordered with dependencies, so b joins the list ahead of a.
    auto* it = new NodeIterator({a}, true, true);
    EXPECT_EQ(walk(it), "b a");
    EXPECT_TRUE(it->contains(a));
    EXPECT_TRUE(it->contains(b));
    EXPECT_FALSE(it->contains(outside));
    EXPECT_FALSE(it->contains(nullptr));
    // Each listed node holds one reference from the iterator on top of the graph's own; a node
    // outside the list stays at 1.
    EXPECT_EQ(a->refs(), 2);
    EXPECT_EQ(b->refs(), 2);
    EXPECT_EQ(outside->refs(), 1);
    // Releasing the iterator's last reference gives the node references back.
    it->decRef();
    EXPECT_EQ(a->refs(), 1);
    EXPECT_EQ(b->refs(), 1);
}

// Collecting a list into handles passes the list's references on: each node ends up held once
// by its handle, in list order; a list someone else holds too is left alone.
TEST_F(NodeIteratorTest, AListHeldOnlyByItsCallerHandsItsReferencesToHandles) {
    FakeGraph graph;
    GraphNode* a = graph.add("a");
    GraphNode* b = graph.add("b");
    a->refer(b);
    {
        auto* it = new NodeIterator({a}, true, true);
        NodeVector out;
        out.push_back(Node(graph.add("before")));  // handed-over nodes follow what is there
        // The caller holds the iterator's only reference, so the nodes move out: b and a are
        // appended in list order after "before", and the iterator is left empty.
        ASSERT_TRUE(impl::handOverNodes(it, out));
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(out[1].impl(), b);
        EXPECT_EQ(out[2].impl(), a);
        EXPECT_EQ(a->refs(), 2);  // the graph's and the handle's: the list holds none now
        EXPECT_EQ(b->refs(), 2);
        EXPECT_EQ(it->count(), 0u);
        EXPECT_EQ(it->first(), nullptr);
        // Releasing the now-empty iterator leaves a at 2, because the iterator no longer holds it.
        it->decRef();
        EXPECT_EQ(a->refs(), 2);
    }
    EXPECT_EQ(a->refs(), 1);
    EXPECT_EQ(b->refs(), 1);

    auto* shared = new NodeIterator({a}, true, true);
    shared->incRef();  // another holder may still walk the list
    NodeVector refused;
    // With two holders the hand-over is refused, the output stays empty, and the list can still be
    // walked.
    EXPECT_FALSE(impl::handOverNodes(shared, refused));
    EXPECT_EQ(refused.size(), 0u);
    EXPECT_EQ(walk(shared), "b a");
    EXPECT_EQ(a->refs(), 2);
    shared->decRef();
    // Two releases, matching the constructor's reference and the extra incRef.
    shared->decRef();
    EXPECT_EQ(a->refs(), 1);
    // A null iterator is refused as well.
    EXPECT_FALSE(impl::handOverNodes(nullptr, refused));
}

// One row of NodeListsAreKeptOrOrderedWithOrWithoutTheirDependencies: the constructor's two flags
// and the expected walk.
struct ListCase {
    const char* what;
    bool ordered;
    bool withDependencies;
    const char* expected;
};

TEST_F(NodeIteratorTest, NodeListsAreKeptOrOrderedWithOrWithoutTheirDependencies) {
    // x refers to y, which is not listed; z is listed before what it refers to.
    const ListCase cases[] = {
        {"as given", false, false, "z x w"},
        {"as given, dependencies asked for", false, true, "z x w"},
        {"ordered, given nodes only", true, false, "w z x"},
        {"ordered with dependencies", true, true, "w z y x"},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.what);
        LinkedGraph graph("z x w", "z>w x>y");
        // Unordered lists keep the given order even when dependencies are asked for. Ordering
        // alone reorders only the given nodes (w before z). Ordering with dependencies also brings
        // in y ahead of x.
        auto* it = new NodeIterator(graph.given(), c.ordered, c.withDependencies);
        EXPECT_EQ(walk(it), c.expected);
        it->decRef();
    }
}

TEST_F(NodeIteratorTest, SceneNodesAreFilteredByTypeOrOrdered) {
    FakeGraph graph;
    GraphNode* cam = graph.add("cam", "camera");
    GraphNode* mesh = graph.add("mesh", "mesh", {"geometry"});
    GraphNode* mat = graph.add("mat", "material");
    graph.add("box", "box", {"geometry"});
    mesh->refer(mat);
    cam->refer(mesh);
    // With {"geometry", "camera"} ordered, mat stays out although mesh refers to it, while mesh
    // still comes before cam, which refers to mesh; without types every node stays.
    const struct {
        StringVector types;
        bool ordered;
        const char* expected;
    } cases[] = {
        {StringVector(), false, "cam mesh mat box"},
        {{"geometry"}, false, "mesh box"},
        {StringVector(), true, "mat mesh cam box"},
        {{"geometry", "camera"}, true, "mesh cam box"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // This constructor takes the list, the type names to keep, and whether to order.
        auto* it = new NodeIterator(graph.all(), c.types, c.ordered);
        EXPECT_EQ(walk(it), c.expected);
        it->decRef();
    }
}

TEST_F(NodeIteratorTest, EveryDefinitionFallsInTheFirstCategoryThatTakesIt) {
    const struct {
        const char* type;
        StringVector bases;
        const char* category;
    } cases[] = {
        {"sky", {"environment"}, "environment"},
        {"groundPlane", {}, "environment"},
        {"thinLens", {"lens"}, "camera"},
        {"tonemapping", {}, "camera"},
        {"sphereLight", {"light"}, "light"},
        {"mesh", {"geometry"}, "geometry"},
        {"modifier", {}, "geometry"},
        {"standard", {"material"}, "material"},
        {"thinFilm", {}, "material"},
        {"layeredTexture", {"material", "texture"}, "material"},
        {"noise", {"texture"}, "texture"},
        {"texform", {}, "maths"},
        {"dir", {}, "path"},
        {"beauty", {"renderPass"}, "pass"},
        {"settings", {"node"}, "misc."},
    };
    FakeGraph graph;
    // categoryOf judges a definition by its type name and bases. A definition matching several
    // categories goes to the earliest in categories(); for example, bases material and texture
    // give material.
    for (const auto& c : cases)
        EXPECT_EQ(NodeIterator::categoryOf(graph.add(c.type, c.type, c.bases)), c.category) << c.type;
    // categories() lists the categories in the order they are tried.
    EXPECT_EQ(NodeIterator::categories().join(","),
              "environment,camera,light,geometry,material,texture,maths,path,pass,misc.");
}

TEST_F(NodeIteratorTest, DefinitionsAreListedWholeOrByCategory) {
    FakeGraph graph;
    GraphNode* sensor = graph.add("sensor", "sensor");
    GraphNode* lens = graph.add("lens", "lens");
    graph.add("standard", "standard", {"material"});
    graph.add("layered", "layered", {"material", "texture"});
    graph.add("noise", "noise", {"texture"});
    graph.add("settings", "settings");
    sensor->refer(lens);
    lens->refer(sensor);  // a cycle: ordered lists keep the given order
    GraphNode* region = graph.add("region", "region");
    region->refer(graph.add("aperture", "lensFilter"));
    const NodePtrs defs = graph.all();
    // An empty category lists every definition in the given order. A named category lists its
    // members in name order, for example aperture lens region sensor. Names match
    // case-sensitively, so "Camera" and unknown names list nothing.
    const struct {
        const char* category;
        bool ordered;
        const char* expected;
    } cases[] = {
        {"", false, "sensor lens standard layered noise settings region aperture"},
        {"camera", false, "aperture lens region sensor"},
        {"material", false, "layered standard"},
        {"texture", false, "noise"},
        {"misc.", false, "settings"},
        {"light", false, ""},
        {"unknown", false, ""},
        {"Camera", false, ""},
    };
    // Every case above is unordered, and none of them may log.
    zr::test::ProcessLogCapture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category);
        auto* it = new NodeIterator(defs, String(c.category), c.ordered);
        EXPECT_EQ(walk(it), c.expected);
        it->decRef();
    }
    EXPECT_TRUE(log.messages().empty());

    // Ordering everything meets the sensor/lens cycle, so the given order is kept and kCycleText
    // is logged once.
    auto* all = new NodeIterator(defs, String(), true);
    EXPECT_EQ(walk(all), "sensor lens standard layered noise settings region aperture");
    all->decRef();
    EXPECT_EQ(log.texts(), std::vector<std::string>{kCycleText});
}

TEST_F(NodeIteratorTest, AnOrderedCategoryPutsDependenciesFirst) {
    FakeGraph graph;
    GraphNode* region = graph.add("region", "region");
    GraphNode* aperture = graph.add("aperture", "lensFilter");
    graph.add("sky", "sky", {"environment"});
    region->refer(aperture);
    aperture->refer(graph.add("noise", "noise", {"texture"}));
    // An ordered category also brings in its members' dependencies: noise, a texture, comes before
    // aperture, while sky, which no member reaches, stays out.
    auto* it = new NodeIterator(graph.all(), String("camera"), true);
    EXPECT_EQ(walk(it), "noise aperture region");
    it->decRef();
}

}  // namespace
}  // namespace zr::kesto_sdk
