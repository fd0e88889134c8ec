/*
 * Tests the queries a node answers about its content and surroundings: content hashes under skip
 * lists, dependency lists, position in and traversal of a "children" hierarchy, parenting, path
 * nodes built from dir, file and ext strings, icons, text output, and paths below a node. The
 * first fixture builds nodes in a FakeScene through impl::Node and its impl inputs. The second
 * repeats key checks through the ks::Scene and ks::Node handles. Each fixture compares the live
 * counts it tracks with their values at construction.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform/CoreIcons.h"
#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/icons/FallbackNodeSvg.h"
#include "kesto_sdk/icons/NodeIcons.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/nodes/NodeFixtures.h"
#include "kesto_sdk/nodes/NodeIterator.h"
#include "kesto_sdk/nodes/Path.h"
#include "kesto_sdk/nodes/PathIterator.h"
#include "kesto_sdk/scene/Scene.h"
#include "tests/core/platform/LogCapture.h"

namespace {

using zr::String;
using zr::StringVector;
using zr::kesto_sdk::AttrType;
using zr::kesto_sdk::impl::AttrValue;
using zr::kesto_sdk::impl::Input;
using zr::kesto_sdk::impl::Node;
using zr::kesto_sdk::impl::NodeIterator;
using zr::kesto_sdk::impl::Output;
using zr::kesto_sdk::impl::PathIterator;
using zr::kesto_sdk::interfaces::IInput;
using zr::kesto_sdk::interfaces::INode;
using zr::kesto_sdk::interfaces::INodeIterator;
using zr::kesto_sdk::test::FakeScene;
using zr::kesto_sdk::test::in;
using zr::kesto_sdk::test::LiveCounts;
using zr::kesto_sdk::test::out;
using zr::test::ProcessLogCapture;

// The names an iterator lists, blank-separated; it is released.
std::string names(INodeIterator* it) {
    std::string text;
    // A null iterator gives "(null)", so a failed query shows up in the comparison. Every other
    // iterator is released here, so callers must pass a fresh one and not use it afterwards.
    if (!it) return "(null)";
    for (INode* node = it->first(); node; node = it->next())
        text += (text.empty() ? "" : " ") + std::string(node->name().buf());
    it->decRef();
    return text;
}

Input* input(Node* node, const char* name) { return node->findInputNamed(String(name)); }

// These helpers fail through ASSERT_TRUE when a value or attachment is refused; being void
// helpers, they return from the helper only, not from the calling test.
void refer(Input* from, INode* to) { ASSERT_TRUE(from->assignValue(AttrValue(to))); }
void setText(Input* input, const char* text) { ASSERT_TRUE(input->assignValue(AttrValue(String(text)))); }
void setReal(Input* input, double x) { ASSERT_TRUE(input->assignValue(AttrValue(x))); }
// Connects `to` to the output "out" of `from`.
void connect(Input* to, Node* from) { ASSERT_TRUE(to->attachTo(from->findOutputNamed(String("out")))); }

class NodeQueriesTest : public ::testing::Test {
protected:
    // Iterator, path iterator and path live counts must equal those read when the fixture was
    // constructed.
    void TearDown() override {
        EXPECT_EQ(NodeIterator::liveCount(), m_iterators);
        EXPECT_EQ(PathIterator::liveCount(), m_pathIterators);
        EXPECT_EQ(zr::kesto_sdk::impl::Path::liveCount(), m_paths);
    }

    /// The "n" type: Real "x" and "y", Node "ref", an array of nodes "list", output "out".
    Node* type() {
        // Defined on first use and reused by every later add() in the test.
        if (!m_type) {
            m_type = scene.define("n");
            m_type->createInput(String("x"), AttrType::Real);
            m_type->createInput(String("y"), AttrType::Real);
            m_type->createInput(String("ref"), AttrType::Node);
            m_type->createArray(String("list"), AttrType::Node);
            m_type->createOutput(String("out"), AttrType::Real);
        }
        return m_type;
    }
    Node* add(const char* name) { return scene.create(type(), name); }

    /// A path node type: "dir", "file" and "ext" strings, deriving from `base`.
    Node* pathNode(const char* typeName, const char* name, const char* base = nullptr) {
        Node* proto = scene.define(typeName);
        // When base is given, it becomes the type's only base.
        if (base) proto->setBases(StringVector{String(base)});
        proto->createInput(String("dir"), AttrType::String);
        proto->createInput(String("file"), AttrType::String);
        proto->createInput(String("ext"), AttrType::String);
        return scene.create(proto, name);
    }

    /// An xform type with a "children" array of nodes.
    Node* xform(const char* name) {
        if (!m_xform) {
            m_xform = scene.define("xform");
            m_xform->createArray(String("children"), AttrType::Node);
        }
        return scene.create(m_xform, name);
    }
    // Appends one element per kid to the "children" array and sets it to that kid, so a kid listed
    // twice appears twice.
    void parent(Node* parentNode, std::initializer_list<INode*> kids) {
        Input* list = input(parentNode, "children");
        for (INode* kid : kids) refer(in(list->appendElement()), kid);
    }

    LiveCounts live;  // first: checked after everything below has gone
    FakeScene scene;

private:
    Node* m_type = nullptr;
    Node* m_xform = nullptr;
    int64_t m_iterators = NodeIterator::liveCount();
    int64_t m_pathIterators = PathIterator::liveCount();
    int64_t m_paths = zr::kesto_sdk::impl::Path::liveCount();
};

// ---- Hash ----

TEST_F(NodeQueriesTest, EqualContentHashesEqualAndAnyDifferenceShows) {
    FakeScene other;
    // Builds the same two-node graph in either scene: down refers to up, and down's x is connected
    // to up's out.
    auto build = [](FakeScene& s, double x) {
        Node* proto = s.define("n");
        proto->createInput(String("x"), AttrType::Real);
        proto->createInput(String("ref"), AttrType::Node);
        proto->createOutput(String("out"), AttrType::Real);
        Node* up = s.create(proto, "up");
        Node* down = s.create(proto, "down");
        setReal(input(up, "x"), x);
        refer(input(down, "ref"), up);
        connect(input(down, "x"), up);
        return down;
    };
    Node* a = build(scene, 1.5);
    Node* b = build(other, 1.5);
    Node* otherUp = static_cast<Node*>(other.nodeNamed(String("up")));
    // A skip list whose one name matches nothing here; it switches on the non-empty-skip behaviour
    // without leaving anything out.
    const StringVector some{String("unused")};
    // Equal content in separate scenes hashes equal, with or without a skip list, and the hash is
    // not 0.
    EXPECT_EQ(a->hash(some), b->hash(some));
    EXPECT_EQ(a->hash(StringVector()), b->hash(StringVector()));
    EXPECT_NE(a->hash(some), 0u);
    // A change upstream reaches the hash through the node value once anything is skipped; with
    // nothing skipped a node value counts by its id.
    setReal(input(otherUp, "x"), 2.5);
    EXPECT_NE(a->hash(some), b->hash(some));
    // It reaches it through the connection in any case, unless the connected input is left out.
    EXPECT_NE(a->hash(StringVector()), b->hash(StringVector()));
    // Skip names match regardless of case. "X" and "REF" leave out inputs x and ref, which cuts
    // both routes to up, so the hashes agree again.
    const StringVector both{String("X"), String("REF")};
    EXPECT_EQ(a->hash(both), b->hash(both));
}

TEST_F(NodeQueriesTest, HashSkipRules) {
    Node* a = add("a");
    Node* b = add("b");
    // With nothing skipped the name counts, so two nodes of one type differ.
    EXPECT_NE(a->hash(StringVector()), b->hash(StringVector()));
    // With "name" skipped both start from the type name.
    EXPECT_EQ(a->hash(StringVector{String("NAME")}), b->hash(StringVector{String("NAME")}));
    // Skipping the node's own type name "n" makes its hash 0, whatever else is listed.
    EXPECT_EQ(a->hash(StringVector{String("other"), String("n")}), 0u);

    Node* base = scene.define("derived");
    base->setBases(StringVector{String("geometry")});
    // Skipping one of the node's bases also gives 0; skipping a base it lacks does not.
    EXPECT_EQ(base->hash(StringVector{String("geometry")}), 0u);
    EXPECT_NE(base->hash(StringVector{String("light")}), 0u);

    // A node value of a skipped type adds nothing of that node.
    Node* another = scene.define("derived2");
    another->setBases(StringVector{String("geometry")});
    refer(input(a, "ref"), base);
    const uint64_t withBase = a->hash(StringVector{String("geometry")});
    refer(input(a, "ref"), another);
    EXPECT_EQ(a->hash(StringVector{String("geometry")}), withBase);
}

TEST_F(NodeQueriesTest, TheDirOfAPathNodeStaysOutOfItsHash) {
    // Both types have the same three string inputs. Only the one named "path" leaves dir out;
    // "folder" counts it.
    Node* file = pathNode("path", "file");
    Node* other = pathNode("folder", "other");
    for (Node* node : {file, other}) setText(input(node, "file"), "a");
    const uint64_t fileBefore = file->hash(StringVector());
    const uint64_t otherBefore = other->hash(StringVector());
    for (Node* node : {file, other}) setText(input(node, "dir"), "/somewhere");
    EXPECT_EQ(file->hash(StringVector()), fileBefore);
    EXPECT_NE(other->hash(StringVector()), otherBefore);
    // The file name counts on both.
    setText(input(file, "file"), "b");
    EXPECT_NE(file->hash(StringVector()), fileBefore);
}

TEST_F(NodeQueriesTest, DiamondsHashThroughBothBranches) {
    const StringVector some{String("unused")};
    // Runs once with node values only, under a non-empty skip list so that they count by content,
    // and once with connections under an empty skip list.
    for (const bool connections : {false, true}) {
        Node* bottom = add(connections ? "bottomC" : "bottomR");
        Node* top = nullptr;
        Node* previous = bottom;
        // Two stacked diamonds: left and right both take previous, top lists both, and top becomes
        // previous for the next level, so bottom is reached through four routes.
        for (int i = 0; i < 2; ++i) {
            const std::string k = (connections ? "c" : "r") + std::to_string(i);
            Node* left = add(("left" + k).c_str());
            Node* right = add(("right" + k).c_str());
            top = add(("top" + k).c_str());
            refer(input(left, "ref"), previous);
            refer(input(right, "ref"), previous);
            refer(in(input(top, "list")->appendElement()), left);
            refer(in(input(top, "list")->appendElement()), right);
            if (connections) {
                connect(input(left, "x"), previous);
                connect(input(right, "x"), previous);
                connect(input(top, "x"), left);
                connect(input(top, "y"), right);
            }
            previous = top;
        }
        const StringVector skip = connections ? StringVector() : some;
        const uint64_t before = top->hash(skip);
        EXPECT_EQ(top->hash(skip), before);  // each call starts afresh
        setReal(input(bottom, "x"), 7.0);
        // The change at bottom must reach top through both levels.
        EXPECT_NE(top->hash(skip), before) << connections;
    }
}

TEST_F(NodeQueriesTest, OutputHashFollowsItsNodeUnlessSkipped) {
    Node* up = add("up");
    Output* o = up->findOutputNamed(String("out"));
    const uint64_t before = o->hash(StringVector());
    // Skipping "OUT", the output's name in another case, makes the output's hash 0.
    EXPECT_EQ(o->hash(StringVector{String("OUT")}), 0u);
    setReal(input(up, "x"), 3.0);
    // Changing an input of the owning node changes the output's hash.
    EXPECT_NE(o->hash(StringVector()), before);
}

TEST_F(NodeQueriesTest, ReferenceAndConnectionCyclesTerminate) {
    Node* a = add("a");
    Node* b = add("b");
    // Node values are followed into the nodes' hashes once the skip list is not empty.
    refer(input(a, "ref"), b);
    refer(input(b, "ref"), a);
    const StringVector skip{String("unused")};
    // With a node-value loop, hashing still returns, gives a stable non-zero value, and works from
    // either node.
    const uint64_t h = a->hash(skip);
    EXPECT_NE(h, 0u);
    EXPECT_EQ(a->hash(skip), h);
    EXPECT_NE(b->hash(skip), 0u);

    connect(input(a, "x"), b);
    connect(input(b, "x"), a);
    // A connection loop is added on top; hashing with an empty skip list also ends and repeats its
    // value.
    const uint64_t both = a->hash(StringVector());
    EXPECT_EQ(a->hash(StringVector()), both);
    EXPECT_EQ(a->hash(skip), a->hash(skip));

    input(a, "ref")->assignValue(AttrValue(static_cast<INode*>(nullptr)));  // no reference cycle left
}

TEST_F(NodeQueriesTest, HashOfALongChainNeedsNoDeepStack) {
    // Each c<i> refers to and is connected to c<i-1>, so both routes run 20000 nodes deep.
    std::vector<Node*> chain{add("c0")};
    for (int i = 1; i < 20000; ++i) {
        Node* next = add(("c" + std::to_string(i)).c_str());
        refer(input(next, "ref"), chain.back());
        connect(input(next, "x"), chain.back());
        chain.push_back(next);
    }
    // The non-empty skip list follows node values and the empty one follows connections; each must
    // get through the whole chain.
    EXPECT_NE(chain.back()->hash(StringVector{String("unused")}), 0u);
    EXPECT_NE(chain.back()->hash(StringVector()), 0u);
    // Each node lets go of the one before while the scene still holds both, so no release
    // runs down the chain.
    for (Node* node : chain) input(node, "ref")->assignValue(AttrValue(static_cast<INode*>(nullptr)));
}

// ---- Dependencies ----

TEST_F(NodeQueriesTest, DependenciesInGatheringOrder) {
    Node* a = add("a");
    Node* b = add("b");
    Node* c = add("c");
    Node* d = add("d");
    Node* e = add("e");
    refer(input(a, "ref"), b);
    refer(input(b, "ref"), d);
    connect(input(a, "y"), c);
    refer(in(input(a, "list")->appendElement()), e);
    connect(input(a, "x"), c);  // twice to the same node: listed once
    // Inputs in order: x (c), y (c), ref (b, then b's d), list (e).
    EXPECT_EQ(names(a->dependencies(false, false)), "c b d e");
    // None of d's inputs are linked, so it has no dependencies.
    EXPECT_EQ(names(d->dependencies(false, false)), "");
    // Downstream: the nodes connected to this node's output, and what those depend on.
    EXPECT_EQ(names(c->dependencies(false, true)), "a b d e");
}

TEST_F(NodeQueriesTest, DependenciesNeverHoldTheNodeItself) {
    Node* a = add("a");
    Node* b = add("b");
    connect(input(a, "x"), b);
    connect(input(b, "x"), a);
    // In a connection loop, a and b depend on each other, yet no list contains the node asked
    // about. The capture is opened before the ordered and downstream calls, which meet the loop.
    EXPECT_EQ(names(a->dependencies(false, false)), "b");
    ProcessLogCapture log;
    EXPECT_EQ(names(a->dependencies(true, false)), "b");
    EXPECT_EQ(names(a->dependencies(false, true)), "b");
}

TEST_F(NodeQueriesTest, OrderedDependenciesPutEachAfterWhatItUses) {
    Node* a = add("a");
    Node* b = add("b");
    Node* c = add("c");
    connect(input(a, "x"), b);
    connect(input(b, "x"), c);
    connect(input(a, "y"), c);
    // Gathering lists b before c; ordered, c comes first because b uses it.
    EXPECT_EQ(names(a->dependencies(false, false)), "b c");
    EXPECT_EQ(names(a->dependencies(true, false)), "c b");
}

// ---- Hierarchy ----

TEST_F(NodeQueriesTest, IndexInCodes) {
    Node* kid = add("kid");
    Node* noList = scene.define("bare");
    Node* realList = scene.define("realList");
    realList->createInput(String("children"), AttrType::Real);
    Node* realArray = scene.define("realArray");
    realArray->createArray(String("children"), AttrType::Real);
    Node* empty = xform("empty");
    Node* only = xform("only");
    parent(only, {kid});
    Node* others = xform("others");
    parent(others, {add("someone"), only});
    Node* later = xform("later");
    parent(later, {only, kid});

    struct Row {
        INode* parent;
        int64_t code;
    };
    // The codes are: -5 for null, -6 for the node itself, -4 with no "children" input, -3 when
    // "children" is a plain Real, -2 when it is an array of Reals, and -1 when the list is empty
    // or lacks kid. Otherwise the code is the element index, for example 1 in later, where kid is
    // the second element.
    const Row rows[] = {{nullptr, -5}, {kid, -6},   {noList, -4}, {realList, -3}, {realArray, -2},
                        {empty, -1},   {only, 0},   {others, -1}, {later, 1}};
    for (const Row& row : rows)
        EXPECT_EQ(kid->indexIn(row.parent), row.code) << (row.parent ? row.parent->name().buf() : "null");
}

TEST_F(NodeQueriesTest, ChildrenByDepthEachOnceInFirstVisitOrder) {
    Node* root = xform("root");
    Node* group = xform("group");
    Node* inner = xform("inner");
    Node* leaf = add("leaf");
    Node* deep = add("deep");
    parent(root, {group, leaf});
    parent(group, {leaf, inner});
    parent(inner, {deep});
    struct Row {
        int64_t depth;
        const char* expected;
    };
    // Depth 0 gives direct children, each extra level goes one deeper, and -1 has no limit. leaf,
    // met twice, is listed once, where first seen.
    for (const Row& row : {Row{0, "group leaf"}, Row{1, "group leaf inner"}, Row{2, "group leaf inner deep"},
                           Row{-1, "group leaf inner deep"}})
        EXPECT_EQ(names(root->children(row.depth)), row.expected) << row.depth;
    EXPECT_EQ(names(leaf->children(-1)), "");

    // A node met first deep and again shallower is still followed from the shallower place.
    Node* top = xform("top");
    parent(top, {group, inner});
    // From top, inner is met at depth 0 as well as under group, so deep, one level below it, falls
    // within depth 1.
    EXPECT_EQ(names(top->children(1)), "group leaf inner deep");

    // A cycle in the hierarchy ends.
    parent(inner, {root});
    // root is listed once as its own descendant, through inner, and the walk stops there.
    EXPECT_EQ(names(root->children(-1)), "group leaf inner deep root");
    // Emptying inner's children removes the root-group-inner loop before teardown.
    input(inner, "children")->clearInputs();
}

TEST_F(NodeQueriesTest, ParentToAndUnparentFrom) {
    Node* kid = add("kid");
    Node* dad = xform("dad");
    EXPECT_TRUE(kid->parentTo(dad));
    // A second parentTo with the same parent is refused and adds no element.
    EXPECT_FALSE(kid->parentTo(dad));
    EXPECT_EQ(input(dad, "children")->inputCount(), 1u);
    EXPECT_EQ(kid->indexIn(dad), 0);
    EXPECT_TRUE(kid->unparentFrom(dad));
    EXPECT_EQ(kid->indexIn(dad), -1);
    EXPECT_EQ(input(dad, "children")->inputCount(), 1u);  // the element stays, empty
    EXPECT_FALSE(kid->unparentFrom(dad));
    // A type without a "children" array is refused, and so is null.
    EXPECT_FALSE(kid->parentTo(scene.define("bare")));
    EXPECT_FALSE(kid->parentTo(nullptr));
}

// ---- Path nodes ----

TEST_F(NodeQueriesTest, AsPathJoinsTheThreeParts) {
    Node* file = pathNode("path", "file");
    struct Row {
        const char *dir, *name, *ext, *expected;
    };
    // A leading dot on ext is not doubled, an empty dir gives no separator, an empty ext gives no
    // dot, and an empty file name makes the whole path empty.
    const Row rows[] = {
        {"/data/img", "sky", "exr", "/data/img/sky.exr"}, {"/data/img", "sky", ".exr", "/data/img/sky.exr"},
        {"", "sky", "exr", "sky.exr"},                     {"/data", "sky", "", "/data/sky"},
        {"/data", "", "exr", ""},
    };
    for (const Row& row : rows) {
        setText(input(file, "dir"), row.dir);
        setText(input(file, "file"), row.name);
        setText(input(file, "ext"), row.ext);
        EXPECT_EQ(std::string(file->asPath().buf()), row.expected) << row.dir << "|" << row.name << "|" << row.ext;
    }
}

TEST_F(NodeQueriesTest, OnlyThreeStringInputsMakeAPathNode) {
    Node* real = pathNode("path", "real");
    EXPECT_TRUE(real->isPath());
    Node* wrong = scene.define("wrong");
    wrong->createInput(String("dir"), AttrType::String);
    wrong->createInput(String("file"), AttrType::String);
    // ext is a Real, so the type fails the three-string rule.
    wrong->createInput(String("ext"), AttrType::Real);
    EXPECT_FALSE(wrong->isPath());
    ProcessLogCapture log;
    // Reading it as a path gives an empty string and logs one message naming the node.
    EXPECT_TRUE(wrong->asPath().isEmpty());
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Cannot read node 'wrong' as a path."});
    EXPECT_FALSE(wrong->setPath(String("/a/b.c")));
}

TEST_F(NodeQueriesTest, SetPathSplitsAndStoresTheParts) {
    Node* file = pathNode("path", "file");
    EXPECT_TRUE(file->setPath(String("/data/img/sky.exr")));
    // The parts are stored as dir without a trailing slash, the name without its extension, and
    // ext with its dot.
    EXPECT_STREQ(input(file, "dir")->valueRef().text(), "/data/img");
    EXPECT_STREQ(input(file, "file")->valueRef().text(), "sky");
    EXPECT_STREQ(input(file, "ext")->valueRef().text(), ".exr");
    // The three-part overload takes ext without a dot and still joins it as .png.
    EXPECT_TRUE(file->setPath(String("/data"), String("sky"), String("png")));
    EXPECT_EQ(std::string(file->asPath().buf()), "/data/sky.png");
    // Without a file name the extension goes too.
    EXPECT_TRUE(file->setPath(String("/data"), String(""), String("png")));
    EXPECT_STREQ(input(file, "ext")->valueRef().text(), "");
}

// ---- Icons, help, text and copies ----

TEST_F(NodeQueriesTest, IconFallsBackToTheBasesThenToTheDefault) {
    // The UTF-8 byte-order mark, put in front of the icon to check that it is removed on the way
    // out.
    const String bom("\xEF\xBB\xBF");
    Node* own = scene.define("own");
    own->setIcon(bom + "<svg id='own'/>");
    EXPECT_EQ(std::string(own->svgIcon(true).buf()), "<svg id='own'/>");
    // svgIcon(true) asks for the node's own icon only; with an icon of its own, both calls return
    // it.
    EXPECT_EQ(std::string(own->svgIcon(false).buf()), "<svg id='own'/>");

    const StringVector coreNames = zr::icons::svgIconNames();
    ASSERT_FALSE(coreNames.empty());
    Node* derived = scene.define("derived");
    // The first base has no icon, so the second base's core icon is used, with its mark removed.
    // Asking for its own icon only gives an empty string.
    derived->setBases(StringVector{String("noIconHere"), coreNames[0]});
    EXPECT_TRUE(derived->svgIcon(true).isEmpty());
    EXPECT_EQ(derived->svgIcon(false), zr::icons::svgIcon(coreNames[0]).removeUtf8Bom());

    Node* plain = scene.define("plain");
    // With no icon of its own or from a base, the fallback node svg is returned.
    EXPECT_EQ(plain->svgIcon(false), zr::kesto_sdk::impl::fallbackNodeSvg().removeUtf8Bom());
}

TEST_F(NodeQueriesTest, WritingAsTextLeavesTheSerializingFlagAsItWas) {
    Node* node = add("a");
    // serialize leaves the flag as it found it: off stays off after serialize(true, true), and on
    // stays on after serialize(false, false).
    node->serialize(true, true);
    EXPECT_FALSE(node->serializing());
    node->setSerializing(true);
    node->serialize(false, false);
    EXPECT_TRUE(node->serializing());
    node->setSerializing(false);
}

TEST_F(NodeQueriesTest, ANodeWithoutASceneHasNoPathsByNameAndNoClone) {
    Node* loose = new Node(nullptr, String("xform"), String("loose"));
    // Without a scene, path queries by name or by node, and clone, all return null.
    EXPECT_EQ(loose->pathsTo(String("x"), false), nullptr);
    EXPECT_EQ(loose->firstPathTo(String("x"), false), nullptr);
    EXPECT_EQ(loose->clone(false), nullptr);
    EXPECT_EQ(loose->pathsTo(static_cast<INode*>(nullptr), false), nullptr);
    EXPECT_EQ(loose->firstPathTo(static_cast<INode*>(nullptr), false), nullptr);
    loose->decRef();
}

TEST_F(NodeQueriesTest, PathsBelowANode) {
    Node* root = xform("root");
    Node* group = xform("group");
    Node* leaf = add("leaf");
    parent(root, {group, leaf});
    // leaf sits directly under root and also under group, so root has three paths below it: to
    // group, to leaf, and to leaf through group.
    parent(group, {leaf});
    auto count = [](zr::kesto_sdk::interfaces::IPathIterator* it) {
        const uint64_t n = it ? it->count() : 0;
        if (it) it->decRef();
        return n;
    };
    EXPECT_EQ(count(root->paths(String(), false)), 3u);
    // With type "n", only the two paths ending at leaf count.
    EXPECT_EQ(count(root->paths(String("n"), false)), 2u);
    EXPECT_EQ(count(root->pathsTo(leaf, false)), 2u);
    EXPECT_EQ(count(root->pathsTo(String("leaf"), false)), 2u);
    zr::kesto_sdk::interfaces::IPath* first = root->firstPathTo(String("leaf"), false);
    ASSERT_NE(first, nullptr);
    // The path through group comes first, with parts joined by '|'.
    EXPECT_EQ(std::string(first->path().buf()), "root|group|leaf");
    first->decRef();
}

}  // namespace

// ---- On real scenes ----

namespace ks = zr::kesto_sdk;

// Reaches the impl input behind a handle's named input, so the impl-level helpers above can set
// it.
Input* inputOf(const ks::Node& node, const char* name) { return static_cast<Input*>(node.input(name).impl()); }

class NodeQueriesSceneTest : public ::testing::Test {
protected:
    // The live counts of scenes, nodes, inputs and outputs must be back at their values from
    // construction.
    void TearDown() override {
        EXPECT_EQ(ks::impl::Scene::liveCount(), m_scenes);
        EXPECT_EQ(Node::liveCount(), m_nodes);
        EXPECT_EQ(Input::liveCount(), m_inputs);
        EXPECT_EQ(Output::liveCount(), m_outputs);
    }

    // A "shader" type (Real "x" and "y", Node "ref", output "out") and an "xform" with
    // "children", defined in `scene`.
    static void define(ks::Scene& scene) {
        ks::Node shader = scene.defineNode("shader");
        shader.createInput("x", AttrType::Real);
        shader.createInput("y", AttrType::Real);
        shader.createInput("ref", AttrType::Node);
        shader.createOutput("out", AttrType::Real);
        scene.defineNode("xform").createArray("children", AttrType::Node);
    }
    // A chain base <- middle <- top through "x", with top referring to `extra`.
    static ks::Node chain(ks::Scene& scene, double x) {
        // base's out feeds middle's x and middle's out feeds top's x; extra is reached from top
        // only through ref.
        ks::Node base = scene.createNode("shader", "base");
        ks::Node middle = scene.createNode("shader", "middle");
        ks::Node top = scene.createNode("shader", "top");
        setReal(inputOf(base, "x"), x);
        inputOf(middle, "x")->attachTo(static_cast<Output*>(base.output("out").impl()));
        inputOf(top, "x")->attachTo(static_cast<Output*>(middle.output("out").impl()));
        refer(inputOf(top, "ref"), scene.createNode("shader", "extra").impl());
        return top;
    }

private:
    int64_t m_scenes = ks::impl::Scene::liveCount();
    int64_t m_nodes = Node::liveCount();
    int64_t m_inputs = Input::liveCount();
    int64_t m_outputs = Output::liveCount();
};

TEST_F(NodeQueriesSceneTest, HashAndDependenciesOverConnectedNodes) {
    ks::Scene one, two;
    define(one);
    define(two);
    ks::Node a = chain(one, 0.5);
    ks::Node b = chain(two, 0.5);
    const StringVector some{String("unused")};
    // Two scenes with the same content hash alike, with and without a skip list.
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_EQ(a.hash(some), b.hash(some));
    // A referenced node's content counts once anything is skipped.
    setReal(inputOf(two.findNode("extra"), "x"), 0.25);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_NE(a.hash(some), b.hash(some));
    // A connected node's content counts in any case.
    setReal(inputOf(one.findNode("extra"), "x"), 0.25);
    setReal(inputOf(two.findNode("base"), "x"), 0.75);
    EXPECT_NE(a.hash(), b.hash());

    // Gathering order: middle and base through the chain on x, then extra through ref.
    ks::NodeVector deps = a.dependencies();
    ASSERT_EQ(deps.size(), 3u);
    EXPECT_EQ(deps[0].name(), "middle");
    EXPECT_EQ(deps[1].name(), "base");
    EXPECT_EQ(deps[2].name(), "extra");
    ks::NodeVector ordered = a.dependencies(true);
    ASSERT_EQ(ordered.size(), 3u);
    EXPECT_EQ(ordered[0].name(), "base");
    // Downstream of base there are 3 nodes, with middle, the one connected to base's out, first.
    ks::NodeVector users = one.findNode("base").dependencies(false, true);
    ASSERT_EQ(users.size(), 3u);
    EXPECT_EQ(users[0].name(), "middle");
}

TEST_F(NodeQueriesSceneTest, HierarchyAndPathNodesThroughHandles) {
    ks::Scene scene;
    define(scene);
    ks::Node root = scene.createNode("xform", "root");
    ks::Node leaf = scene.createNode("shader", "leaf");
    EXPECT_EQ(leaf.indexIn(root), -1);
    refer(in(inputOf(root, "children")->appendElement()), leaf.impl());
    EXPECT_EQ(leaf.indexIn(root), 0);
    // A node tested against itself gives -6, and a shader, which has no "children" input, gives -4
    // when used as a parent.
    EXPECT_EQ(root.indexIn(root), -6);
    EXPECT_EQ(leaf.indexIn(leaf), -6);
    EXPECT_EQ(root.indexIn(leaf), -4);

    ks::Node file = scene.createNode("path", "file");  // defined on the way, with no inputs of a path
    EXPECT_FALSE(file.isPath());
    ks::Node def = scene.findDef("path");
    // Adding the three string inputs to the definition afterwards makes nodes later created from
    // it path nodes.
    for (const char* part : {"dir", "file", "ext"}) def.createInput(part, AttrType::String);
    ks::Node image = scene.createNode("path", "image");
    ASSERT_TRUE(image.isPath());
    setText(inputOf(image, "dir"), "/textures");
    setText(inputOf(image, "file"), "wood");
    setText(inputOf(image, "ext"), "png");
    EXPECT_EQ(image.asPath(), "/textures/wood.png");
    // A path node's display name is its file name with extension.
    EXPECT_EQ(image.displayName(), "wood.png");
    // No icon of its own: the registered icon of its first base, "node" (a type defined on the
    // way has that one base).
    EXPECT_EQ(image.svgIcon(), zr::kesto_sdk::impl::findSvg(String("node")));
    EXPECT_FALSE(image.svgIcon().isEmpty());
    // Asking for its own icon only gives an empty string.
    EXPECT_TRUE(image.svgIcon(true).isEmpty());
    inputOf(root, "children")->clearInputs();
}

TEST_F(NodeQueriesSceneTest, SetPathIsOneUndoStep) {
    ks::Scene scene;
    ks::Node def = scene.defineNode("path");
    for (const char* part : {"dir", "file", "ext"}) def.createInput(part, AttrType::String);
    ks::Node image = scene.createNode("path", "image");
    // The name is set before undo is enabled and cleared, so only setPath's changes can be
    // recorded.
    ASSERT_TRUE(static_cast<IInput*>(inputOf(image, "name"))->set(String("Sky")));
    scene.enableUndo();
    scene.clearUndo();
    // Setting all three parts records one undo entry, not one per input.
    ASSERT_TRUE(image.setPath(String("/textures/wood.png")));
    EXPECT_EQ(image.asPath(), "/textures/wood.png");
    StringVector undo = scene.undoList();
    ASSERT_EQ(undo.size(), 1u);
    EXPECT_EQ(std::string(undo[0].buf()), "Sky = ");
    // Setting the same path again changes nothing and records nothing.
    ASSERT_TRUE(image.setPath(String("/textures/wood.png")));
    EXPECT_EQ(scene.undoList().size(), 1u);  // nothing changed, nothing recorded
}

TEST_F(NodeQueriesSceneTest, ParentingInAScene) {
    ks::Scene scene;
    define(scene);
    ks::Node outer = scene.createNode("xform", "outer");
    ks::Node inner = scene.createNode("xform", "inner");
    ks::Node leaf = scene.createNode("shader", "leaf");
    ASSERT_TRUE(inner.parentTo(outer));
    ASSERT_TRUE(leaf.parentTo(inner));
    EXPECT_EQ(leaf.indexIn(inner), 0);
    // With no depth limit: inner, then leaf; depth 0 gives inner alone.
    ks::NodeVector below = outer.children(-1);
    ASSERT_EQ(below.size(), 2u);
    EXPECT_EQ(below[1].name(), "leaf");
    EXPECT_EQ(outer.children(0).size(), 1u);
    ks::Path path = outer.firstPathTo(leaf);
    ASSERT_TRUE(path);
    EXPECT_EQ(path.path(), "outer|inner|leaf");

    // Making the outer xform a child of its own child is refused, and leaves no empty element.
    zr::test::ProcessLogCapture quiet;
    // inner is already under outer, so putting outer under inner would form a loop. The refused
    // call leaves inner's list holding just leaf.
    EXPECT_FALSE(outer.parentTo(inner));
    EXPECT_EQ(inner.input("children").inputCount(), 1u);
    inputOf(inner, "children")->clearInputs();
    inputOf(outer, "children")->clearInputs();
}
