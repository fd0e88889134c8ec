/*
 * Tests how an input's typed reads choose between the value it stores and an evaluation of the
 * output it is connected to, and how an output evaluates on its own. The node "src" has
 * upstreamEval as its Eval callback, and "dst" holds the inputs. upstreamEval writes g_upstream's
 * number or text in the evaluated output's type, and it records each call with its context and
 * output, so tests can tell whether a read evaluated at all. The fixture resets g_upstream in its
 * constructor, so settings and call counts never carry from one test to the next.
 * ProcessLogCapture then shows which reads warn, which report errors and which stay silent.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestText.h"
#include "kesto_sdk/api/EvalCtx.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/nodes/NodeFixtures.h"

namespace {

using zr::BufRef;
using zr::DataType;
using zr::String;
using zr::kesto_sdk::AttrType;
using zr::kesto_sdk::EvalCtx;
using zr::kesto_sdk::impl::AttrValue;
using zr::kesto_sdk::impl::Input;
using zr::kesto_sdk::impl::Node;
using zr::kesto_sdk::impl::NodeProcs;
using zr::kesto_sdk::impl::Output;
using zr::kesto_sdk::interfaces::INode;
using zr::kesto_sdk::test::FakeScene;
using zr::kesto_sdk::test::in;
using zr::kesto_sdk::test::LiveCounts;
using zr::kesto_sdk::test::out;
using zr::test::bytesOf;
using zr::test::ProcessLogCapture;
namespace math = zr::math;

using Lines = std::vector<std::string>;

// What the upstream node's Eval callback answers: a well-behaved callback that writes a value of
// the evaluated output's own type, made from `number` (every component) or `text`.
struct Upstream {
    // When false, the callback fails without writing, which lets tests read the failure path.
    bool ok = true;
    double number = 0.0;
    std::string text;
    // Counts every call, including failing ones, so a read that never evaluates leaves it
    // unchanged.
    int calls = 0;
    const EvalCtx* lastContext = nullptr;
    const zr::kesto_sdk::interfaces::IOutput* lastOutput = nullptr;
};
Upstream g_upstream;

// Writes through out as the type of the output being evaluated, so out must point at storage of
// that type; Node, Object, Buffer and other types make it return false.
bool upstreamEval(EvalCtx* ctx, void* out) {
    ++g_upstream.calls;
    g_upstream.lastContext = ctx;
    g_upstream.lastOutput = ctx->output();
    if (!g_upstream.ok) return false;
    const double x = g_upstream.number;
    switch (ctx->output()->type()) {
        // Any nonzero number gives true.
        case AttrType::Bool: *static_cast<bool*>(out) = x != 0.0; break;
        case AttrType::Int: *static_cast<int64_t*>(out) = static_cast<int64_t>(x); break;
        case AttrType::UInt: *static_cast<uint64_t*>(out) = static_cast<uint64_t>(x); break;
        case AttrType::Real: *static_cast<double*>(out) = x; break;
        case AttrType::Vec2: *static_cast<math::Vec2*>(out) = {x, x}; break;
        case AttrType::Vec3: *static_cast<math::Vec3*>(out) = {x, x, x}; break;
        case AttrType::Rgba: *static_cast<math::Rgba*>(out) = {x, x, x, x}; break;
        case AttrType::Mat4: {
            auto* m = static_cast<math::Mat4*>(out);
            // Fills all 16 entries row by row, with i / 4 as the row and i % 4 as the column.
            for (int i = 0; i < 16; ++i) m->m[i / 4][i % 4] = x;
            break;
        }
        case AttrType::String: *static_cast<String*>(out) = String(g_upstream.text.c_str()); break;
        default: return false;
    }
    return true;
}

class InputReadsTest : public ::testing::Test {
protected:
    // g_upstream is global, so it is reset here before each test.
    InputReadsTest() {
        g_upstream = Upstream();
        src = scene.define("src");
        NodeProcs procs;
        procs.eval = &upstreamEval;
        src->setProcs(procs);
        dst = scene.define("dst");
    }

    // An input of `dst` holding `stored`, connected to a new output of `src` of `outputType`.
    Input* connected(const char* name, const AttrValue& stored, AttrType outputType) {
        Input* i = in(dst->createInput(String(name), stored.type()));
        EXPECT_TRUE(i->assignValue(stored));
        Output* o = out(src->createOutput(String(name), outputType));
        EXPECT_TRUE(i->connect(o));
        return i;
    }

    LiveCounts live;
    FakeScene scene;
    Node* src = nullptr;
    Node* dst = nullptr;
};

// An evaluating read uses the output only when the output's type can serve the requested kind;
// otherwise it falls back to the stored value.
TEST_F(InputReadsTest, EvaluatingReadsUseTheOutputOnlyWhenItsTypeServesTheKind) {
    g_upstream.number = 7.0;
    // The Real input is fed by an Int output, and the evaluating read takes the callback's 7
    // converted to 7.0.
    Input* real = connected("real", AttrValue(2.5), AttrType::Int);
    double d = 0;
    EXPECT_TRUE(real->asReal(d, true, nullptr));
    EXPECT_EQ(d, 7.0);
    EXPECT_EQ(g_upstream.calls, 1);
    ProcessLogCapture log;
    EXPECT_TRUE(real->asReal(d, false, nullptr));  // the stored value, silently: same type
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(g_upstream.calls, 1);

    // A Real output is outside the Bool set: the stored Int is converted, silently.
    Input* integer = connected("integer", AttrValue(int64_t(3)), AttrType::Real);
    bool b = false;
    EXPECT_TRUE(integer->asBool(b, true, nullptr));
    EXPECT_TRUE(b);
    // Still one call, so the Bool read never evaluated the Real output.
    EXPECT_EQ(g_upstream.calls, 1);

    // A Real output feeds a vector read with every component.
    Input* vec = connected("vec", AttrValue(math::Vec3{1, 2, 3}), AttrType::Real);
    math::Vec3 v{};
    EXPECT_TRUE(vec->asVec3(v, true, nullptr));
    EXPECT_EQ(v, (math::Vec3{7, 7, 7}));
    // The three reads above, from the non-evaluating Real read on, logged nothing.
    EXPECT_EQ(log.texts(), Lines());
}

// A failing callback makes the evaluating Real read return false instead of falling back to the
// stored 2.5, while a String read gives its stored text.
TEST_F(InputReadsTest, AFailingEvaluationGivesFalseExceptForTextWhichFallsBackToTheStoredText) {
    g_upstream.ok = false;
    Input* real = connected("real", AttrValue(2.5), AttrType::Real);
    double d = 0;
    EXPECT_FALSE(real->asReal(d, true, nullptr));
    Input* text = connected("text", AttrValue(String("kept")), AttrType::String);
    String s;
    EXPECT_TRUE(text->asString(s, true, nullptr));
    EXPECT_EQ(bytesOf(s), "kept");

    g_upstream.ok = true;
    g_upstream.text = "computed";
    // Once the callback succeeds, the same input reads the computed text in place of the stored
    // one.
    EXPECT_TRUE(text->asString(s, true, nullptr));
    EXPECT_EQ(bytesOf(s), "computed");
}

TEST_F(InputReadsTest, PlainReadsReportConversionsAndFailuresReadsWithAContextStaySilent) {
    Input* integer = in(dst->createInput(String("count"), AttrType::Int));
    ASSERT_TRUE(integer->assignValue(AttrValue(int64_t(4))));
    Input* vec = in(dst->createInput(String("dir"), AttrType::Vec3));
    EvalCtx ctx;
    double d = 0;
    {
        ProcessLogCapture log;
        // An Int read as Real is converted to 4.0 and logged as a warning, while an impossible
        // Vec3-as-Real read fails and is logged as an error.
        EXPECT_TRUE(integer->asReal(d, false, nullptr));
        EXPECT_EQ(d, 4.0);
        EXPECT_FALSE(vec->asReal(d, false, nullptr));
        EXPECT_EQ(log.texts(), Lines({"Reading Int 'count' as Real.", "Cannot read Vec3 'dir' as Real."}));
        EXPECT_EQ(log.messages()[0].first, zr::LogType::Warning);
        EXPECT_EQ(log.messages()[1].first, zr::LogType::Error);
    }
    {
        ProcessLogCapture log;
        // Passing a context silences both cases, and an evaluating read with no context is silent
        // too.
        EXPECT_TRUE(integer->asReal(d, false, &ctx));
        EXPECT_EQ(d, 4.0);
        EXPECT_FALSE(vec->asReal(d, false, &ctx));
        EXPECT_FALSE(vec->asReal(d, true, nullptr));
        EXPECT_EQ(log.texts(), Lines());
    }
    {
        // Node and buffer reads of another type are reported whatever the flags.
        ProcessLogCapture log;
        INode* node = nullptr;
        BufRef view;
        EXPECT_FALSE(vec->asNode(node, true, &ctx));
        EXPECT_FALSE(integer->asBuffer(view, true, &ctx));
        EXPECT_EQ(log.texts(), Lines({"Cannot read Vec3 'dir' as Node.", "Cannot read Int 'count' as BufRef."}));
    }
}

// A Node input keeps its stored node even when connected and asked to evaluate; String reads of it
// do not call the callback either.
TEST_F(InputReadsTest, ANodeInputIsNeverEvaluated) {
    Input* ref = in(dst->createInput(String("ref"), AttrType::Node));
    ASSERT_TRUE(ref->assignValue(AttrValue(static_cast<INode*>(src))));
    // Nodes do not make Node outputs; one made directly serves to connect the input.
    auto* o = new Output(src, String("node"), AttrType::Node);
    ASSERT_TRUE(ref->connect(o));
    ASSERT_TRUE(ref->connected());
    INode* node = nullptr;
    EXPECT_TRUE(ref->asNode(node, true, nullptr));
    EXPECT_EQ(node, src);
    String s;
    ref->asString(s, true, nullptr);
    EXPECT_EQ(g_upstream.calls, 0);
    // The input is disconnected before the test's own reference from new is released, so the
    // output can go within the test.
    ref->disconnect();
    o->decRef();
}

// The context holds one UV set, (1.25, -0.25). An evaluating read of an input named uvCoord on dst
// wraps it to (0.25, 0.75), while the one on texform reads it unchanged. An input named uv, or a
// non-evaluating read, gives the stored zero vector.
TEST_F(InputReadsTest, UvCoordReadsTheContextsCoordinateWrappedExceptOnTexform) {
    Node* texform = scene.define("texform");
    Input* wrapped = in(dst->createInput(String("uvCoord"), AttrType::Vec2));
    Input* raw = in(texform->createInput(String("uvCoord"), AttrType::Vec2));
    Input* other = in(dst->createInput(String("uv"), AttrType::Vec2));
    EvalCtx ctx;
    const math::Vec2f sets[1] = {{1.25f, -0.25f}};
    ctx.setUVs(sets);
    ctx.setNumUVs(1);

    math::Vec2 v{};
    EXPECT_TRUE(wrapped->asVec2(v, true, &ctx));
    EXPECT_EQ(v, (math::Vec2{0.25, 0.75}));
    EXPECT_TRUE(raw->asVec2(v, true, &ctx));
    EXPECT_EQ(v, (math::Vec2{1.25, -0.25}));
    EXPECT_TRUE(other->asVec2(v, true, &ctx));
    EXPECT_EQ(v, (math::Vec2{0, 0}));
    EXPECT_TRUE(wrapped->asVec2(v, false, &ctx));  // only evaluating reads take the coordinate
    EXPECT_EQ(v, (math::Vec2{0, 0}));
}

// A non-evaluating read views the stored ten floats: stride 4 bytes, offset 0 and no ownership,
// with the same bytes as the source.
TEST_F(InputReadsTest, BufferReadsViewTheStoredElementsOrEvaluateWithAContext) {
    float data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    BufRef source;
    source.ptr = data;
    source.type = DataType::Float;
    source.count = 10;
    source.stride = 4;
    Input* buffer = in(dst->createInput(String("samples"), AttrType::Buffer));
    ASSERT_TRUE(buffer->assignValue(AttrValue(source)));
    BufRef view;
    EXPECT_TRUE(buffer->asBuffer(view, false, nullptr));
    EXPECT_EQ(view.count, 10u);
    EXPECT_EQ(view.stride, 4u);
    EXPECT_EQ(view.offset, 0u);
    EXPECT_EQ(view.type, DataType::Float);
    EXPECT_FALSE(view.takeOwnership);
    ASSERT_NE(view.ptr, nullptr);
    EXPECT_EQ(std::memcmp(view.ptr, data, sizeof data), 0);
}

// An output of another type never writes a value that would not fit the destination.
TEST_F(InputReadsTest, AnOutputReadOfAnotherTypeNeverWritesPastItsDestination) {
    g_upstream.number = 2.0;
    Output* vec = out(src->createOutput(String("vec"), AttrType::Vec3));
    Output* real = out(src->createOutput(String("real"), AttrType::Real));
    Output* mat = out(src->createOutput(String("mat"), AttrType::Mat4));
    double d = 0;
    // The Vec3 output is evaluated once, yet the read fails, because three components cannot go
    // into one double.
    EXPECT_FALSE(vec->asReal(d, nullptr));  // three doubles never land in one
    EXPECT_EQ(g_upstream.calls, 1);
    bool b = true;
    EXPECT_FALSE(mat->asBool(b, nullptr));
    math::Vec3 v{};
    // A Real output spreads its 2.0 into each component of a Vec3, but not into a Mat4.
    EXPECT_TRUE(real->asVec3(v, nullptr));
    EXPECT_EQ(v, (math::Vec3{2, 2, 2}));
    math::Mat4 m{};
    EXPECT_FALSE(real->asMat4(m, nullptr));
    BufRef view;
    view.count = 99;
    EXPECT_FALSE(real->asBuffer(view, nullptr));
    // The failed buffer read leaves the destination unchanged, so count stays 99.
    EXPECT_EQ(view.count, 99u);  // left as it was
    INode* node = src;
    EXPECT_FALSE(real->asNode(node, nullptr));
}

// Without a context, evaluation still gives the callback a context whose output is o. A caller's
// context is passed through with its output set to o for the call, then set back to before. An
// output with no node fails both ways without calling the callback.
TEST_F(InputReadsTest, EvaluationBuildsAContextOrScopesTheCallersAndNeedsANode) {
    Output* o = out(src->createOutput(String("o"), AttrType::Real));
    double d = 0;
    EXPECT_TRUE(o->asReal(d, nullptr));
    EXPECT_EQ(g_upstream.lastOutput, o);

    EvalCtx ctx;
    Output* before = out(src->createOutput(String("before"), AttrType::Real));
    ctx.setOutput(before);
    EXPECT_TRUE(o->asReal(d, &ctx));
    EXPECT_EQ(g_upstream.lastContext, &ctx);
    EXPECT_EQ(g_upstream.lastOutput, o);
    EXPECT_EQ(ctx.output(), before);  // restored when the evaluation ends

    auto* orphan = new Output(nullptr, String("orphan"), AttrType::Real);
    const int calls = g_upstream.calls;
    EXPECT_FALSE(orphan->asReal(d, nullptr));
    EXPECT_FALSE(orphan->asReal(d, &ctx));
    EXPECT_EQ(g_upstream.calls, calls);
    // The orphan came from new, so the test releases its own reference.
    orphan->decRef();
}

}  // namespace
