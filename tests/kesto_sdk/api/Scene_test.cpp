/*
 * Tests of the Scene handle against gmock scenes built on fakes::StubScene. A table of cases calls
 * each listed method on a null handle and checks its neutral answer, and list results must be
 * fresh live vectors. Other tests check that lists are collected from interface iterators into
 * vectors that hold their own references, with the iterator released even when it throws. Single
 * path and clone results must hand over exactly one reference, and cameraPath and sunPath must ask
 * firstPathTo for the camera and sun nodes. The tests also cover removeNodes by handle and the
 * undo, event and disable-events scope holders, whose groups must close once and in reverse order.
 */
#include "kesto_sdk/api/Scene.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TestText.h"
#include "core/platform/Processors.h"
#include "kesto_sdk/api/Iterators.h"
#include "kesto_sdk/api/internal/SceneScopes.h"
#include "tests/kesto_sdk/api/Fakes.h"

namespace {

using namespace zr::kesto_sdk;
using fakes::NodeList;
using fakes::Owned;
using fakes::PathList;
using ::testing::_;
using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;
using ::testing::InSequence;
using ::testing::InvokeWithoutArgs;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::StrictMock;
using zr::String;
using zr::StringVector;

// id() returns the name given at construction, which is what removeNodes by handle is expected to
// send.
class NamedNode : public fakes::StubNode {
public:
    explicit NamedNode(const char* name) : m_name(name) {}
    String id() const override { return m_name; }

private:
    String m_name;
};

class FakePath : public fakes::StubPath {
public:
    // A new FakePath already has one reference, the one the interface hands over; the tests expect
    // it to stay at one once wrapped, so the handle adopts it rather than adding another.
    FakePath() { incRef(); }  // handed to the caller
};

// Only the calls that tests set expectations on are mocked. The two firstPathTo overloads differ
// by argument type, so expectations on the node form need an INode* argument.
class MockScene : public fakes::StubScene {
public:
    MOCK_METHOD(interfaces::INode*, camera, (), (const, override));
    MOCK_METHOD(interfaces::INode*, sun, (), (const, override));
    MOCK_METHOD(interfaces::IPath*, firstPathTo, (interfaces::INode*, bool), (const, override));
    MOCK_METHOD(interfaces::IPath*, firstPathTo, (String, bool), (const, override));
    MOCK_METHOD(interfaces::INodeIterator*, nodes, (String, bool), (const, override));
    MOCK_METHOD(interfaces::IPathIterator*, pathsTo, (String, bool), (const, override));
    MOCK_METHOD(interfaces::IScene*, clone, (), (const, override));
    MOCK_METHOD(StringVector, removeNodes, (StringVector), (override));
    MOCK_METHOD(void, pushUndoGroup, (), (override));
    MOCK_METHOD(void, popUndoGroup, (String, String), (override));
    MOCK_METHOD(void, pushEventGroup, (), (override));
    MOCK_METHOD(void, popEventGroup, (), (override));
    MOCK_METHOD(void, disableEvents, (), (override));
    MOCK_METHOD(void, enableEvents, (), (override));
};

// Converting to std::string lets gtest compare and print whole lists.
std::vector<std::string> texts(const StringVector& v) {
    std::vector<std::string> out;
    for (uint64_t i = 0; i < v.size(); ++i) out.push_back(zr::test::bytesOf(v[i]));
    return out;
}

// Returning an AssertionResult lets a failing case carry a message next to the call name streamed
// by the loop.
template <class T>
AssertionResult same(const T& actual, const T& expected) {
    if (actual == expected) return AssertionSuccess();
    return AssertionFailure() << "not the neutral value";
}
// A mismatched text is printed beside the expected one.
AssertionResult same(const String& actual, const char* expected) {
    if (actual == expected) return AssertionSuccess();
    return AssertionFailure() << "\"" << actual.buf() << "\" instead of \"" << expected << "\"";
}
AssertionResult empty(const String& s) { return same(s, ""); }
AssertionResult empty(const StringVector& v) {
    return v.size() == 0 ? AssertionSuccess() : AssertionFailure() << v.size() << " texts";
}
template <class Handle>
AssertionResult null(const Handle& h) {
    return h.isNull() ? AssertionSuccess() : AssertionFailure() << "not null";
}
// A list result is a vector of its own: a live, empty body.
template <class Vector>
AssertionResult emptyList(const Vector& v) {
    if (v.isNull()) return AssertionFailure() << "no vector body";
    return v.size() == 0 ? AssertionSuccess() : AssertionFailure() << v.size() << " elements";
}
// Calls returning void only have to return without failing.
AssertionResult done() { return AssertionSuccess(); }

// Every test ends with its fakes and scope holders gone.
class SceneTest : public fakes::LeakCheckedTest {
protected:
    // The base leak check runs first, then no undo, event or disable-events holder may outlive the
    // test.
    void TearDown() override {
        LeakCheckedTest::TearDown();
        EXPECT_EQ(impl::UndoScope::instanceCount(), 0);
        EXPECT_EQ(impl::EventScope::instanceCount(), 0);
        EXPECT_EQ(impl::DisableEvents::instanceCount(), 0);
    }
};

// One row of the null-handle table: the call's name and a check run against the null scene.
struct NullCase {
    const char* call;
    std::function<AssertionResult(Scene&)> answersNeutral;
};

TEST_F(SceneTest, NullHandleAnswersTheNeutralValueOfEveryMethod) {
    const Node node;
    const LibInfo lib;
    const StringVector names{"a", "b"};
    // Not every neutral value is zero or empty: id and undoLimit answer -1, ocioConfig and
    // colorSpace answer fixed names, applyOcioConfig answers an error text, axisSystem the
    // identity, scale ones and numThreads the processor count.
    const NullCase cases[] = {
        {"id", [](Scene& s) { return same(s.id(), int64_t(-1)); }},
        {"hash", [&](Scene& s) { return same(s.hash(names), uint64_t(0)); }},
        {"fileVersion", [](Scene& s) { return same(s.fileVersion(), uint64_t(0)); }},
        {"fileTime", [](Scene& s) { return empty(s.fileTime()); }},
        {"fileComments", [](Scene& s) { return empty(s.fileComments()); }},
        {"subscribe", [](Scene& s) { return same(s.subscribe(nullptr), false); }},
        {"unsubscribe", [](Scene& s) { return same(s.unsubscribe(nullptr), false); }},
        {"unsubscribeAll", [](Scene& s) { return same(s.unsubscribeAll(), false); }},
        {"libIDs", [](Scene& s) { return empty(s.libIDs()); }},
        {"libPaths", [](Scene& s) { return empty(s.libPaths()); }},
        {"libInfo", [](Scene& s) { return null(s.libInfo("core")); }},
        {"defCount", [](Scene& s) { return same(s.defCount(), uint64_t(0)); }},
        {"defCategories", [](Scene& s) { return empty(s.defCategories()); }},
        {"defs(String)", [](Scene& s) { return emptyList(s.defs(String("camera"))); }},
        {"defs(LibInfo)", [&](Scene& s) { return emptyList(s.defs(lib)); }},
        {"clearDefs", [](Scene& s) { return same(s.clearDefs(), uint64_t(0)); }},
        {"parseDefs", [](Scene& s) { return same(s.parseDefs("{}"), false); }},
        {"loadDefs", [](Scene& s) { return same(s.loadDefs(), false); }},
        {"defineNode", [](Scene& s) { return null(s.defineNode("thing")); }},
        {"findDef(String)", [](Scene& s) { return null(s.findDef(String("xform"))); }},
        {"findDef(uint64_t)", [](Scene& s) { return null(s.findDef(uint64_t(0))); }},
        {"nodeCount", [](Scene& s) { return same(s.nodeCount(), uint64_t(0)); }},
        {"createNode", [](Scene& s) { return null(s.createNode("xform", "a", "A")); }},
        {"convertNode", [&](Scene& s) { return null(s.convertNode(node, "mesh")); }},
        {"cloneNode(Node)", [&](Scene& s) { return null(s.cloneNode(node, true, false)); }},
        {"cloneNode(String)", [](Scene& s) { return null(s.cloneNode(String("a"))); }},
        {"cloneNodes", [&](Scene& s) { return emptyList(s.cloneNodes(names)); }},
        {"clearNodes", [&](Scene& s) { return same(s.clearNodes(true, names), uint64_t(0)); }},
        {"canRemoveNode", [&](Scene& s) { return same(s.canRemoveNode(node), false); }},
        {"removeNode(Node)", [&](Scene& s) { return same(s.removeNode(node), false); }},
        {"removeNode(String)", [](Scene& s) { return same(s.removeNode(String("a")), false); }},
        {"removeNodes(String)", [](Scene& s) { return empty(s.removeNodes(String("mesh"))); }},
        {"removeNodes(StringVector)", [&](Scene& s) { return empty(s.removeNodes(names)); }},
        {"removeNodes(NodeVector)", [&](Scene& s) {
             NodeVector nodes;
             nodes.push_back(node);
             return empty(s.removeNodes(nodes));
         }},
        {"restoreNode", [](Scene& s) { return null(s.restoreNode("a")); }},
        {"findNode", [](Scene& s) { return null(s.findNode("a")); }},
        {"findNodes", [&](Scene& s) { return emptyList(s.findNodes(names, true, true)); }},
        {"nodeTypes", [](Scene& s) { return empty(s.nodeTypes()); }},
        {"nodeNames(String)", [](Scene& s) { return empty(s.nodeNames(String("mesh"))); }},
        {"nodeNames(StringVector)", [&](Scene& s) { return empty(s.nodeNames(names)); }},
        {"nodes(String)", [](Scene& s) { return emptyList(s.nodes(String("mesh"), true)); }},
        {"nodes(StringVector)", [&](Scene& s) { return emptyList(s.nodes(names)); }},
        {"nodes(LibInfo)", [&](Scene& s) { return emptyList(s.nodes(lib)); }},
        {"paths(String)", [](Scene& s) { return emptyList(s.paths(String("mesh"), true)); }},
        {"paths(StringVector)", [&](Scene& s) { return emptyList(s.paths(names)); }},
        {"pathsTo(Node)", [&](Scene& s) { return emptyList(s.pathsTo(node)); }},
        {"pathsTo(String)", [](Scene& s) { return emptyList(s.pathsTo(String("a"))); }},
        {"firstPathTo(Node)", [&](Scene& s) { return null(s.firstPathTo(node)); }},
        {"firstPathTo(String)", [](Scene& s) { return null(s.firstPathTo(String("a"), true)); }},
        {"parseInputPath", [](Scene& s) { return null(s.parseInputPath("a.b[3].c")); }},
        {"global", [](Scene& s) { return null(s.global(true)); }},
        {"state", [](Scene& s) { return null(s.state(true)); }},
        {"world", [](Scene& s) { return null(s.world(true)); }},
        {"settings", [](Scene& s) { return null(s.settings(true)); }},
        {"ocioConfig", [](Scene& s) { return same(s.ocioConfig(), "OCIO"); }},
        {"applyOcioConfig", [](Scene& s) { return same(s.applyOcioConfig(), "Cannot apply OCIO config."); }},
        {"colorSpace", [](Scene& s) { return same(s.colorSpace(), "sRGB"); }},
        {"camera", [](Scene& s) { return null(s.camera()); }},
        {"environment", [](Scene& s) { return null(s.environment()); }},
        {"sun", [](Scene& s) { return null(s.sun()); }},
        {"solarContext", [](Scene& s) { return null(s.solarContext()); }},
        {"groundPlane", [](Scene& s) { return null(s.groundPlane()); }},
        {"axisSystem", [](Scene& s) { return same(s.axisSystem(), zr::math::Mat4::identity()); }},
        {"scale", [](Scene& s) { return same(s.scale(), zr::math::Vec3{1.0, 1.0, 1.0}); }},
        {"beautyPass", [](Scene& s) { return null(s.beautyPass()); }},
        {"beautyPasses", [](Scene& s) { return emptyList(s.beautyPasses()); }},
        {"extraPasses", [](Scene& s) { return emptyList(s.extraPasses()); }},
        {"allPasses", [](Scene& s) { return emptyList(s.allPasses()); }},
        {"defaultMaterial", [](Scene& s) { return null(s.defaultMaterial()); }},
        {"overrideMaterial", [](Scene& s) { return null(s.overrideMaterial()); }},
        {"stateDependencies", [&](Scene& s) { return emptyList(s.stateDependencies(names, true)); }},
        {"unreferencedNodes", [](Scene& s) { return emptyList(s.unreferencedNodes()); }},
        {"parse", [](Scene& s) { return same(s.parse("scene text"), false); }},
        {"serialize", [](Scene& s) { return empty(s.serialize(true)); }},
        {"supportedFileTypes", [](Scene& s) { return empty(s.supportedFileTypes()); }},
        {"canRead", [](Scene& s) { return same(s.canRead("a.ksx"), false); }},
        {"read", [](Scene& s) { return null(s.read("a.ksx", true)); }},
        {"import", [](Scene& s) { return null(s.import("a.ksx")); }},
        {"write", [](Scene& s) { return same(s.write("a.ksx"), false); }},
        {"clone", [](Scene& s) { return null(s.clone()); }},
        {"applyMacros", [](Scene& s) { return empty(s.applyMacros("$camera")); }},
        {"location", [](Scene& s) { return empty(s.location(true)); }},
        {"setLocation", [](Scene& s) { return empty(s.setLocation("a.ksx")); }},
        {"outputName", [](Scene& s) { return empty(s.outputName(true)); }},
        {"outputDir", [](Scene& s) { return empty(s.outputDir(true)); }},
        {"outputPath", [&](Scene& s) { return empty(s.outputPath(node)); }},
        {"resolveInputPath", [&](Scene& s) { return empty(s.resolveInputPath(node, true)); }},
        {"resolveInputPaths", [](Scene& s) { return same(s.resolveInputPaths(true), false); }},
        {"numThreads", [](Scene& s) {
             // A null scene is expected to report the thread count that
             // zr::os::numLogicalProcessors gives for this argument.
             return same(s.numThreads(true), uint64_t(zr::os::numLogicalProcessors(-1)));
         }},
        {"ksiPath", [&](Scene& s) { return empty(s.ksiPath(node)); }},
        {"ksiTempPath", [&](Scene& s) { return empty(s.ksiTempPath(node)); }},
        {"canResumeKsi", [&](Scene& s) { return same(s.canResumeKsi(node), false); }},
        {"htmlHelp", [](Scene& s) { return empty(s.htmlHelp()); }},
        {"writeHtmlHelp", [](Scene& s) {
             // The error out-parameter is preset so the check can see that a null handle leaves it
             // untouched while returning no path.
             String error("untouched");
             String path = s.writeHtmlHelp(error);
             return path.isEmpty() ? same(error, "untouched") : AssertionFailure() << "a path";
         }},
        {"showHtmlHelp", [](Scene& s) {
             String error("untouched");
             bool shown = s.showHtmlHelp(error, "auto");
             return shown ? AssertionFailure() << "shown" : same(error, "untouched");
         }},
        {"enableUndo", [](Scene& s) { return s.enableUndo(), done(); }},
        {"disableUndo", [](Scene& s) { return s.disableUndo(), done(); }},
        {"undoEnabled", [](Scene& s) { return same(s.undoEnabled(), false); }},
        {"undoLimit", [](Scene& s) { return same(s.undoLimit(), int64_t(-1)); }},
        {"setUndoLimit", [](Scene& s) { return s.setUndoLimit(5), done(); }},
        {"clearUndo", [](Scene& s) { return s.clearUndo(), done(); }},
        {"canUndo", [](Scene& s) { return same(s.canUndo(), false); }},
        {"canRedo", [](Scene& s) { return same(s.canRedo(), false); }},
        {"undo", [](Scene& s) { return same(s.undo(0), false); }},
        {"redo", [](Scene& s) { return same(s.redo(), false); }},
        {"undoList", [](Scene& s) { return empty(s.undoList()); }},
        {"redoList", [](Scene& s) { return empty(s.redoList()); }},
        {"pushUndoGroup", [](Scene& s) { return s.pushUndoGroup(), done(); }},
        {"popUndoGroup", [](Scene& s) { return s.popUndoGroup("redo", "undo"), done(); }},
        {"inUndoGroup", [](Scene& s) { return same(s.inUndoGroup(), false); }},
        {"enableEvents", [](Scene& s) { return s.enableEvents(), done(); }},
        {"disableEvents", [](Scene& s) { return s.disableEvents(), done(); }},
        {"eventsEnabled", [](Scene& s) { return same(s.eventsEnabled(), false); }},
        {"pushEventGroup", [](Scene& s) { return s.pushEventGroup(), done(); }},
        {"popEventGroup", [](Scene& s) { return s.popEventGroup(), done(); }},
        {"inEventGroup", [](Scene& s) { return same(s.inEventGroup(), false); }},
        {"isDirty", [](Scene& s) { return same(s.isDirty(), false); }},
        {"allResources", [](Scene& s) { return empty(s.allResources(true)); }},
        {"referencedResources", [](Scene& s) { return empty(s.referencedResources(true)); }},
        {"missingResources", [](Scene& s) { return empty(s.missingResources(true)); }},
        {"gatherResources", [](Scene& s) { return same(s.gatherResources(true), false); }},
        {"cameraPath", [](Scene& s) { return null(s.cameraPath()); }},
        {"sunPath", [](Scene& s) { return null(s.sunPath()); }},
        {"scopes", [](Scene& s) {
             // The holders must exist even on a null scene; destroying them here lets TearDown
             // find no holders left.
             Scene::UndoScope undo(s, "redo", "undo");
             Scene::EventScope events(s);
             Scene::DisableEvents quiet(s);
             return undo && events && quiet ? done() : AssertionFailure() << "a scope without holder";
         }},
    };
    // Scene(nullptr) is the null handle, and every case runs against this one object.
    Scene scene(nullptr);
    for (const NullCase& c : cases) EXPECT_TRUE(c.answersNeutral(scene)) << c.call;

    // Every list result is a vector of its own, never shared with another result.
    NodeVector a = scene.nodes(String("mesh"));
    NodeVector b = scene.nodes(String("mesh"));
    // Two calls give distinct vectors, and growing one leaves the other empty.
    EXPECT_NE(a, b);
    a.push_back(Node());
    EXPECT_EQ(b.size(), 0u);
}

TEST_F(SceneTest, ListResultsHoldTheirOwnReferencesAndReleaseTheIterator) {
    Owned<NamedNode> x("x");
    Owned<NamedNode> y("y");
    Owned<fakes::StubPath> px;
    // The Scene takes the mock over; NiceMock silences calls the test sets no expectation on.
    auto* mock = new NiceMock<MockScene>;
    Scene scene(mock);
    // Each list is made when asked for, holding the reference that passes to the caller.
    EXPECT_CALL(*mock, nodes(_, _))
        .WillOnce(InvokeWithoutArgs([&] { return new NodeList({x.get(), y.get()}); }))
        .WillOnce(Return(nullptr))
        .WillOnce(InvokeWithoutArgs([&] { return new NodeList({x.get(), y.get()}, 1); }));
    EXPECT_CALL(*mock, pathsTo(_, _)).WillOnce(InvokeWithoutArgs([&] { return new PathList({px.get()}); }));
    {
        NodeVector nodes = scene.nodes(String("mesh"), true);
        PathVector paths = scene.pathsTo(String("x"));
        // Only the fakes of the elements remain: both iterators are gone.
        EXPECT_EQ(ownFakesAlive(), 4);
        ASSERT_EQ(nodes.size(), 2u);
        EXPECT_EQ(nodes[0].impl(), x.get());
        EXPECT_EQ(nodes[1].impl(), y.get());
        EXPECT_EQ(x->refs(), 2);  // the owner's and the vector's
        ASSERT_EQ(paths.size(), 1u);
        EXPECT_EQ(px->refs(), 2);

        // With no iterator the result is still a live, empty vector rather than a null one.
        EXPECT_TRUE(emptyList(scene.nodes(String("none"))));
        // A cursor that throws part-way gives an empty list and leaks nothing.
        EXPECT_TRUE(emptyList(scene.nodes(String("broken"))));
        EXPECT_EQ(ownFakesAlive(), 4);
    }
    // Leaving the block dropped the vectors' references, which leaves only the Owned ones.
    EXPECT_EQ(x->refs(), 1);
    EXPECT_EQ(px->refs(), 1);
}

TEST_F(SceneTest, FirstPathToHandsOverItsOneReference) {
    auto* mock = new NiceMock<MockScene>;
    Scene scene(mock);
    Owned<NamedNode> target("target");
    // The path starts with the one reference that firstPathTo hands over, so the handle must not
    // add its own.
    auto* path = new FakePath;
    EXPECT_CALL(*mock, firstPathTo(target.get(), true)).WillOnce(Return(path));
    {
        Path p = scene.firstPathTo(Node(target.get()), true);
        EXPECT_EQ(p.impl(), path);
        EXPECT_EQ(path->refs(), 1);
    }
    // Only the target node and the mock scene remain.
    EXPECT_EQ(ownFakesAlive(), 2);  // the path went with its handle
}

TEST_F(SceneTest, CameraAndSunPathsAreTheFirstPathsToThoseNodes) {
    // StrictMock fails on any call without an expectation, so the order of lookups is pinned to
    // these.
    auto* mock = new StrictMock<MockScene>;
    Scene scene(mock);
    Owned<NamedNode> camera("camera");
    Owned<NamedNode> sun("sun");
    EXPECT_CALL(*mock, camera()).WillOnce(Return(camera.get()));
    EXPECT_CALL(*mock, sun()).WillOnce(Return(sun.get()));
    // The cast selects the INode* overload, and false is the value cameraPath and sunPath are
    // expected to pass.
    EXPECT_CALL(*mock, firstPathTo(static_cast<interfaces::INode*>(camera.get()), false))
        .WillOnce(InvokeWithoutArgs([] { return new FakePath; }));
    EXPECT_CALL(*mock, firstPathTo(static_cast<interfaces::INode*>(sun.get()), false))
        .WillOnce(InvokeWithoutArgs([] { return new FakePath; }));
    {
        Path toCamera = scene.cameraPath();
        Path toSun = scene.sunPath();
        ASSERT_FALSE(toCamera.isNull());
        ASSERT_FALSE(toSun.isNull());
        EXPECT_EQ(static_cast<FakePath*>(toCamera.impl())->refs(), 1);
        EXPECT_EQ(static_cast<FakePath*>(toSun.impl())->refs(), 1);
        EXPECT_EQ(camera->refs(), 1);  // the node handle taken on the way is gone
    }
    // The camera, the sun and the mock scene remain alive.
    EXPECT_EQ(ownFakesAlive(), 3);
}

TEST_F(SceneTest, CameraPathWithoutCameraCallsNoPathOperation) {
    // Strict: any path operation would fail the test.
    auto* mock = new StrictMock<MockScene>;
    Scene scene(mock);
    // When there is no camera or sun, the handles must answer null paths without calling
    // firstPathTo.
    EXPECT_CALL(*mock, camera()).WillOnce(Return(nullptr));
    EXPECT_CALL(*mock, sun()).WillOnce(Return(nullptr));
    EXPECT_TRUE(scene.cameraPath().isNull());
    EXPECT_TRUE(scene.sunPath().isNull());
}

TEST_F(SceneTest, CloneGivesASceneWithExactlyOneReference) {
    auto* mock = new NiceMock<MockScene>;
    auto* copy = new NiceMock<MockScene>;
    Scene scene(mock);
    // The returned scene is handed over to the caller, so after wrapping it must have exactly one
    // reference.
    EXPECT_CALL(*mock, clone()).WillOnce(Return(copy));
    {
        Scene cloned = scene.clone();
        EXPECT_EQ(cloned.impl(), copy);
        EXPECT_EQ(copy->refs(), 1);
    }
    // Only the original mock scene remains.
    EXPECT_EQ(ownFakesAlive(), 1);  // releasing the handle destroyed the copy
}

TEST_F(SceneTest, RemoveNodesByHandleSendsTheirNamesWithAnEmptyOneForANullElement) {
    auto* mock = new StrictMock<MockScene>;
    Scene scene(mock);
    Owned<NamedNode> a("a");
    Owned<NamedNode> b("b");
    StringVector sent;
    // The names sent are captured so they can be checked, and the returned list is what
    // removeNodes must pass back.
    EXPECT_CALL(*mock, removeNodes(_)).WillOnce([&](StringVector names) {
        sent = names;
        return StringVector{"a", "b"};
    });
    NodeVector nodes;
    nodes.push_back(Node(a.get()));
    // The null element must be sent as an empty name in its own position, so the names line up
    // with the input.
    nodes.push_back(Node());
    nodes.push_back(Node(b.get()));
    EXPECT_EQ(texts(scene.removeNodes(nodes)), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(texts(sent), (std::vector<std::string>{"a", "", "b"}));
}

TEST_F(SceneTest, ScopesCopiedIntoSeveralHandlesCloseOnceWhenTheLastCopyGoes) {
    auto* mock = new StrictMock<MockScene>;
    {
        // InSequence fixes the order of the groups: undo, event and disable open in turn, then
        // enable, event pop and undo pop close them in reverse.
        InSequence order;
        EXPECT_CALL(*mock, pushUndoGroup());
        EXPECT_CALL(*mock, pushEventGroup());
        EXPECT_CALL(*mock, disableEvents());
        EXPECT_CALL(*mock, enableEvents());
        EXPECT_CALL(*mock, popEventGroup());
        EXPECT_CALL(*mock, popUndoGroup(_, _)).WillOnce([](String redo, String undo) {
            EXPECT_EQ(zr::test::bytesOf(redo), "Redo move");
            EXPECT_EQ(zr::test::bytesOf(undo), "Undo move");
        });
    }
    // This starts as an empty holder and takes a copy inside the block, so the undo group outlives
    // the scene handle and the other scopes.
    Scene::UndoScope lastUndo;
    {
        Scene scene(mock);
        Scene::UndoScope undo(scene, "Redo move", "Undo move");
        Scene::EventScope events(scene);
        Scene::DisableEvents quiet(scene);
        lastUndo = undo;
        // Copies share the group their source opened, so no push is repeated.
        Scene::UndoScope undoCopy(undo);
        Scene::EventScope eventsCopy = events;
        Scene::DisableEvents quietCopy(quiet);
        // The three holders each add one reference, however many copies share them.
        EXPECT_EQ(mock->refs(), 4);  // the handle's and one per holder
    }
    // The undo holder keeps the scene alive and closes its group only now.
    EXPECT_EQ(mock->refs(), 1);
    // The single remaining undo holder is the one lastUndo shares.
    EXPECT_EQ(impl::UndoScope::instanceCount(), 1);
    // Dropping the last copy pops the undo group with its two texts and releases the scene, so
    // TearDown finds no holders.
    lastUndo = Scene::UndoScope();
}

}  // namespace
