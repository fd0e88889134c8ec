/*
 * Tests for how an Input takes typed writes: which values it stores as they are, which it converts
 * with a warning and which it refuses with an error. Each test gets a FakeScene holding a material
 * node built by defineMat, adds new members to that node's "coat" input, and writes to them. It
 * then checks the write's return value, the log lines captured during the write, the stored
 * value's literal and the events the scene recorded. One table drives the scalar, vector, matrix,
 * text and ad hoc conversions. Separate tests cover node references and cycles, buffer copies and
 * ownership, the stash sibling, copies from other inputs, tagged values and resets to defaults.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "TestText.h"
#include "kesto_sdk/attrs/AttrInfo.h"
#include "kesto_sdk/attrs/AttrValue.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/nodes/NodeFixtures.h"

namespace {

using zr::BufRef;
using zr::DataType;
using zr::LogType;
using zr::String;
using zr::kesto_sdk::AttrType;
using zr::kesto_sdk::impl::AttrInfo;
using zr::kesto_sdk::impl::AttrValue;
using zr::kesto_sdk::impl::Input;
using zr::kesto_sdk::impl::Node;
using zr::kesto_sdk::interfaces::IInput;
using zr::kesto_sdk::interfaces::INode;
using zr::kesto_sdk::test::defineMat;
using zr::kesto_sdk::test::FakeScene;
using zr::kesto_sdk::test::in;
using zr::kesto_sdk::test::LiveCounts;
using zr::test::bytesOf;
using zr::test::ProcessLogCapture;
namespace math = zr::math;

using Lines = std::vector<std::string>;

// Every test gets its own scene and material node; mat and coat are plain pointers into that scene
// and stay usable only while scene lives.
class InputWritesTest : public ::testing::Test {
protected:
    InputWritesTest() {
        mat = defineMat(scene);
        // The tests rely on what defineMat builds: coat has a "weight" member with default 0.5,
        // and the node has "ref" and "layers" inputs.
        coat = in(mat->findInputNamed(String("coat")));
    }

    // A new member of "coat" with no description, so that only the write under test speaks.
    Input* fresh(const char* name, AttrType type) {
        // The typed-write test reuses the name "v" and removes it after each row, so every row
        // starts from a newly created input.
        Input* input = in(coat->createInput(String(name), type));
        input->setAttrInfo(nullptr);
        return input;
    }

    LiveCounts live;  // first: checked after everything below has gone
    FakeScene scene;
    Node* mat = nullptr;
    Input* coat = nullptr;
};

// Every table row writes to a member named v of coat on mat, so each expected log text quotes this
// path.
const String kPath("mat.coat.v");

// One typed write: the input's type, what it held before, the write, and what follows.
struct Row {
    const char* what;
    AttrType type;
    // Runs before the events are cleared and outside the log capture, so its own messages and
    // events never count toward the row.
    std::function<void(Input*)> before;
    // Returns what set answered, which is compared with answer.
    std::function<bool(Input*)> write;
    bool answer;
    const char* stored;  // the value's literal afterwards
    // The exact texts logged during the write alone, in order.
    Lines log;
    // The scene's events raised by the write alone; an empty list means the write raised nothing.
    Lines events;
};

// One element of Hsld and one of Pos3f for buffer writes.
double kHsl[3] = {0.25, 0.5, 0.75};
// Each array is exactly one element; the rows use them from lambdas without capturing them, which
// works because they are globals.
float kPoint[3] = {1.5f, 2, 3};

// Gives the input a description that declares its buffers' element type, as a node type does.
std::function<void(Input*)> declared(DataType type) {
    return [type](Input* i) {
        // The default value's null pointer and zero count carry nothing but the element type,
        // which the buffer rows then compare their writes against.
        auto* info = new AttrInfo(AttrType::Buffer);
        info->defaultValue().setBuffer(BufRef{nullptr, type, 0});
        // The input is given the description itself; the later writes in the row consult it, so
        // the input must keep it alive.
        i->setAttrInfo(info);
    };
}

std::vector<Row> writeRows() {
    const math::Vec3 v123{1, 2, 3};
    math::Mat3 m3{};
    // The components are written in storage order, so m3 holds 1 to 9; the "mat3 into mat4" row
    // shows each group of three padded with 0, followed by 0 0 0 1.
    for (int i = 0; i < 9; ++i) math::components(m3)[i] = i + 1;
    math::Mat4 m4{};
    // m4 holds 1 to 16; the "mat4 into mat3" row keeps the first three of each group of four,
    // giving 1 2 3 5 6 7 9 10 11.
    for (int i = 0; i < 16; ++i) math::components(m4)[i] = i + 1;
    // The single event a write raises when it stores a new value on mat.coat.v.
    const Lines changed{"changed mat.coat.v"};
    // Leaves the input as created, which the rows show as 0, false, an empty text, zero components
    // or an empty buffer.
    auto none = [](Input*) {};
    // Worked results from the rows: -2.7 into UInt truncates to -2 and keeps its bits, 2^64 - 2;
    // 1e19 lies above 2^63 yet still converts exactly; widening to vec4 adds w 0, a Pos3 adds 1, a
    // real into rgba gets alpha 1. Ad hoc rows whose first value equals the fresh one, such as the
    // empty text or the empty buffer, raise "added" without "changed".
    return {
        // The unchanged test of a write of the input's own type.
        {"same real", AttrType::Real, [](Input* i) { i->set(0.5); }, [](Input* i) { return i->set(0.5); }, true, "0.5f", {}, {}},
        {"vec3 within 1e-12", AttrType::Vec3, [v123](Input* i) { i->set(v123); },
         [](Input* i) { return i->set(math::Vec3{1, 2, 3 + 1e-13}); }, true, "vec3(1 2 3)", {}, {}},
        {"vec3 past 1e-12", AttrType::Vec3, [v123](Input* i) { i->set(v123); },
         [](Input* i) { return i->set(math::Vec3{1, 2, 3.001}); }, true, "vec3(1 2 3.001)", {}, changed},
        {"same bool", AttrType::Bool, [](Input* i) { i->set(true); }, [](Input* i) { return i->set(true); }, true, "true", {}, {}},
        // Conversions: a warning and an event, even when the stored value does not move.
        {"real into int", AttrType::Int, none, [](Input* i) { return i->set(0.5); }, true, "0",
         {"Setting Int 'mat.coat.v' to Real [0.5]."}, changed},
        {"real into int truncates", AttrType::Int, none, [](Input* i) { return i->set(-2.7); }, true, "-2",
         {"Setting Int 'mat.coat.v' to Real [-2.7]."}, changed},
        {"real into uint keeps signed bits", AttrType::UInt, none, [](Input* i) { return i->set(-2.7); }, true,
         "18446744073709551614u", {"Setting UInt 'mat.coat.v' to Real [-2.7]."}, changed},
        {"real from 2^63 into uint", AttrType::UInt, none, [](Input* i) { return i->set(1e19); }, true,
         "10000000000000000000u", {"Setting UInt 'mat.coat.v' to Real [10000000000000000000]."}, changed},
        {"nan into int", AttrType::Int, none, [](Input* i) { return i->set(std::numeric_limits<double>::quiet_NaN()); },
         true, "0", {"Setting Int 'mat.coat.v' to Real [nan]."}, changed},
        {"bool into int", AttrType::Int, none, [](Input* i) { return i->set(true); }, true, "1",
         {"Setting Int 'mat.coat.v' to Bool [true]."}, changed},
        {"bool into uint", AttrType::UInt, none, [](Input* i) { return i->set(true); }, true, "1u",
         {"Setting UInt 'mat.coat.v' to Bool [true]."}, changed},
        {"bool into real", AttrType::Real, none, [](Input* i) { return i->set(true); }, true, "1f",
         {"Setting Real 'mat.coat.v' to Bool [true]."}, changed},
        {"int into bool", AttrType::Bool, none, [](Input* i) { return i->set(int64_t(5)); }, true, "true",
         {"Setting Bool 'mat.coat.v' to Int [5]."}, changed},
        {"int into uint", AttrType::UInt, none, [](Input* i) { return i->set(int64_t(-1)); }, true,
         "18446744073709551615u", {"Setting UInt 'mat.coat.v' to Int [-1]."}, changed},
        {"int into real", AttrType::Real, none, [](Input* i) { return i->set(int64_t(-3)); }, true, "-3f",
         {"Setting Real 'mat.coat.v' to Int [-3]."}, changed},
        {"uint into bool", AttrType::Bool, none, [](Input* i) { return i->set(uint64_t(0)); }, true, "false",
         {"Setting Bool 'mat.coat.v' to UInt [0]."}, changed},
        {"uint into int", AttrType::Int, none, [](Input* i) { return i->set(~uint64_t(0)); }, true, "-1",
         {"Setting Int 'mat.coat.v' to UInt [18446744073709551615]."}, changed},
        {"uint into real", AttrType::Real, none, [](Input* i) { return i->set(uint64_t(3)); }, true, "3f",
         {"Setting Real 'mat.coat.v' to UInt [3]."}, changed},
        {"real fills a vec3", AttrType::Vec3, none, [](Input* i) { return i->set(2.0); }, true, "vec3(2 2 2)",
         {"Setting Vec3 'mat.coat.v' to Real [2]."}, changed},
        {"real fills a vec4 with w 0", AttrType::Vec4, none, [](Input* i) { return i->set(2.0); }, true,
         "vec4(2 2 2 0)", {"Setting Vec4 'mat.coat.v' to Real [2]."}, changed},
        {"real fills an rgba with alpha 1", AttrType::Rgba, none, [](Input* i) { return i->set(0.5); }, true,
         "rgba(0.5 0.5 0.5 1)", {"Setting Rgba 'mat.coat.v' to Real [0.5]."}, changed},
        {"pos3 into vec4", AttrType::Vec4, none, [](Input* i) { return i->set(math::Pos3{1, 2, 3}); }, true,
         "vec4(1 2 3 1)", {"Setting Vec4 'mat.coat.v' to Pos3 [1 2 3]."}, changed},
        {"vec3 into vec4", AttrType::Vec4, none, [v123](Input* i) { return i->set(v123); }, true, "vec4(1 2 3 0)",
         {"Setting Vec4 'mat.coat.v' to Vec3 [1 2 3]."}, changed},
        {"vec2 into quat", AttrType::Quat, none, [](Input* i) { return i->set(math::Vec2{1, 2}); }, true,
         "quat(1 2 0 0)", {"Setting Quat 'mat.coat.v' to Vec2 [1 2]."}, changed},
        {"rgba into vec2", AttrType::Vec2, none, [](Input* i) { return i->set(math::Rgba{1, 2, 3, 4}); }, true,
         "vec2(1 2)", {"Setting Vec2 'mat.coat.v' to Rgba [1 2 3 4]."}, changed},
        {"mat3 into mat4", AttrType::Mat4, none, [m3](Input* i) { return i->set(m3); }, true,
         "mat4(1 2 3 0 4 5 6 0 7 8 9 0 0 0 0 1)", {"Setting Mat4 'mat.coat.v' to Mat3 [1 2 3 4 5 6 7 8 9]."}, changed},
        {"mat4 into mat3", AttrType::Mat3, none, [m4](Input* i) { return i->set(m4); }, true,
         "mat3(1 2 3 5 6 7 9 10 11)",
         {"Setting Mat3 'mat.coat.v' to Mat4 [1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16]."}, changed},
        // Refusals: an error, nothing changes.
        {"bool into vec3", AttrType::Vec3, none, [](Input* i) { return i->set(true); }, false, "vec3(0 0 0)",
         {"Cannot set Vec3 'mat.coat.v' to Bool [true]."}, {}},
        {"real into bool", AttrType::Bool, none, [](Input* i) { return i->set(0.5); }, false, "false",
         {"Cannot set Bool 'mat.coat.v' to Real [0.5]."}, {}},
        {"mat3 into vec4", AttrType::Vec4, none, [m3](Input* i) { return i->set(m3); }, false, "vec4(0 0 0 0)",
         {"Cannot set Vec4 'mat.coat.v' to Mat3 [1 2 3 4 5 6 7 8 9]."}, {}},
        {"int into string", AttrType::String, none, [](Input* i) { return i->set(int64_t(1)); }, false, "\"\"",
         {"Cannot set String 'mat.coat.v' to Int [1]."}, {}},
        {"text into int", AttrType::Int, none, [](Input* i) { return i->set("abc"); }, false, "0",
         {"Cannot set Int 'mat.coat.v' to 'abc'."}, {}},
        {"null text into int", AttrType::Int, none, [](Input* i) { return i->set(static_cast<const char*>(nullptr)); },
         false, "0", {"Cannot set Int 'mat.coat.v' to '<null>'."}, {}},
        {"node into real", AttrType::Real, none, [](Input* i) { return i->set(static_cast<INode*>(nullptr)); }, false,
         "0f", {"Cannot set Real 'mat.coat.v' to Node."}, {}},
        {"buffer into int", AttrType::Int, none, [](Input* i) { return i->set(BufRef{}); }, false, "0",
         {"Cannot set Int 'mat.coat.v' to  BufRef [type=Null count=0 stride=0 offset=0 takeOwnership=false]."}, {}},
        // Ad hoc inputs take the type of their first write.
        {"null takes bool", AttrType::Null, none, [](Input* i) { return i->set(true); }, true, "true",
         {"Setting ad hoc input 'mat.coat.v' to type Bool."}, {"added mat.coat.v", "changed mat.coat.v"}},
        {"null takes the empty text", AttrType::Null, none, [](Input* i) { return i->set(""); }, true, "\"\"",
         {"Setting ad hoc input 'mat.coat.v' to type String."}, {"added mat.coat.v"}},
        {"null takes a null node", AttrType::Null, none, [](Input* i) { return i->set(static_cast<INode*>(nullptr)); },
         true, "null", {"Setting ad hoc input 'mat.coat.v' to type Node."}, {"added mat.coat.v", "changed mat.coat.v"}},
        {"null takes mat3", AttrType::Null, none, [m3](Input* i) { return i->set(m3); }, true,
         "mat3(1 2 3 4 5 6 7 8 9)", {"Setting ad hoc input 'mat.coat.v' to type Mat3."},
         {"added mat.coat.v", "changed mat.coat.v"}},
        {"null takes an empty buffer", AttrType::Null, none, [](Input* i) { return i->set(BufRef{}); }, true,
         "null[0]{}", {"Setting ad hoc input 'mat.coat.v' to type Buffer."}, {"added mat.coat.v"}},
        // Buffers against the element type the input's description declares.
        {"elements of another type than declared are kept", AttrType::Buffer, declared(DataType::UInt32),
         [](Input* i) { return i->set(BufRef{kHsl, DataType::Hsld, 1}); }, true, "hsld[1]{0.25 0.5 0.75}", {},
         changed},
        {"points stored as the vectors declared", AttrType::Buffer, declared(DataType::Vec3f),
         [](Input* i) { return i->set(BufRef{kPoint, DataType::Pos3f, 1}); }, true, "vec3f[1]{1.5 2 3}",
         {"Setting Buffer 'mat.coat.v' to  BufRef [type=Pos3f count=1 stride=0 offset=0 takeOwnership=false]: its "
          "elements are stored as Vec3f."},
         changed},
        {"the neutral buffer takes the declared elements", AttrType::Buffer, declared(DataType::UInt32),
         [](Input* i) { return i->set(BufRef{}); }, true, "uint32[0]{}", {}, {}},
        {"an empty buffer takes the declared elements", AttrType::Buffer, declared(DataType::UInt32),
         [](Input* i) { return i->set(BufRef{nullptr, DataType::Hsld, 0}); }, true, "uint32[0]{}", {}, {}},
        // Texts.
        {"same text", AttrType::String, [](Input* i) { i->set("a"); }, [](Input* i) { return i->set(String("a")); }, true,
         "\"a\"", {}, {}},
        {"empty equals null", AttrType::String, none, [](Input* i) { return i->set(static_cast<const char*>(nullptr)); },
         true, "\"\"", {}, {}},
        {"text cleared", AttrType::String, [](Input* i) { i->set("a"); }, [](Input* i) { return i->set(""); }, true,
         "\"\"", {}, changed},
        {"text replaced", AttrType::String, [](Input* i) { i->set("a"); }, [](Input* i) { return i->set("b\"c"); }, true,
         "\"b\\\"c\"", {}, changed},
    };
}

TEST_F(InputWritesTest, TypedWritesStoreConvertOrRefuseAsTheTableSays) {
    for (const Row& row : writeRows()) {
        Input* v = fresh("v", row.type);
        // Sets up the row's starting value first; the event list is cleared afterwards so that
        // only the write's events are compared.
        row.before(v);
        scene.events.clear();
        {
            // The capture is scoped to the write, so messages from valueToString or removeInput
            // never reach the compared texts.
            ProcessLogCapture log;
            EXPECT_EQ(row.write(v), row.answer) << row.what;
            EXPECT_EQ(log.texts(), row.log) << row.what;
        }
        EXPECT_EQ(bytesOf(v->valueToString()), row.stored) << row.what;
        EXPECT_EQ(scene.events, row.events) << row.what;
        // The write must not move the input; the path also confirms that the logged texts name the
        // right input.
        EXPECT_EQ(bytesOf(v->path()), bytesOf(kPath)) << row.what;
        // Frees the name so the next row's fresh("v") creates a new input of that row's type.
        coat->removeInput(String("v"));
    }
}

TEST_F(InputWritesTest, LogLevelsAreInfoForAdHocWarningForConversionsErrorForRefusals) {
    Input* adHoc = fresh("a", AttrType::Null);
    Input* whole = fresh("i", AttrType::Int);
    ProcessLogCapture log;
    // The first write to an untyped input sets its type and is logged as Info; 1.5 into Int is a
    // conversion (Warning); a Vec2 into Int is refused (Error). The messages come out in the order
    // of the calls.
    adHoc->set(1.0);
    whole->set(1.5);
    whole->set(math::Vec2{});
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].first, LogType::Info);
    EXPECT_EQ(messages[1].first, LogType::Warning);
    EXPECT_EQ(messages[2].first, LogType::Error);
}

TEST_F(InputWritesTest, AnInputWithoutANodeStoresAndRaisesNothing) {
    scene.events.clear();
    // With neither node nor parent, the input still stores the value, but no scene hears of it.
    Input* loose = new Input(nullptr, nullptr, String("x"), AttrType::Real);
    EXPECT_TRUE(loose->set(2.0));
    EXPECT_EQ(loose->valueRef().realValue(), 2.0);
    EXPECT_TRUE(scene.events.empty());
    // The test releases its reference with decRef instead of deleting the input.
    loose->decRef();
}

TEST_F(InputWritesTest, EnumerationTextsWarnWhenNoItemMatchesExceptForColorSpace) {
    auto* info = new AttrInfo(AttrType::String);
    // This reference keeps the description alive while it is handed to both inputs; after the
    // decRef below, only the inputs' own holds keep it.
    info->incRef();
    info->addEnumItem(String("linear"), String(), String(), String());
    Input* mode = fresh("mode", AttrType::String);
    Input* colorSpace = fresh("colorSpace", AttrType::String);
    mode->setAttrInfo(info);
    colorSpace->setAttrInfo(info);
    info->decRef();
    scene.events.clear();

    ProcessLogCapture log;
    EXPECT_TRUE(mode->set("linear"));
    // A text that no item matches is still stored, and it still raises a change event; it only
    // adds a warning.
    EXPECT_TRUE(mode->set("sRGB"));
    // The same unmatched text on an input named colorSpace logs nothing, so the single expected
    // line comes from mode.
    EXPECT_TRUE(colorSpace->set("sRGB"));
    EXPECT_EQ(log.texts(), Lines{"Setting String 'mat.coat.mode' to non-existent enum value 'sRGB'."});
    EXPECT_EQ(bytesOf(mode->valueToString()), "\"sRGB\"");
    EXPECT_EQ(scene.events, (Lines{"changed mat.coat.mode", "changed mat.coat.mode", "changed mat.coat.colorSpace"}));
}

// ---- Node references ----

TEST_F(InputWritesTest, NodeReferencesRefuseOtherScenesSelfAndCycles) {
    FakeScene other;
    // A node created in a second scene, used to show that references across scenes are refused.
    Node* stranger = other.create(defineMat(other), "stranger");
    Node* a = scene.create(mat, "a");
    Node* b = scene.create(mat, "b");
    Input* aRef = a->findInputNamed(String("ref"));
    Input* bRef = b->findInputNamed(String("ref"));
    // Once b depends on a, setting a.ref to b would close a loop, which the third refusal below
    // checks.
    ASSERT_TRUE(bRef->set(a));  // b depends on a
    {
        ProcessLogCapture log;
        // The three refusals run in this order: another scene, the node itself, then a cycle. Each
        // logs its own line.
        EXPECT_FALSE(aRef->set(stranger));
        EXPECT_FALSE(aRef->set(a));
        EXPECT_FALSE(aRef->set(b));
        EXPECT_EQ(log.texts(), (Lines{"Cannot assign 'stranger' to 'a.ref', it is in a different scene.",
                                      "Cannot assign 'a' to itself at 'a.ref'.",
                                      "Cannot assign 'b' to 'a.ref', as it would create a cycle."}));
    }
    // After every refusal, a.ref is still empty.
    EXPECT_EQ(aRef->valueRef().node(), nullptr);

    // A cycle through a connection is one too; so is one through an element's member.
    Input* layerRef = in(a->findInputNamed(String("layers"))->child(0)->createInput(String("link"), AttrType::Node));
    Node* c = scene.create(mat, "c");
    ASSERT_TRUE(layerRef->set(c));
    ProcessLogCapture log;
    EXPECT_FALSE(c->findInputNamed(String("ref"))->set(b));
    EXPECT_EQ(log.texts(), Lines{"Cannot assign 'b' to 'c.ref', as it would create a cycle."});
}

TEST_F(InputWritesTest, NodeReferencesHoldTheirNodeAndMarkOldAndNewDirty) {
    Node* a = scene.create(mat, "a");
    Node* b = scene.create(mat, "b");
    Node* c = scene.create(mat, "c");
    Input* ref = a->findInputNamed(String("ref"));
    // Read before the write, so the test can check that the reference adds exactly one hold and
    // that replacing it gives that hold back.
    const int32_t bRefs = b->refCount();
    // Both flags are cleared first, so any dirty flag seen later comes from the reference writes.
    b->setDirty(false);
    c->setDirty(false);
    scene.events.clear();

    EXPECT_TRUE(ref->set(b));
    EXPECT_EQ(b->refCount(), bRefs + 1);
    EXPECT_TRUE(b->dirtyFlag());
    // The dirty mark is raised before the input's change event.
    EXPECT_EQ(scene.events, (Lines{"dirty", "changed a.ref"}));

    b->setDirty(false);
    scene.events.clear();
    // Moving the reference from b to c gives back b's hold and marks both the old node and the new
    // one dirty.
    EXPECT_TRUE(ref->set(c));
    EXPECT_EQ(b->refCount(), bRefs);
    EXPECT_TRUE(b->dirtyFlag());
    EXPECT_TRUE(c->dirtyFlag());
    // A null node is accepted; it empties the reference, and the value prints as null.
    EXPECT_TRUE(ref->set(static_cast<INode*>(nullptr)));
    EXPECT_EQ(ref->valueRef().node(), nullptr);
    EXPECT_EQ(bytesOf(ref->valueToString()), "null");
}

// ---- Buffers ----

struct Float3 {
    float x, y, z;
};

BufRef view(void* data, DataType type, uint64_t count, uint64_t stride = 0, uint64_t offset = 0, bool own = false) {
    // Fills each field explicitly, so tests can give a stride, a byte offset and an ownership
    // hand-over; the defaults mean packed, from the start, and not owned.
    BufRef b;
    b.ptr = data;
    b.type = type;
    b.count = count;
    b.stride = stride;
    b.offset = offset;
    b.takeOwnership = own;
    return b;
}

TEST_F(InputWritesTest, BuffersAreCopiedPackedAndStrideErrorsRefuse) {
    Input* points = fresh("points", AttrType::Buffer);
    scene.events.clear();
    // Three Vec3f elements 16 bytes apart, starting 4 bytes in.
    float source[13] = {-1, 1, 2, 3, -1, 4, 5, 6, -1, 7, 8, 9, -1};
    ProcessLogCapture log;
    // A stride of 8 is shorter than the 12-byte Vec3f element, so it is refused.
    EXPECT_FALSE(points->set(view(source, DataType::Vec3f, 3, 8)));
    // Ownership is refused when the stride of 16 differs from the element size of 12, because the
    // stored block is kept packed.
    EXPECT_FALSE(points->set(view(source, DataType::Vec3f, 3, 16, 0, true)));
    EXPECT_EQ(log.texts(), (Lines{"cannot use stride=8 with Vec3f buffer (elemSize=12).",
                                  "cannot take ownership of Vec3f buffer with elemSize=12 and stride=16."}));
    // Neither refusal raised an event.
    EXPECT_TRUE(scene.events.empty());

    // Traced: the offset of 4 bytes skips the first -1, and the 16-byte stride picks floats 1-3,
    // 4-6 and 7-9. The three elements are stored packed in 3 * 12 = 36 bytes, in a block of the
    // input's own.
    EXPECT_TRUE(points->set(view(source, DataType::Vec3f, 3, 16, 4)));
    const AttrValue::Buffer stored = points->valueRef().buffer();
    ASSERT_NE(stored.data, nullptr);
    EXPECT_NE(stored.data, static_cast<void*>(source));
    EXPECT_EQ(stored.count, 3u);
    EXPECT_EQ(stored.bytes, 36u);
    const float expected[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(std::memcmp(stored.data, expected, sizeof(expected)), 0);
    EXPECT_EQ(scene.events, Lines{"changed mat.coat.points"});
}

TEST_F(InputWritesTest, TheStoredBlockIsReusedOnlyWhenTheWriteDescribesItExactly) {
    Input* points = fresh("points", AttrType::Buffer);
    float source[6] = {1, 2, 3, 4, 5, 6};
    // The first write copies source, so block belongs to the input.
    ASSERT_TRUE(points->set(view(source, DataType::Vec3f, 2)));
    void* block = points->valueRef().buffer().data;
    scene.events.clear();

    // The same block as it is: kept, no event.
    EXPECT_TRUE(points->set(view(block, DataType::Vec3f, 2)));
    EXPECT_EQ(points->valueRef().buffer().data, block);
    EXPECT_TRUE(scene.events.empty());

    // The same block read another way: copied, with an event; the old block is freed.
    EXPECT_TRUE(points->set(view(block, DataType::Float, 6)));
    EXPECT_EQ(points->valueRef().buffer().count, 6u);
    EXPECT_EQ(points->valueRef().bufferType(), DataType::Float);
    EXPECT_EQ(scene.events, Lines{"changed mat.coat.points"});
    EXPECT_EQ(static_cast<const float*>(points->valueRef().buffer().data)[5], 6.0f);

    // A view past the end of the block the input holds is refused.
    void* floats = points->valueRef().buffer().data;
    ProcessLogCapture log;
    // Seven floats would read 28 bytes from a 24-byte block, so the write is refused and the
    // six-float value stays.
    EXPECT_FALSE(points->set(view(floats, DataType::Float, 7)));
    EXPECT_EQ(log.texts(), Lines{"Cannot set Buffer 'mat.coat.points' to  BufRef [type=Float count=7 stride=0 offset=0 "
                                 "takeOwnership=false]: the view reaches past the end of the buffer it holds."});
    EXPECT_EQ(points->valueRef().buffer().count, 6u);
}

TEST_F(InputWritesTest, OwnershipIsTakenOverAndEveryReplacedBlockIsFreed) {
    Input* data = fresh("data", AttrType::Buffer);
    auto* owned = static_cast<float*>(std::malloc(4 * sizeof(float)));
    for (int i = 0; i < 4; ++i) owned[i] = float(i);
    // With ownership taken and a packed, zero-offset view, the input keeps the caller's pointer
    // itself instead of copying.
    EXPECT_TRUE(data->set(view(owned, DataType::Float, 4, 0, 0, true)));
    EXPECT_EQ(data->valueRef().buffer().data, owned);

    // Handed over at an offset: copied from, and the block handed over is freed at its start.
    auto* shifted = static_cast<float*>(std::malloc(4 * sizeof(float)));
    for (int i = 0; i < 4; ++i) shifted[i] = float(10 + i);
    // The offset of 4 bytes skips the 10, so the three elements copied are 11, 12 and 13.
    EXPECT_TRUE(data->set(view(shifted, DataType::Float, 3, 0, 4, true)));
    EXPECT_EQ(data->valueRef().buffer().count, 3u);
    EXPECT_EQ(static_cast<const float*>(data->valueRef().buffer().data)[0], 11.0f);

    // Emptied while ownership of nothing is offered: the previous block goes all the same.
    scene.events.clear();
    // A null pointer with count 0 still sets the element type to Vec2f and frees the previous
    // block; this counts as one change.
    EXPECT_TRUE(data->set(view(nullptr, DataType::Vec2f, 0, 0, 0, true)));
    EXPECT_EQ(data->valueRef().buffer().data, nullptr);
    EXPECT_EQ(data->valueRef().bufferType(), DataType::Vec2f);
    EXPECT_EQ(scene.events, Lines{"changed mat.coat.data"});
    // An empty write over nothing raises nothing.
    scene.events.clear();
    // Emptying a value that already holds no data changes nothing, so no event is raised.
    EXPECT_TRUE(data->set(BufRef{}));
    EXPECT_TRUE(scene.events.empty());
}

TEST_F(InputWritesTest, SizesThatOverflowAreRefusedBeforeAnythingIsRead) {
    Input* data = fresh("data", AttrType::Null);
    float one = 1;
    ProcessLogCapture log;
    // A count of 2^60 times any element size of 16 bytes or more passes 2^64, so the byte size
    // would overflow; &one points to a single float, so reading it would run far past the end.
    EXPECT_FALSE(data->set(view(&one, DataType::Vec4d, uint64_t(1) << 60)));
    // A stride of 2^63 - 1 over three elements also overflows; only the first text is compared
    // word for word.
    EXPECT_FALSE(data->set(view(&one, DataType::Float, 3, ~uint64_t(0) / 2)));
    ASSERT_EQ(log.texts().size(), 2u);
    EXPECT_EQ(log.texts()[0], "Cannot set Buffer 'mat.coat.data' to  BufRef [type=Vec4d count=1152921504606846976 "
                              "stride=0 offset=0 takeOwnership=false]: the buffer is too large.");
    // A refused write leaves an ad hoc input untyped.
    EXPECT_EQ(data->type(), AttrType::Null);
}

TEST_F(InputWritesTest, TheStashSiblingGoesOnlyWithASuccessfulWrite) {
    Input* points = fresh("points", AttrType::Buffer);
    fresh("points_stash", AttrType::Buffer);
    float source[3] = {1, 2, 3};
    // Refused for its stride of 4, so the stash sibling stays.
    EXPECT_FALSE(points->set(view(source, DataType::Vec3f, 1, 4)));
    EXPECT_NE(coat->findChild(String("points_stash")), nullptr);

    // With the node's events off, even a successful write leaves the stash in place.
    mat->setEventsOff(true);
    EXPECT_TRUE(points->set(view(source, DataType::Vec3f, 1)));
    EXPECT_NE(coat->findChild(String("points_stash")), nullptr);
    mat->setEventsOff(false);

    scene.events.clear();
    // With events on, the successful write removes points_stash, and its removal is recorded
    // before the change of points.
    EXPECT_TRUE(points->set(view(source, DataType::Float, 3)));
    EXPECT_EQ(coat->findChild(String("points_stash")), nullptr);
    EXPECT_EQ(scene.events, (Lines{"removed mat.coat.points_stash", "changed mat.coat.points"}));
}

// ---- Copies, tagged values and defaults ----

TEST_F(InputWritesTest, CopyingAnotherInputWritesItsOwnValueWithThisInputsRules) {
    Input* real = fresh("r", AttrType::Real);
    Input* whole = fresh("i", AttrType::Int);
    Input* adHoc = fresh("n", AttrType::Null);
    Input* list = in(coat->createArray(String("list"), AttrType::Real));
    real->set(2.5);
    ProcessLogCapture log;
    // The source's own value, Real 2.5, goes through this input's rules: it converts to 2 with a
    // warning.
    EXPECT_TRUE(whole->set(static_cast<IInput*>(real)));
    EXPECT_EQ(whole->valueRef().intValue(), 2);
    // An untyped input, an array and a null pointer are all refused; none of them logs, since only
    // two texts are expected.
    EXPECT_FALSE(whole->set(static_cast<IInput*>(adHoc)));
    EXPECT_FALSE(whole->set(static_cast<IInput*>(list)));
    EXPECT_FALSE(whole->set(static_cast<IInput*>(nullptr)));
    // Copying into an untyped input gives it the source's type, logged as Info.
    EXPECT_TRUE(adHoc->set(static_cast<IInput*>(real)));
    EXPECT_EQ(log.texts(), (Lines{"Setting Int 'mat.coat.i' to Real [2.5].", "Setting ad hoc input 'mat.coat.n' to type Real."}));
}

TEST_F(InputWritesTest, TaggedValuesTypeNullInputsQuietlyAndRefuseUnrelatedTypes) {
    Input* a = fresh("a", AttrType::Null);
    Input* b = fresh("b", AttrType::Null);
    Input* whole = fresh("i", AttrType::Int);
    scene.events.clear();
    ProcessLogCapture log;
    // A tagged value gives the untyped input its type without any log line; 0.0 equals the fresh
    // value, so no event is raised.
    EXPECT_TRUE(a->setValue(AttrValue(0.0)));
    EXPECT_EQ(a->type(), AttrType::Real);
    EXPECT_TRUE(scene.events.empty());
    EXPECT_TRUE(b->setValue(AttrValue(2.0)));
    EXPECT_EQ(scene.events, Lines{"changed mat.coat.b"});
    EXPECT_TRUE(log.texts().empty());

    // Four calls but three texts: the empty AttrValue on the next-but-one call is refused
    // silently.
    EXPECT_FALSE(whole->setValue(AttrValue(String("x"))));
    EXPECT_FALSE(whole->setValue(AttrValue(AttrType::Object)));
    EXPECT_FALSE(whole->setValue(AttrValue()));
    // A tagged Bool converts like a direct write: a warning, and the stored value 1.
    EXPECT_TRUE(whole->setValue(AttrValue(true)));
    EXPECT_EQ(log.texts(), (Lines{"Cannot change type of Input 'mat.coat.i' from Int to String.",
                                  "Input::set does not support type Object on non-null node.",
                                  "Setting Int 'mat.coat.i' to Bool [true]."}));
    EXPECT_EQ(whole->valueRef().intValue(), 1);
}

TEST_F(InputWritesTest, ATaggedNodeRefusedForACycleLeavesTheNullInputUntyped) {
    Node* a = scene.create(mat, "a");
    Node* b = scene.create(mat, "b");
    // With b depending on a, handing b to an input of a would form a cycle.
    ASSERT_TRUE(b->findInputNamed(String("ref"))->set(a));
    Input* adHoc = in(a->input(String("later")));
    ProcessLogCapture log;
    // The refusal happens before the untyped input would take its type, so it stays Null.
    EXPECT_FALSE(adHoc->setValue(AttrValue(static_cast<INode*>(b))));
    EXPECT_EQ(adHoc->type(), AttrType::Null);
}

TEST_F(InputWritesTest, ATaggedObjectBecomesTheNullInputsWithItsMembersLinked) {
    Input* source = fresh("source", AttrType::Object);
    Input* weight = in(source->createInput(String("weight"), AttrType::Real));
    weight->set(0.75);
    Input* target = fresh("target", AttrType::Null);
    // Copying an Object value gives the untyped target its own copies of the source's members.
    EXPECT_TRUE(target->setValue(source->valueRef()));
    ASSERT_EQ(target->inputCount(), 1u);
    Input* copied = target->child(0);
    // The member is a new input, not the source's weight; it is parented to target and belongs to
    // mat, and its path and lookup by name follow its new place.
    EXPECT_NE(copied, weight);
    EXPECT_EQ(copied->parentImpl(), target);
    EXPECT_EQ(copied->nodeImpl(), mat);
    EXPECT_EQ(bytesOf(copied->path()), "mat.coat.target.weight");
    EXPECT_EQ(copied->valueRef().realValue(), 0.75);
    EXPECT_EQ(target->findChild(String("weight")), copied);
}

TEST_F(InputWritesTest, ResetWritesTheDefaultThroughTheTypedWrite) {
    Input* weight = coat->findChild(String("weight"));  // default 0.5
    weight->set(0.9);
    scene.events.clear();
    // Going through the typed write means the reset raises a change event only when the value
    // actually moves; the second reset below raises none.
    weight->resetToDefault();
    EXPECT_EQ(weight->valueRef().realValue(), 0.5);
    EXPECT_EQ(scene.events, Lines{"changed mat.coat.weight"});
    scene.events.clear();
    weight->resetToDefault();
    EXPECT_TRUE(scene.events.empty());

    Input* layers = mat->findInputNamed(String("layers"));
    // The appended element's weight has its own default, 0.25, unlike coat's 0.5; resetting the
    // element resets its members to that default.
    layers->appendElement();
    in(layers->child(1)->findChild(String("weight")))->set(0.9);
    layers->child(1)->resetToDefault();
    EXPECT_EQ(layers->child(1)->findChild(String("weight"))->valueRef().realValue(), 0.25);
}

}  // namespace
