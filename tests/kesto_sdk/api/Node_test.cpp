/*
 * Tests the Node handle over an INode. A null handle must answer a neutral value for each method
 * without logging, and must give list results that share no storage. A handle over a mocked node
 * must forward its arguments, build lists from iterators or counts, and leave reference counts
 * right for both borrowed and handed-over results. An operation that throws must turn into its
 * neutral value plus one log line. MockNode gets one mock per operation from the op lists, and the
 * NodeHandle fixture gives each test a NiceMock node held by the handle `owner`.
 */
#include "kesto_sdk/api/Node.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "core/platform/LogCapture.h"
#include "kesto_sdk/api/Iterators.h"
#include "kesto_sdk/icons/FallbackNodeSvg.h"
#include "tests/kesto_sdk/api/Fakes.h"

namespace zr::kesto_sdk {
namespace {

using fakes::NodeList;
using fakes::PathList;
using testing::_;
using testing::An;
using testing::Matcher;
using testing::NiceMock;
using testing::Return;
using testing::Throw;

// Each .def file expands ZR_OP once per operation, so defining it as ZR_MOCK_OP turns every
// operation of both lists into a mock method. It is undefined afterwards so that later includes
// can pick their own expansion.
class MockNode : public fakes::Fake<interfaces::INode> {
public:
#define ZR_OP ZR_MOCK_OP
#include "kesto_sdk/api/ops/IInputContainer.def"
#include "kesto_sdk/api/ops/INode.def"
#undef ZR_OP
};

// Every test gets a fresh mocked node and a handle `owner` holding it, and tests set expectations
// on `node` before calling through `owner`.
class NodeHandle : public fakes::LeakCheckedTest {
protected:
    void TearDown() override {
        // `owner` is a member that would otherwise be destroyed only after TearDown. Releasing it
        // first means its node is gone before the base class compares the live count.
        owner = Node();
        LeakCheckedTest::TearDown();
    }

    // A node held by its owner (the handle `owner`), as a scene holds its nodes.
    MockNode* node = new NiceMock<MockNode>;
    // `owner` is built from `node`, so it must stay declared after it. NiceMock lets calls that
    // carry no expectation pass without warnings.
    Node owner{node};
};

// True only for a BufRef with every field zero, null or false: the neutral answer expected from
// pointCloud on a null handle.
bool isZero(const BufRef& b) {
    return b.ptr == nullptr && b.type == DataType::Null && b.count == 0 && b.stride == 0 && b.offset == 0 &&
           !b.takeOwnership;
}

// A list result of a null handle is a new, empty vector of its own.
template <class Vector>
bool isNewEmpty(const Vector& v) {
    // !isNull separates a vector with storage of its own from a null vector handle, so an empty
    // but null result fails this check.
    return !v.isNull() && v.empty();
}

// One row per method of the handle. Each lambda takes the Node by value, so copying the null
// handle is exercised too. The log capture proves that no neutral answer writes a message.
TEST(NodeNullHandle, EveryMethodAnswersItsNeutralValueWithoutLogging) {
    // svgIcon(false) on a null handle is expected to answer the built-in fallback icon with its
    // byte order mark removed, while svgIcon(true) answers an empty string.
    const String fallback = impl::fallbackNodeSvg().removeUtf8Bom();
    struct Case {
        const char* call;
        std::function<bool(const Node&)> holds;
    };
    // clang-format off
    const Case cases[] = {
        {"subscribe",            [](Node n) { return !n.subscribe(nullptr); }},
        {"unsubscribe",          [](Node n) { return !n.unsubscribe(nullptr); }},
        {"unsubscribeAll",       [](Node n) { return !n.unsubscribeAll(); }},
        {"meta",                 [](Node n) { return n.meta().isNull(); }},
        {"scene(false)",         [](Node n) { return n.scene().isNull(); }},
        {"scene(true)",          [](Node n) { return n.scene(true).isNull(); }},
        {"hash",                 [](Node n) { return n.hash(StringVector{"name"}) == 0; }},
        {"dirty(false)",         [](Node n) { return !n.dirty(); }},
        {"dirty(true)",          [](Node n) { return !n.dirty(true); }},
        {"setDirty",             [](Node n) { n.setDirty(true); return true; }},
        {"type",                 [](Node n) { return n.type().isEmpty(); }},
        {"typeDesc",             [](Node n) { return n.typeDesc().isEmpty(); }},
        {"bases",                [](Node n) { return n.bases().size() == 0; }},
        {"convertTo",            [](Node n) { return n.convertTo("mesh").isNull(); }},
        {"isAbstract",           [](Node n) { return !n.isAbstract(); }},
        {"isInternal",           [](Node n) { return !n.isInternal(); }},
        {"isTypeOf(String)",     [](Node n) { return !n.isTypeOf("node"); }},
        {"isTypeOf(vector)",     [](Node n) { return !n.isTypeOf(StringVector{"node"}); }},
        {"id",                   [](Node n) { return n.id().isEmpty(); }},
        {"name",                 [](Node n) { return n.name().isEmpty(); }},
        {"label",                [](Node n) { return n.label("en").isEmpty(); }},
        {"help",                 [](Node n) { return n.help().isEmpty(); }},
        {"layout",               [](Node n) { return n.layout().isNull(); }},
        {"displayName",          [](Node n) { return n.displayName().isEmpty(); }},
        {"setDisplayName",       [](Node n) { return !n.setDisplayName("x"); }},
        {"findInput",            [](Node n) { return n.findInput("a.b").isNull(); }},
        {"findOutput",           [](Node n) { return n.findOutput("a.out").isNull(); }},
        {"parseInputPath",       [](Node n) { return n.parseInputPath("a[0]").isNull(); }},
        {"hasOutput(String)",    [](Node n) { return !n.hasOutput("out"); }},
        {"hasOutput(index)",     [](Node n) { return !n.hasOutput(0, AttrType::Real); }},
        {"outputCount",          [](Node n) { return n.outputCount() == 0; }},
        {"output(String)",       [](Node n) { return n.output("out").isNull(); }},
        {"output(index)",        [](Node n) { return n.output(0).isNull(); }},
        {"createOutput",         [](Node n) { return n.createOutput("out", AttrType::Real).isNull(); }},
        {"removeOutput(String)", [](Node n) { return !n.removeOutput("out"); }},
        {"removeOutput(index)",  [](Node n) { return !n.removeOutput(0); }},
        {"removeLastOutput",     [](Node n) { return !n.removeLastOutput(); }},
        {"clearOutputs",         [](Node n) { return !n.clearOutputs(); }},
        {"isPath",               [](Node n) { return !n.isPath(); }},
        {"asPath",               [](Node n) { return n.asPath().isEmpty(); }},
        {"setPath(path)",        [](Node n) { return !n.setPath("/a/b.png"); }},
        {"setPath(dir, file, ext)", [](Node n) { return !n.setPath("/a", "b", "png"); }},
        {"children",             [](Node n) { return isNewEmpty(n.children()); }},
        {"indexIn(null)",        [](Node n) { return n.indexIn(Node()) == -1; }},
        {"indexIn(itself)",      [](Node n) { return n.indexIn(n) == -1; }},
        {"parentTo",             [](Node n) { return !n.parentTo(Node()); }},
        {"unparentFrom",         [](Node n) { return !n.unparentFrom(Node()); }},
        {"paths(String)",        [](Node n) { return isNewEmpty(n.paths("mesh")); }},
        {"paths(vector)",        [](Node n) { return isNewEmpty(n.paths(StringVector{"mesh"}, true)); }},
        {"pathsTo(Node)",        [](Node n) { return isNewEmpty(n.pathsTo(Node())); }},
        {"pathsTo(String)",      [](Node n) { return isNewEmpty(n.pathsTo("cube")); }},
        {"firstPathTo(Node)",    [](Node n) { return n.firstPathTo(Node()).isNull(); }},
        {"firstPathTo(String)",  [](Node n) { return n.firstPathTo("cube", true).isNull(); }},
        {"libInfo",              [](Node n) { return n.libInfo().isNull(); }},
        {"libPath",              [](Node n) { return n.libPath().isEmpty(); }},
        {"libID",                [](Node n) { return n.libID().isEmpty(); }},
        {"hasNodeInit",          [](Node n) { return !n.hasNodeInit(); }},
        {"hasNodePrep",          [](Node n) { return !n.hasNodePrep(); }},
        {"hasNodeEval",          [](Node n) { return !n.hasNodeEval(); }},
        {"hasNodeModify",        [](Node n) { return !n.hasNodeModify(); }},
        {"hasNodeChanged",       [](Node n) { return !n.hasNodeChanged(); }},
        {"hasNodeFree",          [](Node n) { return !n.hasNodeFree(); }},
        {"nodePrep",             [](Node n) { return !n.nodePrep(); }},
        {"nodeModify",           [](Node n) { return !n.nodeModify(nullptr, Node()); }},
        {"nodeChanged",          [](Node n) { return !n.nodeChanged(Input()); }},
        {"data",                 [](Node n) { return n.data() == nullptr; }},
        {"svgIcon(false)",       [&](Node n) { return n.svgIcon(false) == fallback; }},
        {"svgIcon(true)",        [](Node n) { return n.svgIcon(true).isEmpty(); }},
        {"htmlHelp",             [](Node n) { return n.htmlHelp(true, "en").isEmpty(); }},
        {"dependencies",         [](Node n) { return isNewEmpty(n.dependencies(true, true)); }},
        {"serialize",            [](Node n) { return n.serialize(true, true).isEmpty(); }},
        {"clone",                [](Node n) { return n.clone(true).isNull(); }},
        {"checkMesh",            [](Node n) { return n.checkMesh().isEmpty(); }},
        {"pointCloudCount",      [](Node n) { return n.pointCloudCount() == 0; }},
        {"pointCloud",           [](Node n) { return isZero(n.pointCloud(0.5, 10)); }},
        {"renderSvg",            [](Node n) { return n.renderSvg(64, 64, 0xFF000000u, true).isNull(); }},
        {"createInput",          [](Node n) { return n.createInput("a", AttrType::Real).isNull(); }},
        {"createArray",          [](Node n) { return n.createArray("a", AttrType::Node).isNull(); }},
        {"hasInput(String)",     [](Node n) { return !n.hasInput("a"); }},
        {"hasInput(index)",      [](Node n) { return !n.hasInput(0, AttrType::Real); }},
        {"inputCount",           [](Node n) { return n.inputCount() == 0; }},
        {"input(String)",        [](Node n) { return n.input("a").isNull(); }},
        {"input(index)",         [](Node n) { return n.input(0).isNull(); }},
        {"[String]",             [](Node n) { return n["a"].isNull(); }},
        {"[index]",              [](Node n) { return n[uint64_t(0)].isNull(); }},
        {"removeInput(String)",  [](Node n) { return !n.removeInput("a"); }},
        {"removeInput(index)",   [](Node n) { return !n.removeInput(0); }},
        {"removeLastInput",      [](Node n) { return !n.removeLastInput(); }},
        {"clearInputs",          [](Node n) { return !n.clearInputs(); }},
        {"inputs",               [](Node n) { return isNewEmpty(n.inputs()); }},
        {"outputs",              [](Node n) { return isNewEmpty(n.outputs()); }},
    };
    // clang-format on
    test::ProcessLogCapture capture;
    // The null handle must test as null and convert to false before any row is run.
    const Node null;
    EXPECT_TRUE(null.isNull());
    EXPECT_FALSE(null);
    for (const Case& c : cases)
        EXPECT_TRUE(c.holds(null)) << c.call;
    // The capture spans every row above, so a single log line from any method fails this check.
    EXPECT_TRUE(capture.messages().empty());
}

// Two calls to children on the same null handle must give separate storage. Pushing an element
// into `a` must therefore leave `b` at size 0.
TEST(NodeNullHandle, ListResultsAreNeverShared) {
    const Node null;
    NodeVector a = null.children();
    NodeVector b = null.children();
    EXPECT_NE(a.impl(), b.impl());
    a.push_back(Node());
    EXPECT_EQ(b.size(), 0u);
}

TEST(NodeNullHandle, FallbackIconIsASquareSvgWithoutByteOrderMark) {
    const String icon = Node().svgIcon(false);
    const std::string text(icon.buf(), icon.len());
    // rfind with position 0 returns 0 only when the text starts with the three BOM bytes, so any
    // other result means no mark is present.
    EXPECT_NE(text.rfind("\xEF\xBB\xBF", 0), 0u);
    EXPECT_NE(text.find("<svg"), std::string::npos);
    // The viewBox of 0 0 288 288 has equal width and height, which is what makes the icon square.
    EXPECT_NE(text.find("viewBox=\"0 0 288 288\""), std::string::npos);
    EXPECT_NE(text.find("</svg>"), std::string::npos);
}

// ---- Forwarding through a fake node ----

TEST_F(NodeHandle, NodeListsOutliveTheirIterator) {
    // Each row sets the expectation that hands the iterator out and runs the matching handle call,
    // so both list operations share one body.
    struct Case {
        const char* call;
        std::function<void(MockNode&, interfaces::INodeIterator*)> expect;
        std::function<NodeVector(const Node&)> run;
    };
    const Case cases[] = {
        {"children", [](MockNode& n, auto* it) { EXPECT_CALL(n, children(2)).WillOnce(Return(it)); },
         [](const Node& h) { return h.children(2); }},
        {"dependencies",
         [](MockNode& n, auto* it) { EXPECT_CALL(n, dependencies(true, false)).WillOnce(Return(it)); },
         [](const Node& h) { return h.dependencies(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // Two stub nodes, each held by its own owner handle, form the content of the list.
        auto* a = new fakes::StubNode;
        auto* b = new fakes::StubNode;
        Node ownerA(a), ownerB(b);
        c.expect(*node, new NodeList({a, b}));
        // The live count is taken after the iterator exists, so a drop by exactly one shows that
        // the handle call destroyed the iterator.
        const int live = fakes::fakesAlive();
        NodeVector list = c.run(owner);
        EXPECT_EQ(fakes::fakesAlive(), live - 1);  // the iterator went
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].impl(), a);
        EXPECT_EQ(list[1].impl(), b);
        // Once the iterator is gone, each node keeps two references: its owner's and the vector's.
        EXPECT_EQ(a->refs(), 2);  // its owner's and the list's
        ownerA = Node();
        // With the owner released, the vector's reference alone keeps the node alive.
        EXPECT_EQ(a->refs(), 1);  // the list keeps it alive
    }
}

TEST_F(NodeHandle, PathListsOutliveTheirIterator) {
    struct Case {
        const char* call;
        std::function<void(MockNode&, interfaces::IPathIterator*)> expect;
        std::function<PathVector(const Node&)> run;
    };
    // The pathsTo(Node) row must see this handle's raw pointer, so it captures `target` by
    // reference.
    Node target(new fakes::StubNode);
    const Case cases[] = {
        {"paths(String)",
         [](MockNode& n, auto* it) {
             // Matcher<String> picks the String overload of the overloaded paths mock, and the
             // bare "mesh" literal would not do that.
             EXPECT_CALL(n, paths(Matcher<String>(String("mesh")), true)).WillOnce(Return(it));
         },
         [](const Node& h) { return h.paths("mesh", true); }},
        {"paths(vector)",
         [](MockNode& n, auto* it) { EXPECT_CALL(n, paths(An<StringVector>(), false)).WillOnce(Return(it)); },
         [](const Node& h) {
             // The second argument is left to its default, which the expectation above matches as
             // false.
             return h.paths(StringVector{"mesh", "light"});
         }},
        {"pathsTo(Node)",
         [&](MockNode& n, auto* it) { EXPECT_CALL(n, pathsTo(target.impl(), false)).WillOnce(Return(it)); },
         [&](const Node& h) { return h.pathsTo(target); }},
        {"pathsTo(String)",
         [](MockNode& n, auto* it) {
             EXPECT_CALL(n, pathsTo(Matcher<String>(String("cube")), false)).WillOnce(Return(it));
         },
         [](const Node& h) { return h.pathsTo("cube"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        auto* p = new fakes::StubPath;
        Path ownerP(p);
        c.expect(*node, new PathList({p}));
        // As in the node lists, the live count is taken after the iterator is made, so live - 1
        // means the path iterator was released.
        const int live = fakes::fakesAlive();
        PathVector list = c.run(owner);
        EXPECT_EQ(fakes::fakesAlive(), live - 1);  // the iterator went
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].impl(), p);
        ownerP = Path();
        // With its owner gone, the path survives on the list's single reference.
        EXPECT_EQ(p->refs(), 1);  // the list's
    }
}

TEST_F(NodeHandle, NoIteratorIsAnEmptyList) {
    // children() with no argument forwards -1 to the node, and a null iterator must give a fresh,
    // empty, non-null vector.
    EXPECT_CALL(*node, children(-1)).WillOnce(Return(nullptr));
    EXPECT_TRUE(isNewEmpty(owner.children()));
}

// The walk over the handed-out list is expected to fail. The handle must then answer an empty list
// and release the iterator along with the reference it held on `a`, leaving `a` at its owner's 1.
// It must also log one "dependencies: walk failed" line.
TEST_F(NodeHandle, IteratorIsReleasedWhenTheWalkThrows) {
    test::ProcessLogCapture capture;
    auto* a = new fakes::StubNode;
    Node ownerA(a);
    // dependencies() with no arguments forwards false for both flags.
    EXPECT_CALL(*node, dependencies(false, false)).WillOnce(Return(new NodeList({a}, 1)));
    const int live = fakes::fakesAlive();
    EXPECT_TRUE(owner.dependencies().empty());
    EXPECT_EQ(fakes::fakesAlive(), live - 1);  // the iterator went
    EXPECT_EQ(a->refs(), 1);
    EXPECT_THAT(capture.texts(), testing::ElementsAre("dependencies: walk failed"));
}

// The node's first path is handed over with one reference already raised, and the handle adopts it
// without adding another. Compare renderSvg below, whose result starts at zero and is raised to 1.
TEST_F(NodeHandle, FirstPathToEndsWithOneReference) {
    // The node hands the path over with one reference for the caller.
    auto handedOver = [] {
        auto* p = new fakes::StubPath;
        p->incRef();
        return p;
    };
    auto* byNode = handedOver();
    auto* byName = handedOver();
    Node target(new fakes::StubNode);
    EXPECT_CALL(*node, firstPathTo(target.impl(), true)).WillOnce(Return(byNode));
    // The String overload is called without the flag, which forwards false.
    EXPECT_CALL(*node, firstPathTo(Matcher<String>(String("cube")), false)).WillOnce(Return(byName));
    // Passing a null Node handle reaches the node as a null INode pointer, and a null result gives
    // a null Path.
    EXPECT_CALL(*node, firstPathTo(static_cast<interfaces::INode*>(nullptr), false))
        .WillOnce(Return(nullptr));

    Path first = owner.firstPathTo(target, true);
    EXPECT_EQ(first.impl(), byNode);
    EXPECT_EQ(byNode->refs(), 1);
    Path named = owner.firstPathTo("cube");
    EXPECT_EQ(byName->refs(), 1);
    EXPECT_TRUE(owner.firstPathTo(Node()).isNull());

    const int live = fakes::fakesAlive();
    first = Path();
    named = Path();
    // Releasing both handles drops each path's only reference, so both fakes are destroyed.
    EXPECT_EQ(fakes::fakesAlive(), live - 2);
}

TEST_F(NodeHandle, RenderedIconEndsWithOneReference) {
    // The SVG arrives with no reference, so the handle must raise it once to own it.
    auto* svg = new fakes::StubSvg;  // new, count 0
    // The call below omits the last argument, so bgr is forwarded as false.
    EXPECT_CALL(*node, renderSvg(32, 16, 0xFFFFFFFFu, false)).WillOnce(Return(svg));
    Svg icon = owner.renderSvg(32, 16, 0xFFFFFFFFu);
    EXPECT_EQ(icon.impl(), svg);
    EXPECT_EQ(svg->refs(), 1);
    const int live = fakes::fakesAlive();
    // Resetting the handle drops the SVG's single reference and destroys it, which the live count
    // drop of one confirms.
    icon = Svg(nullptr);
    EXPECT_EQ(fakes::fakesAlive(), live - 1);
}

TEST_F(NodeHandle, SubscriptAndInputCallTheSameOperation) {
    auto* a = new fakes::StubInput;
    Input ownerA(a);
    auto* second = new fakes::StubInput;
    Input ownerSecond(second);
    // Times(2) requires operator[] and input(String) to reach the same operation, once each.
    EXPECT_CALL(*node, input(Matcher<String>(String("color")))).Times(2).WillRepeatedly(Return(a));
    EXPECT_CALL(*node, input(Matcher<uint64_t>(uint64_t(1)))).Times(2).WillRepeatedly(Return(second));

    const Node& h = owner;
    Input byName = h.input("color");
    EXPECT_EQ(h["color"], byName);
    EXPECT_EQ(byName.impl(), a);
    EXPECT_EQ(a->refs(), 2);  // its owner's and byName's: the borrowed result was raised once
    // The explicit uint64_t selects the index overload of operator[]. The two calls together
    // satisfy the Times(2) expectation on input(1).
    EXPECT_EQ(h[uint64_t(1)], h.input(1));
}

// A null handle argument must arrive as nullptr and a handle over a node as that node's pointer.
// The node's answers of -5 and -6 come back unchanged, unlike the -1 a null handle answers.
TEST_F(NodeHandle, NullArgumentsReachTheNodeAsNullPointers) {
    EXPECT_CALL(*node, indexIn(nullptr)).WillOnce(Return(-5));
    EXPECT_CALL(*node, indexIn(node)).WillOnce(Return(-6));
    EXPECT_CALL(*node, nodeChanged(nullptr)).WillOnce(Return(true));
    EXPECT_EQ(owner.indexIn(Node()), -5);
    EXPECT_EQ(owner.indexIn(owner), -6);
    EXPECT_TRUE(owner.nodeChanged(Input()));
}

// The count is asked again before each index. Inputs see 3, 3, 2: index 0 under 3 fetches a, index
// 1 under 3 fetches b, and index 2 is not under 2, so the walk stops with two. Outputs see 1, 1:
// index 0 fetches out, and index 1 stops.
TEST_F(NodeHandle, InputsAndOutputsAskTheCountBeforeEachStep) {
    auto* a = new fakes::StubInput;
    auto* b = new fakes::StubInput;
    Input ownerA(a), ownerB(b);
    // An input goes while the list is being built: the list holds what was reached.
    EXPECT_CALL(*node, inputCount()).WillOnce(Return(3)).WillOnce(Return(3)).WillOnce(Return(2));
    EXPECT_CALL(*node, input(Matcher<uint64_t>(uint64_t(0)))).WillOnce(Return(a));
    EXPECT_CALL(*node, input(Matcher<uint64_t>(uint64_t(1)))).WillOnce(Return(b));
    InputVector inputs = owner.inputs();
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].impl(), a);
    EXPECT_EQ(inputs[1].impl(), b);

    auto* out = new fakes::StubOutput;
    Output ownerOut(out);
    EXPECT_CALL(*node, outputCount()).WillOnce(Return(1)).WillOnce(Return(1));
    EXPECT_CALL(*node, output(Matcher<uint64_t>(uint64_t(0)))).WillOnce(Return(out));
    OutputVector outputs = owner.outputs();
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].impl(), out);
    // The vector adds its own reference to the borrowed output, beside its owner's.
    EXPECT_EQ(out->refs(), 2);
}

// The handle catches the exception, answers the method's neutral value, which for svgIcon is the
// fallback icon, and logs "method: message" in the order the calls were made.
TEST_F(NodeHandle, AThrowingOperationAnswersTheNeutralValue) {
    test::ProcessLogCapture capture;
    EXPECT_CALL(*node, svgIcon(false)).WillOnce(Throw(std::runtime_error("no icon")));
    EXPECT_CALL(*node, indexIn(_)).WillOnce(Throw(std::runtime_error("no parent")));
    EXPECT_EQ(owner.svgIcon(), impl::fallbackNodeSvg().removeUtf8Bom());
    EXPECT_EQ(owner.indexIn(Node()), -1);
    EXPECT_THAT(capture.texts(), testing::ElementsAre("svgIcon: no icon", "indexIn: no parent"));
}

// The node hands the scene out borrowed, so the handle raises it to 2 while `s` lives and lowers
// it back to the owner's 1 when `s` leaves the scope.
TEST_F(NodeHandle, BorrowedSceneIsRaisedByTheHandle) {
    auto* scene = new fakes::StubScene;
    Scene sceneOwner(scene);
    EXPECT_CALL(*node, scene(true)).WillOnce(Return(scene));
    {
        Scene s = owner.scene(true);
        EXPECT_EQ(s.impl(), scene);
        EXPECT_EQ(scene->refs(), 2);
    }
    EXPECT_EQ(scene->refs(), 1);
}

}  // namespace
}  // namespace zr::kesto_sdk
