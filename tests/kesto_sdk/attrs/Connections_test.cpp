/*
 * Tests the rules for joining outputs to inputs: which type pairs connect, refusals for an input's
 * own node, nodeless inputs, other scenes and cycles with the log text each side writes, moving an
 * input between outputs, and parking a connection on the "_od" meta input with its undo groups.
 * The first fixture defines nodes "src" and "dst" in an UndoScene whose scene interface writes
 * undo pushes and pops into the same events list that holds connection events, so one list shows
 * their order. The second fixture drives the same behaviour through a real Scene's public handles
 * and checks undo and redo steps and that no scene is left alive.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestText.h"
#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/attrs/AttrInfo.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/nodes/NodeFixtures.h"
#include "kesto_sdk/scene/Scene.h"

namespace {

using zr::LogType;
using zr::String;
using zr::StringVector;
using zr::kesto_sdk::AttrType;
using zr::kesto_sdk::attrTypeName;
using zr::kesto_sdk::impl::AttrValue;
using zr::kesto_sdk::impl::Input;
using zr::kesto_sdk::impl::Node;
using zr::kesto_sdk::impl::Output;
using zr::kesto_sdk::interfaces::IScene;
using zr::kesto_sdk::test::FakeScene;
using zr::kesto_sdk::test::in;
using zr::kesto_sdk::test::LiveCounts;
using zr::kesto_sdk::test::out;
using zr::test::bytesOf;
using zr::test::ProcessLogCapture;

using Lines = std::vector<std::string>;


// Records undo groups into the scene's report lines, beside the connection events.
class UndoRecorder final : public zr::kesto_sdk::test::StubScene {
public:
    // Holds a reference to the caller's lines, so the vector must outlive the recorder.
    explicit UndoRecorder(std::vector<std::string>& lines) : m_lines(lines) {}
    void pushUndoGroup() override { m_lines.push_back("push"); }
    void popUndoGroup(String redoText, String undoText) override {
        // The "pop" line carries both texts as bytes, so tests can compare the whole undo group
        // label with one string.
        m_lines.push_back("pop redo=" + bytesOf(redoText) + " undo=" + bytesOf(undoText));
    }

private:
    std::vector<std::string>& m_lines;
};

class UndoScene final : public FakeScene {
public:
    // Hands out the recorder as the scene interface, so undo groups opened through it land in
    // events.
    IScene* sceneInterface() override { return &m_face; }

private:
    // events belongs to the FakeScene base, which is built before and destroyed after this member,
    // so the recorder's reference is valid for its whole life.
    UndoRecorder m_face{events};
};

class ConnectionsTest : public ::testing::Test {
protected:
    ConnectionsTest() {
        src = scene.define("src");
        dst = scene.define("dst");
    }

    // Buffer outputs need a data type and are made through createBufferOutput with Float; every
    // other type goes through createOutput.
    Output* output(Node* node, const char* name, AttrType type) {
        if (type == AttrType::Buffer) return out(node->createBufferOutput(String(name), zr::DataType::Float));
        return out(node->createOutput(String(name), type));
    }
    Input* input(Node* node, const char* name, AttrType type) { return in(node->createInput(String(name), type)); }

    LiveCounts live;  // first: checked after everything below has gone
    UndoScene scene;
    Node* src = nullptr;
    Node* dst = nullptr;
};

// One case of the type table: the output's type, the input's type and whether the pair should
// connect.
struct CompatibilityRow {
    AttrType output;
    AttrType input;
    bool connects;
};

TEST_F(ConnectionsTest, TheTypeTableDecidesFromBothEndsWithEachSidesText) {
    const CompatibilityRow rows[] = {
        {AttrType::Real, AttrType::Int, true},     {AttrType::Real, AttrType::Vec3, true},
        {AttrType::Real, AttrType::Bool, false},   {AttrType::Bool, AttrType::Real, true},
        {AttrType::UInt, AttrType::Bool, true},    {AttrType::Int, AttrType::Vec2, false},
        {AttrType::Mat3, AttrType::Mat4, true},    {AttrType::Mat4, AttrType::Vec4, false},
        {AttrType::Rgba, AttrType::Pos2, true},    {AttrType::Vec3, AttrType::Real, false},
        {AttrType::String, AttrType::String, true}, {AttrType::String, AttrType::Real, false},
        {AttrType::Real, AttrType::String, false}, {AttrType::Buffer, AttrType::Buffer, true},
    };
    // The counter gives each row fresh attributes o0/i0, o1/i1 and so on, so no row reuses an
    // earlier row's connection and the expected text can name them.
    int k = 0;
    for (const CompatibilityRow& row : rows) {
        const std::string n = std::to_string(k++);
        SCOPED_TRACE(std::string(attrTypeName(row.output)) + " -> " + attrTypeName(row.input));
        Output* o = output(src, ("o" + n).c_str(), row.output);
        Input* i = input(dst, ("i" + n).c_str(), row.input);
        // The answer must be the same whichever end is asked.
        EXPECT_EQ(i->canConnect(o), row.connects);
        EXPECT_EQ(o->canConnect(i), row.connects);

        // The text names the input first, then the output; for the third row (Real to Bool, n = 2)
        // it reads "Bool 'dst.i2' to Real 'src.o2'".
        const std::string pair = std::string(attrTypeName(row.input)) + " 'dst.i" + n + "' to " +
                                 attrTypeName(row.output) + " 'src.o" + n + "'";
        ProcessLogCapture log;
        EXPECT_EQ(i->connect(o), row.connects);
        EXPECT_EQ(i->outputImpl(), row.connects ? o : nullptr);
        // Unhooks the input so the attempt from the output's side starts from no connection.
        i->disconnect();
        EXPECT_EQ(o->connect(i), row.connects);
        EXPECT_EQ(o->connectedTo(i), row.connects);
        o->disconnect(i);
        // A refused pair logs two lines, one per attempt: the input side's ", they have
        // incompatible types." and then the output side's ": incompatible types."
        if (row.connects)
            EXPECT_EQ(log.texts(), Lines());
        else
            EXPECT_EQ(log.texts(), Lines({"Cannot connect " + pair + ", they have incompatible types.",
                                          "Cannot connect " + pair + ": incompatible types."}));
    }
}

// An input on the output's own node, an input with no node, and null are all refused without any
// log line.
TEST_F(ConnectionsTest, OwnNodeAndNodelessInputsAreRefusedSilently) {
    Output* o = output(src, "o", AttrType::Real);
    Input* own = input(src, "x", AttrType::Real);
    // Built with no node and no parent; the test releases it itself with decRef at the end.
    Input* loose = new Input(nullptr, nullptr, String("loose"), AttrType::Real);
    ProcessLogCapture log;
    EXPECT_FALSE(own->connect(o));
    EXPECT_FALSE(o->connect(own));
    EXPECT_FALSE(loose->connect(o));
    EXPECT_FALSE(o->connect(loose));
    EXPECT_FALSE(o->canConnect(loose));
    EXPECT_FALSE(o->connect(nullptr));
    EXPECT_EQ(log.texts(), Lines());
    loose->decRef();
}

TEST_F(ConnectionsTest, NodesOfAnotherSceneAreRefusedWithEachSidesText) {
    // A second scene local to the test, so its node "far" is gone before the fixture's scene.
    FakeScene other;
    Node* far = other.define("far");
    Output* o = output(far, "o", AttrType::Real);
    Input* i = input(dst, "x", AttrType::Real);
    ProcessLogCapture log;
    EXPECT_FALSE(i->canConnect(o));
    EXPECT_FALSE(i->connect(o));
    EXPECT_FALSE(o->connect(i));
    EXPECT_EQ(log.texts(), Lines({"Cannot connect Real 'dst.x' to Real 'far.o', they are in different scenes.",
                                  "Cannot connect Real 'dst.x' to Real 'far.o': different scenes."}));
}

TEST_F(ConnectionsTest, ACycleIsRefusedWithTheCycleTextOfTheSideCalled) {
    // src -> mid -> dst already; dst's output must not feed src, nor a node reference close it.
    Node* mid = scene.define("mid");
    ASSERT_TRUE(input(mid, "x", AttrType::Real)->connect(output(src, "o", AttrType::Real)));
    ASSERT_TRUE(input(dst, "x", AttrType::Real)->connect(output(mid, "o", AttrType::Real)));
    Output* back = output(dst, "o", AttrType::Real);
    Input* loop = input(src, "y", AttrType::Real);
    ProcessLogCapture log;
    EXPECT_FALSE(loop->canConnect(back));
    EXPECT_FALSE(loop->connect(back));
    EXPECT_FALSE(back->connect(loop));
    // Unlike the type and scene refusals, the cycle texts name the attributes without their types.
    EXPECT_EQ(log.texts(), Lines({"Cannot connect 'src.y' to 'dst.o', it would create a cycle.",
                                  "Cannot connect 'src.y' to 'dst.o': would create a cycle."}));

    // A node reference counts as a dependency too.
    Node* holder = scene.define("holder");
    // holder's Node input will hold dst, so holder depends on dst and feeding holder's output into
    // dst would close a loop.
    Input* ref = input(holder, "ref", AttrType::Node);
    // The cast picks the node-pointer form of AttrValue.
    ASSERT_TRUE(ref->assignValue(AttrValue(static_cast<zr::kesto_sdk::interfaces::INode*>(dst))));
    EXPECT_FALSE(input(dst, "z", AttrType::Real)->canConnect(output(holder, "o", AttrType::Real)));
    // None of the refused attempts left loop connected.
    EXPECT_EQ(loop->outputImpl(), nullptr);
}

TEST_F(ConnectionsTest, AReconnectMovesTheInputWithOneEventAndBalancedCounts) {
    Output* first = output(src, "a", AttrType::Real);
    Output* second = output(src, "b", AttrType::Real);
    Input* i = input(dst, "x", AttrType::Real);
    // Baseline count; a connection adds one reference to the input, and moving it must keep that
    // at exactly one.
    const int32_t refs = i->refCount();

    ASSERT_TRUE(i->connect(first));
    EXPECT_EQ(i->refCount(), refs + 1);
    scene.events.clear();
    EXPECT_TRUE(i->connect(second));  // from the input's side
    EXPECT_EQ(scene.events, Lines({"connected dst.x"}));
    // The move from the input's side unhooked it from first, raising only one "connected" event.
    EXPECT_FALSE(first->connectedTo(i));
    EXPECT_EQ(first->inputCount(), 0u);
    EXPECT_EQ(second->input(uint64_t(0)), i);
    // Still one extra reference: first dropped its own as second took one.
    EXPECT_EQ(i->refCount(), refs + 1);

    scene.events.clear();
    EXPECT_TRUE(first->connect(i));  // from the output's side
    EXPECT_EQ(scene.events, Lines({"connected dst.x"}));
    EXPECT_FALSE(second->connected());
    EXPECT_EQ(i->outputImpl(), first);
    EXPECT_EQ(i->refCount(), refs + 1);

    // Connecting again changes nothing and raises nothing.
    scene.events.clear();
    // Connecting to the output it already has succeeds from both sides without any event.
    EXPECT_TRUE(first->connect(i));
    EXPECT_TRUE(i->connect(first));
    EXPECT_EQ(scene.events, Lines());

    // Null disconnects; disconnecting what is not listed does nothing.
    second->disconnect(i);
    // A null output disconnects, raising "disconnected" and then "dirty".
    EXPECT_TRUE(i->connect(nullptr));
    EXPECT_FALSE(i->connected());
    EXPECT_EQ(i->refCount(), refs);
    EXPECT_EQ(scene.events, Lines({"disconnected dst.x", "dirty"}));
}

// Connecting from the output side dirties the input's node, dst, and leaves src clean.
TEST_F(ConnectionsTest, TheOutputSideTellsTheInputsNodeNotItsOwn) {
    Output* o = output(src, "o", AttrType::Real);
    Input* i = input(dst, "x", AttrType::Real);
    src->setDirty(false);
    dst->setDirty(false);
    ASSERT_TRUE(o->connect(i));
    EXPECT_TRUE(dst->dirtyFlag());
    EXPECT_FALSE(src->dirtyFlag());
}

// A Null-typed input reports it cannot connect and the output side refuses it with its own text
// only; connecting from the input's side adopts the output's type.
TEST_F(ConnectionsTest, ANullInputTakesTheOutputsTypeOnlyWhenConnectedFromItsOwnSide) {
    Output* o = output(src, "o", AttrType::Vec3);
    Input* adHoc = input(dst, "v", AttrType::Null);
    EXPECT_FALSE(adHoc->canConnect(o));
    {
        ProcessLogCapture log;
        EXPECT_FALSE(o->connect(adHoc));
        EXPECT_EQ(log.texts(), Lines({"Cannot connect Null 'dst.v' to Vec3 'src.o': incompatible types."}));
    }
    EXPECT_TRUE(adHoc->connect(o));
    EXPECT_EQ(adHoc->type(), AttrType::Vec3);
    // Starts at 1,1,1 so the check proves getDefault wrote the Vec3 default of zeros.
    zr::math::Vec3 byDefault{1, 1, 1};
    EXPECT_TRUE(adHoc->getDefault(byDefault));
    EXPECT_EQ(byDefault, (zr::math::Vec3{0, 0, 0}));
    EXPECT_EQ(adHoc->outputImpl(), o);
}

TEST_F(ConnectionsTest, ParkingAndRestoringAConnectionUsesTheOdMetaInputInOneUndoGroupEach) {
    Output* o = output(src, "o", AttrType::Real);
    Input* i = input(dst, "x", AttrType::Real);
    ASSERT_TRUE(i->connect(o));
    // The input's label starts both undo texts, as "<label> : Disable Eval" and "<label> : Enable
    // Eval".
    const std::string label = bytesOf(i->label(String("auto")));
    scene.events.clear();

    // Parking moves the connection to a Real "_od" meta input: the input reads as unconnected but
    // remembers o as its disabled output.
    EXPECT_TRUE(i->disableOutput(true));
    EXPECT_FALSE(i->connected());
    EXPECT_TRUE(i->outputDisabled());
    EXPECT_EQ(i->disabledOutput(), o);
    Input* parked = i->findMeta(String("_od"), AttrType::Real);
    ASSERT_NE(parked, nullptr);
    EXPECT_EQ(parked->type(), AttrType::Real);
    EXPECT_EQ(parked->outputImpl(), o);
    EXPECT_TRUE(parked->isDisabledOutputMeta());
    EXPECT_FALSE(i->isDisabledOutputMeta());
    // The link runs both ways: the meta input knows the input it parks for, while the input itself
    // has no disabledInput.
    EXPECT_EQ(parked->disabledInput(), i);
    EXPECT_EQ(i->disabledInput(), nullptr);
    // The node is marked dirty first; then one group holds the whole change.
    ASSERT_GE(scene.events.size(), 3u);
    EXPECT_EQ(scene.events[0], "dirty");
    EXPECT_EQ(scene.events[1], "push");
    // After "dirty" and "push", the group closes last; the redo and undo texts for parking are as
    // shown.
    EXPECT_EQ(scene.events.back(), "pop redo=" + label + " : Enable Eval undo=" + label + " : Disable Eval");

    scene.events.clear();
    EXPECT_TRUE(i->disableOutput(false));
    EXPECT_EQ(i->outputImpl(), o);
    EXPECT_FALSE(i->outputDisabled());
    EXPECT_EQ(parked->outputImpl(), nullptr);
    // Restoring reconnects the input and unhooks the meta input but keeps it, so a later park
    // finds the same one.
    EXPECT_EQ(i->findMeta(String("_od"), AttrType::Real), parked);  // the meta input stays
    ASSERT_GE(scene.events.size(), 3u);
    EXPECT_EQ(scene.events[0], "dirty");
    EXPECT_EQ(scene.events[1], "push");
    EXPECT_EQ(scene.events.back(), "pop redo=" + label + " : Disable Eval undo=" + label + " : Enable Eval");
}

TEST_F(ConnectionsTest, DisconnectingAParkedInputRestoresAndDropsItInOneUndoGroup) {
    Output* o = output(src, "o", AttrType::Real);
    Input* i = input(dst, "x", AttrType::Real);
    ASSERT_TRUE(i->connect(o));
    ASSERT_TRUE(i->disableOutput(true));
    scene.events.clear();

    // Disconnecting a parked input first restores it and then drops the connection, so afterwards
    // neither end is connected and nothing stays parked.
    i->disconnect();
    EXPECT_FALSE(i->connected());
    EXPECT_FALSE(i->outputDisabled());
    EXPECT_FALSE(o->connected());
    // The restoring group opens first and closes last, around the restore and the disconnection.
    ASSERT_GE(scene.events.size(), 2u);
    EXPECT_EQ(scene.events.front(), "push");
    EXPECT_EQ(scene.events.back(), "pop redo=Connect src : o undo=Disconnect src : o");
    // Counts groups that close at depth zero; push, push, pop, pop goes 1, 2, 1, 0 and counts
    // once, so any nested group sits inside the single outer one.
    int depth = 0, outermost = 0;
    for (const std::string& line : scene.events) {
        if (line == "push") ++depth;
        // rfind with position 0 tests that the line starts with "pop".
        if (line.rfind("pop", 0) == 0 && --depth == 0) ++outermost;
    }
    EXPECT_EQ(outermost, 1);

    // Connecting a parked input elsewhere restores first, then replaces the connection.
    Output* other = output(src, "p", AttrType::Real);
    ASSERT_TRUE(i->connect(o));
    ASSERT_TRUE(i->disableOutput(true));
    // Connecting a parked input elsewhere unparks it and leaves the old output with no inputs.
    EXPECT_TRUE(i->connect(other));
    EXPECT_EQ(i->outputImpl(), other);
    EXPECT_FALSE(i->outputDisabled());
    EXPECT_FALSE(o->connected());
}

// An array element and an object member each park on their own "_od" meta input, and each meta
// input points back to its own input.
TEST_F(ConnectionsTest, ParkingAnArrayElementIsFoundBackFromItsMetaInput) {
    Output* o = output(src, "o", AttrType::Real);
    Input* values = in(dst->createArray(String("values"), AttrType::Real));
    values->appendElement();
    Input* element = in(values->appendElement());
    Input* coat = in(dst->createInput(String("coat"), AttrType::Object));
    Input* member = in(coat->createInput(String("w"), AttrType::Real));
    ASSERT_TRUE(element->connect(o));
    ASSERT_TRUE(member->connect(o));
    ASSERT_TRUE(element->disableOutput(true));
    ASSERT_TRUE(member->disableOutput(true));

    Input* parkedElement = element->findMeta(String("_od"), AttrType::Real);
    Input* parkedMember = member->findMeta(String("_od"), AttrType::Real);
    ASSERT_NE(parkedElement, nullptr);
    ASSERT_NE(parkedMember, nullptr);
    EXPECT_EQ(parkedElement->disabledInput(), element);
    EXPECT_EQ(parkedMember->disabledInput(), member);
    // o still counts both connections, now held by the two meta inputs.
    EXPECT_EQ(o->inputCount(), 2u);

    EXPECT_TRUE(element->disableOutput(false));
    EXPECT_EQ(element->outputImpl(), o);
    // Restoring the element leaves the member parked.
    EXPECT_TRUE(member->outputDisabled());
}

TEST_F(ConnectionsTest, DisablingRefusesUnsuitableInputsAndMarksDirtyOnlyWhenTheTypeAllows) {
    // Node, Buffer, Array, Object and Null inputs cannot be parked; both calls fail and dst stays
    // clean.
    for (AttrType type : {AttrType::Node, AttrType::Buffer, AttrType::Array, AttrType::Object, AttrType::Null}) {
        SCOPED_TRACE(attrTypeName(type));
        // An array input is made with createArray of Real elements; the rest use the type's name
        // as their own name.
        Input* i = type == AttrType::Array ? in(dst->createArray(String(attrTypeName(type)), AttrType::Real))
                                           : input(dst, attrTypeName(type), type);
        dst->setDirty(false);
        EXPECT_FALSE(i->canDisableOutput());
        EXPECT_FALSE(i->disableOutput(true));
        EXPECT_FALSE(i->disableOutput(false));
        EXPECT_FALSE(dst->dirtyFlag());
    }
    Input* plain = input(dst, "x", AttrType::Real);
    dst->setDirty(false);
    EXPECT_TRUE(plain->canDisableOutput());
    // A Real input with nothing connected: both calls fail, yet the node is still marked dirty and
    // no "_od" meta input is made.
    EXPECT_FALSE(plain->disableOutput(false));
    EXPECT_FALSE(plain->disableOutput(true));
    EXPECT_TRUE(dst->dirtyFlag());
    EXPECT_EQ(plain->findMeta(String("_od"), AttrType::Real), nullptr);
}

TEST_F(ConnectionsTest, DisconnectingAnInputThatOnlyItsOutputHoldsKeepsItAliveUntilItReturns) {
    Output* o = output(src, "o", AttrType::Real);
    // An input with a node but no parent, held only by the test until connected.
    auto* loose = new Input(dst, nullptr, String("loose"), AttrType::Real);
    ASSERT_TRUE(loose->connect(o));
    loose->decRef();  // now only the output's list holds it
    ASSERT_EQ(loose->refCount(), 1);
    loose->disconnect();  // under ASan: nothing touched after the last release
    EXPECT_FALSE(o->connected());
}

TEST_F(ConnectionsTest, OutputDescriptionsHashAndLookups) {
    Output* o = output(src, "baseColor", AttrType::Rgba);
    // Before any AttrInfo is set, setLabel fails and the label falls back to the raw name.
    EXPECT_FALSE(o->setLabel(String("Base"), String("en")));
    EXPECT_EQ(bytesOf(o->label(String("auto"))), "baseColor");
    EXPECT_EQ(bytesOf(o->help(String("auto"))), "");
    auto* info = new zr::kesto_sdk::impl::AttrInfo(AttrType::Rgba);
    // The test takes its own reference around the hand-over and drops it after, so only what the
    // output keeps remains.
    info->incRef();
    EXPECT_TRUE(o->setAttrInfo(info));
    info->decRef();
    // With an AttrInfo set, the auto label becomes the title-cased name.
    EXPECT_EQ(bytesOf(o->label(String("auto"))), bytesOf(String("baseColor").titleCased(true)));
    EXPECT_TRUE(o->setLabel(String("Base"), String("en")));
    EXPECT_EQ(bytesOf(o->label(String("en"))), "Base");
    // desc joins the node's auto label and the output's label with " : ".
    EXPECT_EQ(bytesOf(o->desc()), bytesOf(src->label(String("auto"))) + " : Base");

    // With the upper-cased name in the list the hash is 0; with an empty list it is not.
    EXPECT_EQ(o->hash(StringVector({String("BASECOLOR")})), 0u);
    EXPECT_NE(o->hash(StringVector()), 0u);

    Input* a = input(dst, "alpha", AttrType::Rgba);
    ASSERT_TRUE(o->connect(a));
    // Lookup by name finds "alpha" from "ALPHA".
    EXPECT_EQ(o->input(String("ALPHA")), a);
    ProcessLogCapture log;
    // Index 5 with one input returns null and logs the index, the output and the count.
    EXPECT_EQ(o->input(uint64_t(5)), nullptr);
    EXPECT_EQ(log.texts(), Lines({"Index (5) out of range for Rgba 'baseColor' [count=1]."}));
}

// ---- In a scene, through the handles a host uses ----

namespace ks = zr::kesto_sdk;

// Reaches the implementation behind a handle; valid only when that handle's impl is an
// impl::Input.
Input* inputOf(const ks::Input& input) { return static_cast<Input*>(input.impl()); }

class SceneConnectionsTest : public ::testing::Test {
protected:
    // Every Scene made during the test must be gone: the live count must be back to what it was
    // when the fixture was built.
    void TearDown() override { EXPECT_EQ(ks::impl::Scene::liveCount(), m_scenes); }

private:
    LiveCounts m_live;
    int64_t m_scenes = ks::impl::Scene::liveCount();
};

TEST_F(SceneConnectionsTest, ParkingAndRestoringUndoAndRedoAsOneStepEach) {
    ks::Scene scene;
    scene.defineNode("src").createOutput("out", AttrType::Real);
    scene.defineNode("dst").createInput("x", AttrType::Real);
    ks::Node a = scene.createNode("src", "a");
    ks::Node b = scene.createNode("dst", "b");
    ks::Input x = b.input("x");
    ks::Output o = a.output("out");
    ASSERT_TRUE(x.connect(o));
    // Undo is turned on after the connection is made and then cleared, so the list holds only the
    // steps under test.
    scene.enableUndo();
    scene.clearUndo();

    ASSERT_TRUE(x.disableOutput(true));
    EXPECT_FALSE(x.connected());
    ASSERT_EQ(scene.undoList().size(), 1u);
    // One parking is one undo step, named after the input's label.
    EXPECT_EQ(bytesOf(scene.undoList()[0]), bytesOf(x.label("auto")) + " : Disable Eval");

    ASSERT_TRUE(scene.undo());
    EXPECT_TRUE(x.connected());
    EXPECT_EQ(x.output().impl(), o.impl());
    EXPECT_FALSE(x.outputDisabled());
    ASSERT_TRUE(scene.redo());
    EXPECT_FALSE(x.connected());
    EXPECT_TRUE(x.outputDisabled());
    EXPECT_EQ(x.disabledOutput().impl(), o.impl());

    // Disconnecting the parked input restores and drops it in one step, undone as one.
    x.disconnect();
    EXPECT_FALSE(x.outputDisabled());
    ASSERT_EQ(scene.undoList().size(), 2u);
    // After the disconnect the list holds two steps with the newest first, named after the output
    // it unhooked.
    EXPECT_EQ(bytesOf(scene.undoList()[0]), "Disconnect a : out");
    ASSERT_TRUE(scene.undo());
    // Undoing the disconnect brings back the parked state, not a live connection.
    EXPECT_TRUE(x.outputDisabled());
    EXPECT_FALSE(x.connected());

    // An array element parks and comes back the same way.
    ks::Input weights = b.createArray("weights", AttrType::Real);
    weights.appendElement();
    ks::Input element = weights.appendElement();
    ASSERT_TRUE(element.connect(o));
    scene.clearUndo();
    ASSERT_TRUE(element.disableOutput(true));
    EXPECT_EQ(scene.undoList().size(), 1u);
    // The element's meta input points back to the element, as seen through the handle.
    EXPECT_EQ(inputOf(element)->findMeta(String("_od"), AttrType::Real)->disabledInput(), element.impl());
    ASSERT_TRUE(scene.undo());
    EXPECT_EQ(element.output().impl(), o.impl());
    ASSERT_TRUE(scene.redo());
    EXPECT_TRUE(element.outputDisabled());
    // Unparking through the handle reconnects the element to o.
    EXPECT_TRUE(element.disableOutput(false));
    EXPECT_EQ(element.output().impl(), o.impl());

    // Scene nodes refuse cycles from either end.
    ks::Output back = b.createOutput("back", AttrType::Real);
    ks::Input loop = a.createInput("loop", AttrType::Real);
    // Collects the refusal texts of the two cycle attempts; they are not checked here.
    zr::test::ProcessLogCapture log;
    EXPECT_FALSE(loop.connect(back));
    EXPECT_FALSE(back.connect(loop));
    scene.disableUndo();
}

}  // namespace
