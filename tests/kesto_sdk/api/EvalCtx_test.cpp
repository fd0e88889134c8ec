/*
 * Tests EvalCtx: its defaults, the flag bits set by the scalar, normal and linear setters, and the
 * UV pointer. That pointer moves between a caller's array, the context's own scratch array and a
 * one-level stash. Float fields narrow on set and widen on read. A copy must rebase pointers that
 * aim into the source's scratch onto its own, while pointers to caller memory are shared. The user
 * data follows the output, which follows an input; DataScope and EvalScope restore state on
 * leaving, and the last tests drive this through mocked fakes.
 */
#include "kesto_sdk/api/EvalCtx.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <stdexcept>
#include <string>

#include "tests/kesto_sdk/api/Fakes.h"

namespace {

using namespace zr;
using namespace zr::kesto_sdk;

// Every pointer starts null and every matrix at identity, yet camCtx, envCtx and hitCtx still
// answer objects when the caller set none.
TEST(EvalCtx, Defaults) {
    const EvalCtx ctx;
    EXPECT_EQ(ctx.hash(), 0u);
    EXPECT_EQ(ctx.xform(), nullptr);
    EXPECT_EQ(ctx.input(), nullptr);
    EXPECT_EQ(ctx.output(), nullptr);
    EXPECT_EQ(ctx.data(), nullptr);
    EXPECT_EQ(ctx.numUVs(), 0);
    EXPECT_EQ(ctx.uvs(), nullptr);
    EXPECT_EQ(ctx.transform(), math::Mat4::identity());
    EXPECT_EQ(ctx.tangentFrame(), math::Mat3::identity());
    EXPECT_EQ(ctx.bbox(), math::Aabb{});
    EXPECT_EQ(ctx.localPosition(), math::Pos3{});
    EXPECT_EQ(ctx.isForLinear(), 0);
    for (int i = 0; i < EvalCtx::kScratchUVs; ++i) EXPECT_EQ(ctx.scratchUVs()[i], math::Vec2f{});

    const CamCtx* cam = ctx.camCtx();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->cameraValue0, 8.0f);
    EXPECT_EQ(cam->cameraValue1, 42.0f);
    EXPECT_EQ(cam->cameraMatrix, math::Mat4f::identity());
    math::Vec2 uv{};
    // The default camera answers false for any point.
    EXPECT_FALSE(cam->getScreenUV({1, 2, 3}, &uv));
    EXPECT_EQ(EvalCtx().camCtx(), cam);  // one process-wide default
    EXPECT_EQ(ctx.envCtx()->engineData, nullptr);
    EXPECT_EQ(ctx.hitCtx()->engineData, nullptr);
}

TEST(EvalCtx, SubContextsGivenByTheCallerWin) {
    CamCtx cam;
    EnvCtx env;
    HitCtx hit;
    EvalCtx ctx;
    ctx.cam = &cam;
    ctx.env = &env;
    ctx.hit = &hit;
    EXPECT_EQ(ctx.camCtx(), &cam);
    EXPECT_EQ(ctx.envCtx(), &env);
    EXPECT_EQ(ctx.hitCtx(), &hit);
}

TEST(CamCtx, ScreenUVCallsTheCallbackWithItsDataAndACopyOfThePoint) {
    struct Seen {
        math::Pos3 point{};
        bool answer = true;
    } seen;
    CamCtx cam;
    cam.screenUV = [](void* data, const math::Pos3* point, math::Vec2* uv) {
        auto* s = static_cast<Seen*>(data);
        s->point = *point;
        *uv = {point->x * 2, point->y * 2};
        return s->answer;
    };
    // getScreenUV answers false while screenUVData is null, even with a callback set; once it is
    // set, the callback's own answer and uv come back.
    math::Vec2 uv{};
    EXPECT_FALSE(cam.getScreenUV({1, 2, 3}, &uv));  // no user data yet
    cam.screenUVData = &seen;
    EXPECT_TRUE(cam.getScreenUV({1, 2, 3}, &uv));
    EXPECT_EQ(seen.point, (math::Pos3{1, 2, 3}));
    // The callback doubles x and y, so the point (1,2,3) gives (2,4).
    EXPECT_EQ(uv, (math::Vec2{2, 4}));
    seen.answer = false;
    EXPECT_FALSE(cam.getScreenUV({1, 2, 3}, &uv));
}

TEST(EvalCtx, FlagBits) {
    struct Case {
        const char* steps;  // S/s: setForScalar(true/false), N/n: normal, L/l: linear
        uint32_t flags;
        int scalar, normal, linear;
    };
    // The linear flag is both bits, 2|4 = 6, and isForLinear answers 1 when either is set. Trace
    // "Ls": 6, then clearing scalar leaves 4, so normal and linear stay 1. Trace "Sl": 2, then
    // setForLinear(false) clears both bits to 0.
    const Case cases[] = {
        {"S", 2, 1, 0, 1},  {"N", 4, 0, 1, 1},   {"L", 6, 1, 1, 1},  {"Ls", 4, 0, 1, 1},
        {"Ln", 2, 1, 0, 1}, {"Ll", 0, 0, 0, 0},  {"SNs", 4, 0, 1, 1}, {"Sl", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        EvalCtx ctx;
        ctx.flags = 1 | 8;  // bits without meaning stay as they are
        for (const char* p = c.steps; *p; ++p) {
            const bool on = std::isupper(static_cast<unsigned char>(*p));
            switch (std::tolower(static_cast<unsigned char>(*p))) {
                case 's': ctx.setForScalar(on); break;
                case 'n': ctx.setForNormal(on); break;
                case 'l': ctx.setForLinear(on); break;
            }
        }
        EXPECT_EQ(ctx.flags, c.flags | 1 | 8);
        EXPECT_EQ(ctx.isForScalar(), c.scalar);
        EXPECT_EQ(ctx.isForNormal(), c.normal);
        EXPECT_EQ(ctx.isForLinear(), c.linear);
    }
}

TEST(EvalCtx, UVSetsScratchAndStash) {
    EvalCtx ctx;
    // setNumUVs changes only the count; useScratchUVs then points at the scratch array and sets
    // the count to 16, and setUVs with the three-element array sets it back to 3.
    ctx.setNumUVs(3);
    EXPECT_EQ(ctx.numUVs(), 3);
    ctx.useScratchUVs();
    EXPECT_EQ(ctx.uvs(), ctx.scratchUVs());
    EXPECT_EQ(ctx.numUVs(), 16);

    const math::Vec2f own[3] = {{1, 2}, {3, 4}, {5, 6}};
    ctx.setUVs(own);
    EXPECT_EQ(ctx.numUVs(), 3);

    // stashUVs keeps the current pointer aside and switches to scratch; unstashUVs brings the
    // pointer back and empties the stash.
    ctx.stashUVs();
    EXPECT_EQ(ctx.uvs(), ctx.scratchUVs());
    ctx.unstashUVs();
    EXPECT_EQ(ctx.uvs(), own);
    EXPECT_EQ(ctx.uvStash, nullptr);

    EvalCtx fresh;
    fresh.stashUVs();  // stashing a null pointer restores null
    EXPECT_EQ(fresh.numUVs(), 16);
    // The count travels with the pointer: it goes 0, then 16 on the scratch, then 0 again.
    fresh.unstashUVs();
    EXPECT_EQ(fresh.uvs(), nullptr);
    EXPECT_EQ(fresh.numUVs(), 0);
}

TEST(EvalCtx, SetUV0NarrowsIntoScratchWhateverIsCurrent) {
    EvalCtx ctx;
    const math::Vec2f own[1] = {{7, 8}};
    ctx.setUVs(own);
    // Each setUV0 overload writes float components into scratch slot 0; the caller's array stays
    // untouched.
    ctx.setUV0(0.1, 0.2);
    EXPECT_EQ(ctx.scratchUVs()[0].x, 0.1f);
    EXPECT_EQ(ctx.scratchUVs()[0].y, 0.2f);
    EXPECT_EQ(own[0], (math::Vec2f{7, 8}));
    ctx.setUV0(math::Vec2d{0.3, 0.4});
    EXPECT_EQ(ctx.scratchUVs()[0].x, 0.3f);
    ctx.setUV0(1.5f, 2.5f);
    EXPECT_EQ(ctx.scratchUVs()[0], (math::Vec2f{1.5f, 2.5f}));
    ctx.setUV0(math::Vec2f{3, 4});
    EXPECT_EQ(ctx.scratchUVs()[0], (math::Vec2f{3, 4}));
}

TEST(EvalCtx, SinglePrecisionFieldsNarrowAndWiden) {
    EvalCtx ctx;
    math::Mat3 frame{};
    // The components 0.1 to 0.9 are not exact in float, so each reads back as its float rounding
    // widened to double.
    for (int i = 0; i < 9; ++i) math::components(frame)[i] = 0.1 * (i + 1);
    ctx.setTangentFrame(frame);
    const math::Mat3 back = ctx.tangentFrame();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(math::components(back)[i], static_cast<double>(static_cast<float>(0.1 * (i + 1))));
    // Index 7 is row 2, column 1 (7 = 2*3 + 1), holding 0.1*8 = 0.8.
    EXPECT_EQ(ctx.tangent.m[2][1], static_cast<float>(0.8));  // row-major, the frame's own order

    ctx.setBbox({{-1, -2, -3}, {1, 2, 0.1}});
    // The box is stored in float: max.z becomes 0.1f while -2 stays exact.
    EXPECT_EQ(ctx.box.max.z, 0.1f);
    EXPECT_EQ(ctx.bbox().min.y, -2.0);
    ctx.setLocalPosition({0.25, 0.5, 1.0 / 3});
    EXPECT_EQ(ctx.localPosition().z, static_cast<double>(1.0f / 3));

    math::Mat4 m = math::Mat4::identity();
    m.m[3][0] = 0.1;
    ctx.setTransform(m);
    EXPECT_EQ(ctx.transform().m[3][0], 0.1);  // doubles unchanged
}

TEST(EvalCtx, ACopyUsesItsOwnScratchAndOutlivesItsSource) {
    const math::Vec2f callers[2] = {{9, 9}, {8, 8}};
    EvalCtx copy;
    EvalCtx assigned;
    EvalCtx copyOfCallers;
    {
        // The source lives on the heap and dies at the block's end, so the copies below are read
        // after it is gone.
        auto source = std::make_unique<EvalCtx>();
        source->setNumUVs(2);
        // Scratch slot 0 gets (0.5, 0.25), read back later through uvs()[-1].
        source->setUV0(0.5f, 0.25f);
        source->stashUVs();  // current: the source's scratch; stash: null
        source->setUVs(callers);
        source->stashUVs();  // current: scratch; stash: the caller's
        // Copied now: current is the source's scratch, which the copy turns into its own; the
        // stash is the caller's array, kept as is.
        copyOfCallers = *source;
        source->unstashUVs();
        // Both pointers now aim inside the source's scratch; copy construction and assignment must
        // rebase each onto their own scratch.
        source->setUVs(source->scratchUVs() + 1);
        source->uvStash = source->scratchUVs();
        copy = EvalCtx(*source);
        assigned = *source;
    }
    for (const EvalCtx* ctx : {&copy, &assigned}) {
        EXPECT_EQ(ctx->uvs(), ctx->scratchUVs() + 1);
        EXPECT_EQ(ctx->uvStash, ctx->scratchUVs());
        EXPECT_EQ(ctx->uvs()[-1], (math::Vec2f{0.5f, 0.25f}));  // read after the source is gone
        EXPECT_EQ(ctx->numUVs(), 2);
    }
    EXPECT_EQ(copyOfCallers.uvs(), copyOfCallers.scratchUVs());
    EXPECT_EQ(copyOfCallers.numUVs(), 16);
    EXPECT_EQ(copyOfCallers.uvStash, callers);  // the caller's memory is shared, not moved
    copyOfCallers.unstashUVs();
    EXPECT_EQ(copyOfCallers.uvs(), callers);

    // Self-assignment must leave the current pointer on the context's own scratch.
    EvalCtx self;
    self.useScratchUVs();
    EvalCtx& alias = self;
    self = alias;
    EXPECT_EQ(self.uvs(), self.scratchUVs());
}

// Fields other than the UV pointers copy as they are: pointers to caller objects such as data and
// cam stay the same, and scratch and furtherState contents come along.
TEST(EvalCtx, CopyKeepsEveryOtherField) {
    CamCtx cam;
    int node = 0, input = 0, output = 0, data = 0;
    EvalCtx source;
    source.hashValue = 42;
    source.xformNode = reinterpret_cast<const interfaces::INode*>(&node);
    source.evalInput = reinterpret_cast<const interfaces::IInput*>(&input);
    source.evalOutput = reinterpret_cast<const interfaces::IOutput*>(&output);
    source.setData(&data);
    source.cam = &cam;
    source.setForNormal(true);
    source.secondPoint = {1, 2, 3};
    source.furtherState[22] = 7;
    source.setLocalPosition({4, 5, 6});
    source.scratchUVs()[15] = {1, 1};
    const EvalCtx copy(source);
    EXPECT_EQ(copy.hash(), 42u);
    EXPECT_EQ(copy.xform(), source.xform());
    EXPECT_EQ(copy.input(), source.input());
    EXPECT_EQ(copy.output(), source.output());
    EXPECT_EQ(copy.data(), &data);
    EXPECT_EQ(copy.camCtx(), &cam);
    EXPECT_EQ(copy.isForNormal(), 1);
    EXPECT_EQ(copy.secondPoint, (math::Pos3f{1, 2, 3}));
    EXPECT_EQ(copy.furtherState[22], 7);
    EXPECT_EQ(copy.localPosition(), (math::Pos3{4, 5, 6}));
    EXPECT_EQ(copy.scratchUVs()[15], (math::Vec2f{1, 1}));
}

TEST(EvalCtx, NullInputsAndOutputsClearTheUserData) {
    int data = 0;
    EvalCtx ctx;
    ctx.setData(&data);
    // Clearing the input clears the output it led to, and with it the user data, which is derived
    // from the output.
    ctx.setInput(nullptr);
    EXPECT_EQ(ctx.output(), nullptr);
    EXPECT_EQ(ctx.data(), nullptr);
    ctx.setData(&data);
    ctx.setOutput(nullptr);
    EXPECT_EQ(ctx.data(), nullptr);
    EXPECT_EQ(EvalCtx::make(static_cast<const interfaces::IInput*>(nullptr)).data(), nullptr);
    EXPECT_EQ(EvalCtx::make(static_cast<const interfaces::IOutput*>(nullptr)).output(), nullptr);
}

TEST(EvalCtx, DataScopeRestoresTheUserData) {
    int outer = 0, inner = 0;
    EvalCtx ctx;
    ctx.setData(&outer);
    {
        // DataScope sets the data for its lifetime and puts the previous data back on leaving.
        EvalCtx::DataScope scope(&ctx, &inner);
        EXPECT_EQ(ctx.data(), &inner);
    }
    EXPECT_EQ(ctx.data(), &outer);
    { EvalCtx::DataScope scope(nullptr, &inner); }  // nothing to do
}

TEST(EvalCtx, EvalScopeRestoresTheOutputButNotTheUserData) {
    int data = 0, inner = 0;
    EvalCtx ctx;
    ctx.setData(&data);
    {
        // Entering with a null output also clears the data, which was &data; setting &inner inside
        // does not survive the scope.
        EvalCtx::EvalScope scope(&ctx, nullptr);
        EXPECT_EQ(ctx.output(), nullptr);
        EXPECT_EQ(ctx.data(), nullptr);
        ctx.setData(&inner);
    }
    // The user data is derived again from the restored (null) output, not put back.
    EXPECT_EQ(ctx.output(), nullptr);
    EXPECT_EQ(ctx.data(), nullptr);
    {
        EvalCtx::EvalScope scope(nullptr, nullptr);  // nothing to do on a null context
    }
}

// Only output() is mocked; every other operation keeps the stub's neutral answer.
class ConnectedInput : public fakes::StubInput {
public:
    MOCK_METHOD(interfaces::IOutput*, output, (), (const, override));
};

// Only node() is mocked, so the test decides which node, if any, an output belongs to.
class OutputOfNode : public fakes::StubOutput {
public:
    MOCK_METHOD(interfaces::INode*, node, (), (const, override));
};

using EvalCtxWithFakes = fakes::LeakCheckedTest;

TEST_F(EvalCtxWithFakes, AnInputBringsTheOutputItIsConnectedTo) {
    // Each Owned holds one reference for the test body and drops it at the end, so the fixture
    // finds no fake left alive.
    fakes::Owned<ConnectedInput> input;
    fakes::Owned<OutputOfNode> output;
    fakes::Owned<fakes::StubNode> node;
    EXPECT_CALL(*output, node()).WillRepeatedly(testing::Return(node.get()));

    EXPECT_CALL(*input, output()).WillOnce(testing::Return(output.get()));
    // make follows the input to its connected output, and that output to its node.
    const EvalCtx ctx = EvalCtx::make(static_cast<const interfaces::IInput*>(input.get()));
    EXPECT_EQ(ctx.input(), input.get());
    EXPECT_EQ(ctx.output(), output.get());
    EXPECT_EQ(ctx.data(), nullptr);  // the node holds no user data

    int data = 0;
    EvalCtx unconnected;
    unconnected.setData(&data);
    // gmock matches the newest expectation first, so this one serves the next call while the spent
    // one is passed over.
    EXPECT_CALL(*input, output()).WillOnce(testing::Return(nullptr));
    // Setting an unconnected input clears both the output and the data set before.
    unconnected.setInput(input.get());
    EXPECT_EQ(unconnected.input(), input.get());
    EXPECT_EQ(unconnected.output(), nullptr);
    EXPECT_EQ(unconnected.data(), nullptr);

    // An exception from the interface reads as "not connected" and goes no further.
    EvalCtx failing;
    EXPECT_CALL(*input, output()).WillOnce(testing::Throw(std::runtime_error("broken input")));
    failing.setInput(input.get());
    EXPECT_EQ(failing.output(), nullptr);
}

TEST_F(EvalCtxWithFakes, EvalScopeNamesTheOutputForItsLifetime) {
    fakes::Owned<OutputOfNode> outer;
    fakes::Owned<OutputOfNode> inner;
    EXPECT_CALL(*outer, node()).WillRepeatedly(testing::Return(nullptr));
    EXPECT_CALL(*inner, node()).WillRepeatedly(testing::Return(nullptr));
    // node() answers null for both outputs, so only the output pointer changes through the scope.
    EvalCtx ctx = EvalCtx::make(static_cast<const interfaces::IOutput*>(outer.get()));
    {
        EvalCtx::EvalScope scope(&ctx, inner.get());
        EXPECT_EQ(ctx.output(), inner.get());
    }
    EXPECT_EQ(ctx.output(), outer.get());
}

}  // namespace
