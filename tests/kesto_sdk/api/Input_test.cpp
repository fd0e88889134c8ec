/*
 * Tests the Input handle against stub and mock interface objects that count their references. A
 * null handle must answer the neutral value of each result type without logging, except index(),
 * which logs one error. A bound handle forwards each call to its interface and turns a failed or
 * throwing operation into the neutral value. It takes its own reference on every object it wraps
 * or receives, and gives each back when it goes. Metadata calls go through the attribute
 * description the input reports at the time of the call.
 */
#include "kesto_sdk/api/Input.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "core/platform/LogCapture.h"
#include "kesto_sdk/api/HandleVectors.h"
#include "tests/kesto_sdk/api/Fakes.h"
#include "tests/kesto_sdk/api/SameResult.h"

namespace zr::kesto_sdk {
namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::SetArgReferee;
using fakes::Owned;
using fakes::StubAttrInfo;
using fakes::StubEnumItem;
using fakes::StubInput;
using fakes::StubNode;
using fakes::StubOutput;
using test::same;

using InputTest = fakes::LeakCheckedTest;

// The neutral is what a failed typed read answers. It is zero for numbers and vectors, but an
// identity for rotations and matrices, and an opaque black for colours.
TEST(Neutral, EachTypedKindHasTheValueOfItsKind) {
    EXPECT_EQ(neutral<bool>(), false);
    EXPECT_EQ(neutral<int64_t>(), 0);
    EXPECT_EQ(neutral<uint64_t>(), 0u);
    EXPECT_EQ(neutral<double>(), 0.0);
    EXPECT_TRUE(same(neutral<math::Vec2>(), math::Vec2{0, 0}));
    EXPECT_TRUE(same(neutral<math::Vec3>(), math::Vec3{0, 0, 0}));
    EXPECT_TRUE(same(neutral<math::Vec4>(), math::Vec4{0, 0, 0, 0}));
    EXPECT_TRUE(same(neutral<math::Pos2>(), math::Pos2{0, 0}));
    EXPECT_TRUE(same(neutral<math::Pos3>(), math::Pos3{0, 0, 0}));
    // The rotation neutral is the identity {0, 0, 0, 1}, not all zeros, which is also what a
    // failed asQuat answers further down.
    EXPECT_TRUE(same(neutral<math::Quat>(), math::Quat{0, 0, 0, 1}));
    EXPECT_TRUE(same(neutral<math::Rgba>(), math::Rgba{0, 0, 0, 1}));
    EXPECT_TRUE(same(neutral<math::Mat3>(), math::Mat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
    EXPECT_TRUE(same(neutral<math::Mat4>(),
                     math::Mat4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}));
    EXPECT_TRUE(neutral<String>().isEmpty());
    EXPECT_TRUE(neutral<Node>().isNull());
    EXPECT_TRUE(same(neutral<BufRef>(), BufRef{nullptr, DataType::Null, 0, 0, 0, false}));
}

// One row of the null-handle table: the method's name, used in failure messages, and a check that
// calls it on a null Input and answers true when the result is neutral.
struct NullCase {
    const char* method;
    std::function<bool(Input&)> holds;
};

// clang-format off
#define ZR_NULL_READ(Name, T)                                                               \
    {"as" #Name, [](Input& in) { return same(in.as##Name(), neutral<T>()) &&               \
                                        same(in.as##Name(true, nullptr), neutral<T>()); }},
// Each write is tried three ways. set and the named setter must answer false, while the assignment
// returns nothing, so its row only checks that the handle is still null.
#define ZR_NULL_WRITE(Name, T)                                                              \
    {"set(" #Name ")", [](Input& in) { return !in.set(neutral<T>()); }},                    \
    {"set" #Name, [](Input& in) { return !in.set##Name(neutral<T>()); }},                  \
    {"operator=(" #Name ")", [](Input& in) { in = neutral<T>(); return in.isNull(); }},
// ZR_T16 feeds each of these macros a Name and a type T, so every typed read, write and type test
// gets its own rows.
#define ZR_NULL_TEST(Name, T) {"is" #Name, [](Input& in) { return !in.is##Name(); }},

// Most neutrals are empty, null, zero or false. The exceptions are typeString "Null", help "(no
// help available)", precision 3, step 1.0 and realtime true, the same fixed answers an input
// without a description gives.
const NullCase kNullCases[] = {
    {"name", [](Input& in) { return in.name().isEmpty(); }},
    {"type", [](Input& in) { return in.type() == AttrType::Null; }},
    {"typeString", [](Input& in) { return in.typeString() == "Null"; }},
    {"desc", [](Input& in) { return in.desc().isEmpty(); }},
    {"node", [](Input& in) { return in.node().isNull(); }},
    {"path", [](Input& in) { return in.path().isEmpty(); }},
    ZR_T16(ZR_NULL_TEST)
    {"isBuffer(Float)", [](Input& in) { return !in.isBuffer(DataType::Float); }},
    {"accepts(type)", [](Input& in) { return !in.accepts(String("mesh")); }},
    {"accepts(node)", [](Input& in) { return !in.accepts(Node()); }},
    {"accepted", [](Input& in) { return in.accepted().empty(); }},
    {"setAccepted", [](Input& in) { return !in.setAccepted(StringVector()); }},
    {"label", [](Input& in) { return in.label().isEmpty() && in.label("de").isEmpty(); }},
    {"setLabel", [](Input& in) { return !in.setLabel("Weight", "en"); }},
    {"help", [](Input& in) { return in.help() == "(no help available)" && in.help("fr") == "(no help available)"; }},
    {"setHelp", [](Input& in) { return !in.setHelp("How heavy.", "en"); }},

    {"hash", [](Input& in) { return in.hash() == 0; }},
    {"meta", [](Input& in) { return in.meta().isNull() && in.meta("_od", AttrType::Object).isNull(); }},
    {"isMeta", [](Input& in) { return !in.isMeta(); }},
    {"parent", [](Input& in) { return in.parent().isNull(); }},
    {"canConnect", [](Input& in) { return !in.canConnect(Output()); }},
    {"connect", [](Input& in) { return !in.connect(Output()); }},
    {"operator|=", [](Input& in) { in |= Output(); return in.isNull(); }},
    {"disconnect", [](Input& in) { in.disconnect(); return in.isNull(); }},
    {"connected", [](Input& in) { return !in.connected(); }},
    {"output", [](Input& in) { return in.output().isNull(); }},
    {"canDisableOutput", [](Input& in) { return !in.canDisableOutput(); }},
    {"outputDisabled", [](Input& in) { return !in.outputDisabled(); }},
    {"disableOutput", [](Input& in) { return !in.disableOutput(true) && !in.disableOutput(false); }},
    {"disabledOutput", [](Input& in) { return in.disabledOutput().isNull(); }},
    {"isDisabledOutputMeta", [](Input& in) { return !in.isDisabledOutputMeta(); }},
    {"disabledInput", [](Input& in) { return in.disabledInput().isNull(); }},
    {"arrayType", [](Input& in) { return in.arrayType() == AttrType::Null; }},
    {"bufferType", [](Input& in) { return in.bufferType() == DataType::Null; }},
    {"appendElement", [](Input& in) { return in.appendElement().isNull(); }},
    {"containsElement", [](Input& in) { return !in.containsElement(Input()); }},
    {"valueToString", [](Input& in) { return in.valueToString().isEmpty(); }},
    {"defaultToString", [](Input& in) { return in.defaultToString().isEmpty(); }},
    {"isArray", [](Input& in) { return !in.isArray() && !in.isArray(AttrType::Real); }},
    {"isArrayElement", [](Input& in) { return !in.isArrayElement(); }},
    {"isObject", [](Input& in) { return !in.isObject(); }},
    {"isObjectArray", [](Input& in) { return !in.isObjectArray(); }},

    ZR_T16(ZR_NULL_READ)
    ZR_T16(ZR_NULL_WRITE)
    {"set(text)", [](Input& in) { return !in.set("text"); }},
    {"setString(text)", [](Input& in) { return !in.setString("text"); }},
    {"operator=(text)", [](Input& in) { in = "text"; return in.isNull(); }},
    {"set(Input)", [](Input& in) { return !in.set(Input()); }},

    {"createInput", [](Input& in) { return in.createInput("a", AttrType::Real).isNull(); }},
    {"createArray", [](Input& in) { return in.createArray("a", AttrType::Real).isNull(); }},
    {"hasInput(name)", [](Input& in) { return !in.hasInput("a") && !in.hasInput("a", AttrType::Real); }},
    {"hasInput(index)", [](Input& in) { return !in.hasInput(uint64_t(0)); }},
    {"inputCount", [](Input& in) { return in.inputCount() == 0; }},
    {"input(name)", [](Input& in) { return in.input("a").isNull() && in["a"].isNull(); }},
    {"input(index)", [](Input& in) { return in.input(uint64_t(0)).isNull() && in[uint64_t(0)].isNull(); }},
    {"inputs", [](Input& in) { return in.inputs().empty(); }},
    {"removeInput(name)", [](Input& in) { return !in.removeInput("a"); }},
    {"removeInput(index)", [](Input& in) { return !in.removeInput(uint64_t(0)); }},
    {"removeLastInput", [](Input& in) { return !in.removeLastInput(); }},
    {"clearInputs", [](Input& in) { return !in.clearInputs(); }},

    {"precision", [](Input& in) { return in.precision() == 3; }},
    {"setPrecision", [](Input& in) { return !in.setPrecision(5); }},
    {"step", [](Input& in) { return in.step() == 1.0; }},
    {"setStep", [](Input& in) { return !in.setStep(0.5); }},
    {"realtime", [](Input& in) { return in.realtime(); }},
    {"setRealtime", [](Input& in) { return !in.setRealtime(false); }},
    {"units", [](Input& in) { return in.units().isEmpty(); }},
    {"setUnits", [](Input& in) { return !in.setUnits("cm"); }},
    {"isEnum", [](Input& in) { return !in.isEnum(); }},
    {"enumItemCount", [](Input& in) { return in.enumItemCount() == 0; }},
    {"enumItem", [](Input& in) { return in.enumItem(0).isNull(); }},
    {"enumItems", [](Input& in) { return in.enumItems().empty(); }},
    {"findEnumItem(int)", [](Input& in) { return in.findEnumItem(int64_t(1)).isNull(); }},
    {"findEnumItem(real)", [](Input& in) { return in.findEnumItem(1.0).isNull(); }},
    {"findEnumItem(text)", [](Input& in) { return in.findEnumItem(String("a")).isNull(); }},
    {"addEnumItem(int)", [](Input& in) { return in.addEnumItem(int64_t(1), "One").isNull(); }},
    {"addEnumItem(real)", [](Input& in) { return in.addEnumItem(1.0, "One", "", "en").isNull(); }},
    {"addEnumItem(text)", [](Input& in) { return in.addEnumItem(String("one")).isNull(); }},
    {"instanceCount", [](Input&) { return Input::instanceCount() == impl_inputInstanceCount(); }},
};
// clang-format on
#undef ZR_NULL_TEST
#undef ZR_NULL_WRITE
#undef ZR_NULL_READ

// Every row gets a fresh null Input, so an assignment or connect in one row cannot leak into the
// next. The log must stay empty across the whole table.
TEST_F(InputTest, NullHandleAnswersNeutralValuesWithoutLogging) {
    zr::test::ProcessLogCapture log;
    for (const NullCase& c : kNullCases) {
        Input in;
        EXPECT_TRUE(c.holds(in)) << c.method;
    }
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(InputTest, NullHandleIndexLogsOnceAndAnswersZero) {
    zr::test::ProcessLogCapture log;
    // Unlike the rest, index() on a null handle is reported: it logs exactly one error and still
    // answers 0.
    EXPECT_EQ(Input().index(), 0u);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].first, LogType::Error);
    EXPECT_EQ(log.messages()[0].second, "index() called on orphan Input, returning 0");
}

// The mock steers only the operations the tests below look at; every other call keeps the stub's
// empty answer. Wrapping it in NiceMock keeps those other calls from producing warnings.
class MockInput : public StubInput {
public:
    MOCK_METHOD(interfaces::INode*, node, (), (const, override));
    MOCK_METHOD(uint64_t, index, (), (const, override));
    MOCK_METHOD(interfaces::IAttrInfo*, attrInfo, (), (const, override));
    MOCK_METHOD(interfaces::IInput*, parent, (), (const, override));
    MOCK_METHOD(bool, connect, (interfaces::IOutput*), (override));
    MOCK_METHOD(bool, asReal, (double&, bool, EvalCtx*), (const, override));
    MOCK_METHOD(bool, asQuat, (math::Quat&, bool, EvalCtx*), (const, override));
    MOCK_METHOD(bool, asString, (String&, bool, EvalCtx*), (const, override));
    MOCK_METHOD(bool, asNode, (interfaces::INode*&, bool, EvalCtx*), (const, override));
    // set is overloaded on its argument type, so the expectations below pick an overload with
    // ::testing::Matcher<T>.
    MOCK_METHOD(bool, set, (interfaces::IInput*), (override));
    MOCK_METHOD(bool, set, (bool), (override));
    MOCK_METHOD(bool, set, (const String&), (override));
    MOCK_METHOD(bool, set, (const char*), (override));
    MOCK_METHOD(bool, set, (interfaces::INode*), (override));
    MOCK_METHOD(uint64_t, inputCount, (), (const, override));
    MOCK_METHOD(interfaces::IInput*, input, (uint64_t), (override));
};

// Stands in for an input's description, so the metadata calls can be steered.
class MockAttrInfo : public StubAttrInfo {
public:
    MOCK_METHOD(uint64_t, precision, (), (const, override));
    MOCK_METHOD(bool, setRealtime, (bool), (override));
    MOCK_METHOD(uint64_t, enumItemCount, (), (const, override));
    MOCK_METHOD(interfaces::IEnumItem*, enumItem, (uint64_t), (const, override));
    MOCK_METHOD(interfaces::IEnumItem*, addEnumItem, (int64_t, String, String, String), (override));
};

TEST_F(InputTest, BorrowedObjectsGetAReferenceOfTheHandle) {
    Owned<NiceMock<MockInput>> child;
    Owned<StubInput> parent;
    Owned<StubNode> node;
    EXPECT_CALL(*child, parent()).WillRepeatedly(Return(parent.get()));
    EXPECT_CALL(*child, node()).WillRepeatedly(Return(node.get()));
    {
        // Owned holds one reference and wrapping the pointer adds one, giving 2 while the handle
        // lives.
        Input in(child.get());
        EXPECT_EQ(child->refs(), 2);
        // parent() hands back a borrowed pointer, and the returned handle takes its own reference,
        // so the parent's count goes from 1 to 2.
        Input p = in.parent();
        EXPECT_EQ(p.impl(), parent.get());
        EXPECT_EQ(parent->refs(), 2);
        Node n = in.node();
        EXPECT_EQ(n.impl(), node.get());
        EXPECT_EQ(node->refs(), 2);
    }
    // Leaving the scope drops the three handles, and each object is back to the single reference
    // Owned holds.
    EXPECT_EQ(parent->refs(), 1);
    EXPECT_EQ(node->refs(), 1);
    EXPECT_EQ(child->refs(), 1);
}

// A raw pointer would also convert to bool, so the test makes sure the assignment rebinds the
// handle and does not store a value through set(bool).
TEST_F(InputTest, AssigningAPointerRefersToItInsteadOfStoringAValue) {
    Owned<NiceMock<MockInput>> first;
    Owned<NiceMock<MockInput>> second;
    EXPECT_CALL(*first, set(::testing::Matcher<bool>(_))).Times(0);
    Input in(first.get());
    in = second.get();
    EXPECT_EQ(in.impl(), second.get());
    // Rebinding gave back the reference on the first object and took one on the second.
    EXPECT_EQ(first->refs(), 1);
    EXPECT_EQ(second->refs(), 2);
}

TEST_F(InputTest, TypedReadsReturnTheValueOnlyWhenTheOperationAnswersTrue) {
    Owned<NiceMock<MockInput>> fake;
    Owned<StubNode> node;
    Input in(fake.get());
    int dummy = 0;
    // Any non-null pointer will do. The mock only compares it in its matcher and never reads
    // through it.
    EvalCtx* ctx = reinterpret_cast<EvalCtx*>(&dummy);

    EXPECT_CALL(*fake, asReal(_, true, ctx)).WillOnce(DoAll(SetArgReferee<0>(2.5), Return(true)));
    // The read passes its arguments through unchanged to the interface.
    EXPECT_EQ(in.asReal(true, ctx), 2.5);
    // A failed read returns the neutral, whatever the operation left in the out-variable.
    EXPECT_CALL(*fake, asReal(_, false, nullptr)).WillOnce(DoAll(SetArgReferee<0>(7.0), Return(false)));
    // With no arguments, the read forwards false and nullptr, which is what this expectation
    // matches.
    EXPECT_EQ(in.asReal(), 0.0);
    EXPECT_CALL(*fake, asQuat(_, _, _)).WillOnce(DoAll(SetArgReferee<0>(math::Quat{1, 2, 3, 4}), Return(false)));
    // A failed rotation read answers the identity, not the {1, 2, 3, 4} the operation wrote.
    EXPECT_TRUE(same(in.asQuat(), math::Quat{0, 0, 0, 1}));
    // The String read starts from an empty text.
    EXPECT_CALL(*fake, asString(_, _, _)).WillOnce([](String& out, bool, EvalCtx*) {
        // The handle passes an empty String, so an operation that writes nothing leaves the result
        // empty.
        EXPECT_TRUE(out.isEmpty());
        out = "red";
        return true;
    });
    EXPECT_EQ(in.asString(), "red");

    // A delivered node is borrowed: the returned handle takes its own reference.
    EXPECT_CALL(*fake, asNode(_, _, _)).WillOnce(DoAll(SetArgReferee<0>(node.get()), Return(true)));
    {
        Node n = in.asNode();
        EXPECT_EQ(n.impl(), node.get());
        EXPECT_EQ(node->refs(), 2);
    }
    EXPECT_EQ(node->refs(), 1);
    // The operation sets the out pointer but answers false, so the handle gives a null Node and
    // takes no reference: the count stays at 1.
    EXPECT_CALL(*fake, asNode(_, _, _)).WillOnce(DoAll(SetArgReferee<0>(node.get()), Return(false)));
    EXPECT_TRUE(in.asNode().isNull());
    EXPECT_EQ(node->refs(), 1);
}

// Exceptions from the interface do not reach the caller. Each one is logged as the method name, a
// colon and the exception's text, and the call answers its neutral.
TEST_F(InputTest, ExceptionsStopAtTheHandleAndAreLogged) {
    Owned<NiceMock<MockInput>> fake;
    Input in(fake.get());
    EXPECT_CALL(*fake, asReal(_, _, _)).WillOnce([](double& out, bool, EvalCtx*) -> bool {
        // The value written before the throw is discarded, so asReal still answers 0.0.
        out = 3.0;
        throw std::runtime_error("no value");
    });
    EXPECT_CALL(*fake, index()).WillOnce([]() -> uint64_t { throw std::runtime_error("no parent"); });
    EXPECT_CALL(*fake, connect(_)).WillOnce([](interfaces::IOutput*) -> bool { throw std::bad_alloc(); });
    zr::test::ProcessLogCapture log;
    EXPECT_EQ(in.asReal(), 0.0);
    EXPECT_EQ(in.index(), 0u);
    EXPECT_FALSE(in.connect(Output()));
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"asReal: no value", "index: no parent", "connect: std::bad_alloc"}));
}

// A text assignment and setString, from a literal or a String, all go to set(const String&), while
// set with a literal goes to set(const char*). setString answers whatever the operation answers.
TEST_F(InputTest, TextAssignmentStoresAStringWhileSetPassesTheText) {
    Owned<NiceMock<MockInput>> fake;
    Input in(fake.get());
    EXPECT_CALL(*fake, set(::testing::Matcher<const String&>(String("a")))).WillOnce(Return(true));
    EXPECT_CALL(*fake, set(::testing::Matcher<const String&>(String("b")))).WillOnce(Return(true));
    EXPECT_CALL(*fake, set(::testing::Matcher<const String&>(String("c")))).WillOnce(Return(false));
    EXPECT_CALL(*fake, set(::testing::Matcher<const char*>(::testing::StrEq("d")))).WillOnce(Return(true));
    in = "a";
    EXPECT_TRUE(in.setString("b"));
    EXPECT_FALSE(in.setString(String("c")));
    EXPECT_TRUE(in.set("d"));
}

TEST_F(InputTest, ObjectArgumentsPassTheirInterfacePointers) {
    Owned<NiceMock<MockInput>> fake;
    Owned<StubInput> other;
    Owned<StubOutput> output;
    Owned<StubNode> node;
    Input in(fake.get());
    EXPECT_CALL(*fake, set(::testing::Matcher<interfaces::IInput*>(other.get()))).WillOnce(Return(true));
    EXPECT_CALL(*fake, set(::testing::Matcher<interfaces::INode*>(node.get()))).WillOnce(Return(true));
    // Assigning a null Node is not stopped at the handle: it passes a null INode pointer on to
    // set.
    EXPECT_CALL(*fake, set(::testing::Matcher<interfaces::INode*>(static_cast<interfaces::INode*>(nullptr)))).WillOnce(Return(true));
    // connect and |= each call the operation once, hence two calls.
    EXPECT_CALL(*fake, connect(output.get())).Times(2).WillRepeatedly(Return(true));
    EXPECT_TRUE(in.set(Input(other.get())));
    EXPECT_TRUE(in.set(Node(node.get())));
    in = Node();
    EXPECT_TRUE(in.connect(Output(output.get())));
    in |= Output(output.get());
    // The temporary Output handles gave their references back, leaving only the one Owned holds.
    EXPECT_EQ(output->refs(), 1);
}

// inputs() asks for the count again before fetching each element. Here the answers are 3 before
// index 0, 3 before index 1 and 1 before index 2, so collecting stops at two elements and input(2)
// is never called.
TEST_F(InputTest, InputsAsksTheCountBeforeEveryElement) {
    Owned<NiceMock<MockInput>> array;
    Owned<StubInput> a;
    Owned<StubInput> b;
    // The count shrinks while the list is collected: the list stops with it.
    EXPECT_CALL(*array, inputCount()).WillOnce(Return(3)).WillOnce(Return(3)).WillOnce(Return(1));
    EXPECT_CALL(*array, input(uint64_t(0))).WillOnce(Return(a.get()));
    EXPECT_CALL(*array, input(uint64_t(1))).WillOnce(Return(b.get()));
    {
        InputVector list = Input(array.get()).inputs();
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].impl(), a.get());
        EXPECT_EQ(list[1].impl(), b.get());
        // Each handle in the list holds its own reference on its element.
        EXPECT_EQ(a->refs(), 2);
    }
    EXPECT_EQ(a->refs(), 1);
    EXPECT_EQ(b->refs(), 1);
}

TEST_F(InputTest, MetadataGoesThroughTheCurrentDescription) {
    Owned<NiceMock<MockInput>> fake;
    Owned<NiceMock<MockAttrInfo>> info;
    Owned<StubEnumItem> first;
    Owned<StubEnumItem> second;
    Input in(fake.get());

    // Without a description: the fixed answers, and writes are refused.
    EXPECT_CALL(*fake, attrInfo()).WillRepeatedly(Return(nullptr));
    EXPECT_EQ(in.precision(), 3u);
    EXPECT_EQ(in.step(), 1.0);
    EXPECT_TRUE(in.realtime());
    EXPECT_FALSE(in.isEnum());
    EXPECT_TRUE(in.enumItems().empty());
    EXPECT_TRUE(in.addEnumItem(int64_t(1), "One").isNull());
    EXPECT_FALSE(in.setPrecision(2));
    EXPECT_FALSE(in.setStep(0.1));
    EXPECT_FALSE(in.setRealtime(false));
    EXPECT_FALSE(in.setUnits("cm"));

    // With one: each call forwards; enumeration items are borrowed and wrapped.
    EXPECT_CALL(*fake, attrInfo()).WillRepeatedly(Return(info.get()));
    EXPECT_CALL(*info, precision()).WillOnce(Return(5));
    EXPECT_CALL(*info, setRealtime(false)).WillOnce(Return(true));
    EXPECT_CALL(*info, enumItemCount()).WillRepeatedly(Return(2));
    EXPECT_CALL(*info, enumItem(uint64_t(0))).WillRepeatedly(Return(first.get()));
    EXPECT_CALL(*info, enumItem(uint64_t(1))).WillRepeatedly(Return(second.get()));
    // The empty text argument arrives as an empty String, and the four arguments reach the
    // description in the order given.
    EXPECT_CALL(*info, addEnumItem(int64_t(7), String("Seven"), String(), String("en"))).WillOnce(Return(second.get()));
    EXPECT_EQ(in.precision(), 5u);
    EXPECT_TRUE(in.setRealtime(false));
    {
        EnumItemVector items = in.enumItems();
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0].impl(), first.get());
        EXPECT_EQ(items[1].impl(), second.get());
        EnumItem added = in.addEnumItem(int64_t(7), "Seven", "", "en");
        EXPECT_EQ(added.impl(), second.get());
        // Three references on the second item: one held by Owned, one by items[1] and one by the
        // handle addEnumItem returned.
        EXPECT_EQ(second->refs(), 3);
    }
    // Dropping the list and the added handle brings every count back to 1. The description itself
    // ends at 1, so looking it up keeps no reference.
    EXPECT_EQ(first->refs(), 1);
    EXPECT_EQ(second->refs(), 1);
    EXPECT_EQ(info->refs(), 1);
}

}  // namespace
}  // namespace zr::kesto_sdk
