/*
 * Checks the Output handle. A null Output must answer neutral values for every query without
 * logging, and index() is the one call that logs a single error. sample() must turn each attribute
 * type's evaluation into an Rgba, rescaling byte-range values and falling back to opaque black.
 * The tests also cover the += and -= operators, building inputs() in order, and typed reads that
 * return the neutral value when evaluation fails. Mocks built over StubOutput drive the
 * evaluations, and the stubs' reference counts show which handles each call keeps.
 */
#include "kesto_sdk/api/Output.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "core/platform/LogCapture.h"
#include "kesto_sdk/api/EvalCtx.h"
#include "kesto_sdk/api/HandleVectors.h"
#include "tests/kesto_sdk/api/Fakes.h"
#include "tests/kesto_sdk/api/SameResult.h"

namespace zr::kesto_sdk {
namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::NiceMock;
using ::testing::NotNull;
using ::testing::Return;
using ::testing::SetArgReferee;
using fakes::Owned;
using fakes::StubInput;
using fakes::StubNode;
using fakes::StubOutput;
using test::same;

using OutputTest = fakes::LeakCheckedTest;

// Pairs a method's name with a predicate that calls it on a null Output and reports whether the
// answer was neutral.
struct NullCase {
    const char* method;
    std::function<bool(Output&)> holds;
};

// clang-format off
#define ZR_NULL_READ(Name, T)                                                               \
    {"as" #Name, [](Output& out) { return same(out.as##Name(), neutral<T>()); }},
// Expands to a case checking that the is-query for one type answers false on a null handle.
#define ZR_NULL_TEST(Name, T) {"is" #Name, [](Output& out) { return !out.is##Name(); }},

// ZR_T16 applies each macro above to its type list, adding one is-case and one as-case per type.
const NullCase kNullCases[] = {
    {"name", [](Output& out) { return out.name().isEmpty(); }},
    {"type", [](Output& out) { return out.type() == AttrType::Null; }},
    {"typeString", [](Output& out) { return out.typeString() == "Null"; }},
    {"desc", [](Output& out) { return out.desc().isEmpty(); }},
    {"node", [](Output& out) { return out.node().isNull(); }},
    {"path", [](Output& out) { return out.path().isEmpty(); }},
    ZR_T16(ZR_NULL_TEST)
    {"accepts(type)", [](Output& out) { return !out.accepts(String("mesh")); }},
    {"accepts(node)", [](Output& out) { return !out.accepts(Node()); }},
    {"accepted", [](Output& out) { return out.accepted().empty(); }},
    {"setAccepted", [](Output& out) { return !out.setAccepted(StringVector()); }},
    {"label", [](Output& out) { return out.label().isEmpty() && out.label("de").isEmpty(); }},
    {"setLabel", [](Output& out) { return !out.setLabel("Colour"); }},
    {"help", [](Output& out) { return out.help() == "(no help available)"; }},
    {"setHelp", [](Output& out) { return !out.setHelp("The colour."); }},

    {"hash", [](Output& out) { return out.hash() == 0; }},
    {"canConnect", [](Output& out) { return !out.canConnect(Input()); }},
    {"connect", [](Output& out) { return !out.connect(Input()) && !(out += Input()); }},
    {"disconnect", [](Output& out) { out.disconnect(Input()); out -= Input(); return out.isNull(); }},
    {"connected", [](Output& out) { return !out.connected(); }},
    {"connectedTo", [](Output& out) { return !out.connectedTo(Input()); }},
    {"bufferType", [](Output& out) { return out.bufferType() == DataType::Null; }},
    {"inputCount", [](Output& out) { return out.inputCount() == 0; }},
    {"input", [](Output& out) { return out.input(0).isNull() && out[0].isNull(); }},
    {"inputs", [](Output& out) { return out.inputs().empty(); }},
    ZR_T16(ZR_NULL_READ)
    {"sample", [](Output& out) { return same(out.sample({0.5, 0.5}), math::Rgba{0, 0, 0, 1}); }},
    {"instanceCount", [](Output&) { return Output::instanceCount() == impl_outputInstanceCount(); }},
};
// clang-format on
#undef ZR_NULL_TEST
#undef ZR_NULL_READ

TEST_F(OutputTest, NullHandleAnswersNeutralValuesWithoutLogging) {
    zr::test::ProcessLogCapture log;
    // A fresh Output for each case means the disconnect case and the operator cases cannot affect
    // later ones.
    for (const NullCase& c : kNullCases) {
        Output out;
        EXPECT_TRUE(c.holds(out)) << c.method;
    }
    // All the null answers above must be produced without writing to the log.
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(OutputTest, NullHandleIndexLogsOnceAndAnswersZero) {
    zr::test::ProcessLogCapture log;
    // Unlike the queries in kNullCases, index() on a null handle logs an error and still returns
    // 0.
    EXPECT_EQ(Output().index(), 0u);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].first, LogType::Error);
    EXPECT_EQ(log.messages()[0].second, "index() called on orphan Output, returning 0");
}

// Mocks only the methods the tests steer; everything else keeps StubOutput's behaviour.
class MockOutput : public StubOutput {
public:
    MOCK_METHOD(AttrType, type, (), (const, override));
    MOCK_METHOD(bool, connect, (interfaces::IInput*), (override));
    MOCK_METHOD(void, disconnect, (interfaces::IInput*), (override));
    MOCK_METHOD(uint64_t, inputCount, (), (const, override));
    MOCK_METHOD(interfaces::IInput*, input, (uint64_t), (override));
    MOCK_METHOD(bool, asVec2, (math::Vec2&, EvalCtx*), (const, override));
    MOCK_METHOD(bool, asVec3, (math::Vec3&, EvalCtx*), (const, override));
    MOCK_METHOD(bool, asVec4, (math::Vec4&, EvalCtx*), (const, override));
    MOCK_METHOD(bool, asRgba, (math::Rgba&, EvalCtx*), (const, override));
    MOCK_METHOD(bool, asMat4, (math::Mat4&, EvalCtx*), (const, override));
    MOCK_METHOD(bool, asNode, (interfaces::INode*&, EvalCtx*), (const, override));
};

struct SampleCase {
    const char* what;
    AttrType type;
    // When false, sample must ignore value and answer opaque black.
    bool answer;                 // what the evaluation answers
    double value[4];             // what it delivers (as many components as the type has)
    math::Rgba expected;
};

// Scale for byte-range values: a colour component of 255 becomes 1.
constexpr double k = 1.0 / 255.0;

// clang-format off
const SampleCase kSampleCases[] = {
    {"real: not sampled",        AttrType::Real, true,  {0.7, 0, 0, 0},       {0, 0, 0, 1}},
    {"vec3 evaluation fails",    AttrType::Vec3, false, {0.5, 0.5, 0.5, 0},   {0, 0, 0, 1}},
    {"vec3 in 0..1",             AttrType::Vec3, true,  {0.5, 0.25, 1, 0},    {0.5, 0.25, 1, 1}},
    {"vec3 in bytes",            AttrType::Vec3, true,  {255, 128, 0, 0},     {255 * k, 128 * k, 0, k}},
    {"pos3 in 0..1",             AttrType::Pos3, true,  {0.1, 0.2, 0.3, 0},   {0.1, 0.2, 0.3, 1}},
    {"vec2 above 1",             AttrType::Vec2, true,  {2, 0, 0, 0},         {2 * k, 0, 0, k}},
    {"pos2 exactly 1",           AttrType::Pos2, true,  {1, 1, 0, 0},         {1, 1, 0, 1}},
    {"vec4 in 0..1",             AttrType::Vec4, true,  {0.1, 0.2, 0.3, 0.4}, {0.1, 0.2, 0.3, 0.4}},
    {"quat with a w above 1",    AttrType::Quat, true,  {0, 0, 0, 2},         {0, 0, 0, 2 * k}},
    {"rgba is never rescaled",   AttrType::Rgba, true,  {2, 0, 0, 1},         {2, 0, 0, 1}},
    {"rgba evaluation fails",    AttrType::Rgba, false, {2, 0, 0, 1},         {0, 0, 0, 1}},
    {"mat4: not sampled",        AttrType::Mat4, true,  {0, 0, 0, 0},         {0, 0, 0, 1}},
};
// clang-format on

TEST_F(OutputTest, SampleReadsTheOutputAsAColour) {
    for (const SampleCase& c : kSampleCases) {
        // A new mock for each case, so one case's expectations and defaults cannot leak into the
        // next.
        Owned<NiceMock<MockOutput>> fake;
        // The lambdas below copy the case's components from here into the output parameter.
        const double* v = c.value;
        // The reported type decides which typed evaluation sample calls.
        EXPECT_CALL(*fake, type()).WillRepeatedly(Return(c.type));
        // Each evaluation receives a context made for this output, its first UV set at (u, v).
        auto checkContext = [&](EvalCtx* ctx) {
            ASSERT_NE(ctx, nullptr) << c.what;
            EXPECT_EQ(ctx->output(), fake.get()) << c.what;
            // The context's UV pointer must point into its own scratch storage rather than at
            // outside data.
            EXPECT_EQ(ctx->uvs(), ctx->scratchUVs()) << c.what;
            // The sample point (0.25, 0.75) reaches the evaluation as the float UV, and as the
            // local position with z = 0 below.
            EXPECT_TRUE(same(ctx->scratchUVs()[0], math::Vec2f{0.25f, 0.75f})) << c.what;
            EXPECT_TRUE(same(ctx->localPosition(), math::Pos3{0.25, 0.75, 0})) << c.what;
        };
        // ON_CALL rather than EXPECT_CALL, so the NiceMock accepts whichever evaluator the type
        // selects and ignores the rest.
        ON_CALL(*fake, asVec2(_, _)).WillByDefault([&](math::Vec2& out, EvalCtx* ctx) {
            checkContext(ctx);
            // Only the components this type has are written; sample supplies the rest.
            out = {v[0], v[1]};
            return c.answer;
        });
        ON_CALL(*fake, asVec3(_, _)).WillByDefault([&](math::Vec3& out, EvalCtx* ctx) {
            checkContext(ctx);
            out = {v[0], v[1], v[2]};
            return c.answer;
        });
        ON_CALL(*fake, asVec4(_, _)).WillByDefault([&](math::Vec4& out, EvalCtx* ctx) {
            checkContext(ctx);
            out = {v[0], v[1], v[2], v[3]};
            return c.answer;
        });
        ON_CALL(*fake, asRgba(_, _)).WillByDefault([&](math::Rgba& out, EvalCtx* ctx) {
            checkContext(ctx);
            out = {v[0], v[1], v[2], v[3]};
            return c.answer;
        });
        // Types without a colour form are not evaluated at all.
        EXPECT_CALL(*fake, asMat4(_, _)).Times(0);
        // In the table, a component above 1 scales all four values by k, alpha included: vec3
        // {255, 128, 0} gives {1, about 0.502, 0, 1/255}. A value of exactly 1 is not scaled, and
        // Rgba never is.
        math::Rgba got = Output(fake.get()).sample({0.25, 0.75});
        EXPECT_TRUE(same(got, c.expected))
            << c.what << ": " << got.r << ", " << got.g << ", " << got.b << ", " << got.a;
    }
}

TEST_F(OutputTest, ConnectionOperatorsAreTheNamedMethods) {
    Owned<NiceMock<MockOutput>> fake;
    Owned<StubInput> input;
    Output out(fake.get());
    // The first connect answer goes to the named method and the second to +=, so each form must
    // pass the evaluation's answer through.
    EXPECT_CALL(*fake, connect(input.get())).WillOnce(Return(true)).WillOnce(Return(false));
    // disconnect and -= must each reach the implementation once.
    EXPECT_CALL(*fake, disconnect(input.get())).Times(2);
    EXPECT_TRUE(out.connect(Input(input.get())));
    EXPECT_FALSE(out += Input(input.get()));
    out.disconnect(Input(input.get()));
    out -= Input(input.get());
    // Neither call kept the temporary Input handles, so the input's count is back to the one Owned
    // reference.
    EXPECT_EQ(input->refs(), 1);
}

TEST_F(OutputTest, InputsHoldsTheConnectedInputsInOrder) {
    Owned<NiceMock<MockOutput>> fake;
    Owned<StubInput> a;
    Owned<StubInput> b;
    Owned<StubInput> c;
    // inputs() asks for the count and then fetches each index from 0 to 2 in order.
    EXPECT_CALL(*fake, inputCount()).WillRepeatedly(Return(3));
    EXPECT_CALL(*fake, input(uint64_t(0))).WillRepeatedly(Return(a.get()));
    EXPECT_CALL(*fake, input(uint64_t(1))).WillRepeatedly(Return(b.get()));
    EXPECT_CALL(*fake, input(uint64_t(2))).WillRepeatedly(Return(c.get()));
    {
        Output out(fake.get());
        InputVector list = out.inputs();
        ASSERT_EQ(list.size(), 3u);
        EXPECT_EQ(list[0].impl(), a.get());
        EXPECT_EQ(list[1].impl(), b.get());
        EXPECT_EQ(list[2].impl(), c.get());
        // The subscript operator reaches the same input as inputs() does at that index.
        EXPECT_EQ(out[1].impl(), b.get());
        // The list's handle adds one reference to the stub's own; the temporary from out[1] was
        // already released.
        EXPECT_EQ(b->refs(), 2);
    }
    // Destroying the list and the Output released every handle they took.
    EXPECT_EQ(a->refs(), 1);
    EXPECT_EQ(b->refs(), 1);
    EXPECT_EQ(c->refs(), 1);
}

TEST_F(OutputTest, TypedReadsReturnTheNeutralWhenEvaluationFails) {
    Owned<NiceMock<MockOutput>> fake;
    Owned<StubNode> node;
    Output out(fake.get());
    // Called without a context, asMat4 forwards a null one; the first call fails and the second
    // succeeds.
    EXPECT_CALL(*fake, asMat4(_, nullptr))
        .WillOnce(DoAll(SetArgReferee<0>(math::Mat4{}), Return(false)))
        .WillOnce(DoAll(SetArgReferee<0>(math::Mat4{}), Return(true)));
    // A failed evaluation gives the identity even though the mock wrote a zero matrix.
    EXPECT_TRUE(same(out.asMat4(), math::Mat4::identity()));
    // A successful evaluation passes the written matrix through, even an all-zero one.
    EXPECT_TRUE(same(out.asMat4(), math::Mat4{}));
    // A context given by the caller reaches the implementation, so the pointer must not be null.
    EXPECT_CALL(*fake, asNode(_, NotNull())).WillOnce(DoAll(SetArgReferee<0>(node.get()), Return(true)));
    EvalCtx ctx;
    {
        Node n = out.asNode(&ctx);
        EXPECT_EQ(n.impl(), node.get());
        // The Node returned from the raw pointer took its own reference, which is released at the
        // end of the block.
        EXPECT_EQ(node->refs(), 2);
    }
    EXPECT_EQ(node->refs(), 1);
}

}  // namespace
}  // namespace zr::kesto_sdk
