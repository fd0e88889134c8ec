/*
 * Checks how a node type binds callbacks from a native library loaded by CallbackLib, and how a
 * texture3d node fills UV pairs around its Eval. Binding tests define types in a FakeScene with a
 * base list, bind them, and compare the bound procs with the library's symbols; library counters
 * show how many times Init and Free run. Projection tests define a "tex3" node whose Eval records
 * its context in the global g_seen. FixedProjection swaps the global texform UV proc for the
 * length of a test, so every projected pair is (0.25, 0.5) and shows which pairs were filled.
 */
#include "kesto_sdk/nodes/NodeCallbacks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform/DynamicLibrary.h"
#include "kesto_sdk/api/EvalCtx.h"
#include "kesto_sdk/nodes/LibInfo.h"
#include "kesto_sdk/nodes/NodeFixtures.h"
#include "tests/TestText.h"
#include "tests/core/platform/LogCapture.h"

namespace {

using zr::String;
using zr::StringVector;
using zr::kesto_sdk::AttrType;
using zr::kesto_sdk::EvalCtx;
using zr::kesto_sdk::impl::AttrValue;
using zr::kesto_sdk::impl::Input;
using zr::kesto_sdk::impl::LibInfo;
using zr::kesto_sdk::impl::Node;
using zr::kesto_sdk::impl::NodeProcs;
using zr::kesto_sdk::impl::Output;
using zr::kesto_sdk::impl::ProjectionInputs;
using zr::kesto_sdk::test::FakeScene;
using zr::kesto_sdk::test::in;
using zr::kesto_sdk::test::LiveCounts;
using zr::kesto_sdk::test::out;
using zr::test::bytesOf;
using zr::test::ProcessLogCapture;
namespace math = zr::math;

using Lines = std::vector<std::string>;

// The callback library, loaded as a scene loads a native library: every type's callbacks resolved.
class CallbackLib {
public:
    // Each of the five types the tests bind has its procs resolved after loading; `loaded` keeps
    // the load result, which a test asserts before using the library.
    CallbackLib() {
        const String path = String((std::string(KESTO_NODE_LIBS) + "/callback_lib-1.knl").c_str());
        loaded = m_lib->loadInternal(path, String());
        for (const char* type : {"cbRoot", "cbMid", "cbLeaf", "cbChangedOnly", "cbFreeOnly"})
            m_lib->resolveTypeProcs(String(type));
    }
    // Releases the LibInfo made by `new`; copying is deleted so that reference is released only
    // once.
    ~CallbackLib() { m_lib->decRef(); }
    CallbackLib(const CallbackLib&) = delete;
    CallbackLib& operator=(const CallbackLib&) = delete;

    LibInfo* get() const { return m_lib; }
    void* symbol(const char* name) const { return zr::os::dlSym(String(name), m_lib->module()); }
    // The counters live in the library, so tests compare them with values read before the call,
    // not with zero.
    int& counter(const char* name) const { return *static_cast<int*>(symbol(name)); }

    bool loaded = false;

private:
    LibInfo* m_lib = new LibInfo;
};

class NodeCallbacksTest : public ::testing::Test {
protected:
    // The order of `bases` matters: binding searches the bases from the last one.
    Node* define(const char* type, StringVector bases) {
        Node* node = scene.define(type);
        node->setBases(std::move(bases));
        return node;
    }

    // Members are destroyed in reverse order, so the scene's nodes go before the library, and the
    // library before `live`.
    LiveCounts live;
    CallbackLib lib;
    FakeScene scene;
};

TEST_F(NodeCallbacksTest, BindingTakesTheOwnTypeFirstThenTheBasesFromTheLast) {
    ASSERT_TRUE(lib.loaded) << lib.get()->status().buf();
    Node* leaf = define("cbLeaf", StringVector({String("cbRoot"), String("cbMid")}));
    ProcessLogCapture log;
    // cbMid has Init without Free, so it is passed over with a log line, and cbRoot is the first
    // type with both.
    EXPECT_TRUE(leaf->bindProcs(lib.get()));
    EXPECT_EQ(log.texts(), Lines({"Found cbMidInit but not cbMidFree for node type cbLeaf (" +
                                  bytesOf(lib.get()->libPath()) + ")."}));
    // Init, Free, Prep and Eval come together from the first type exporting Init and Free, so
    // the leaf's own Eval is not used.
    EXPECT_EQ(reinterpret_cast<void*>(leaf->nodeInitProc()), lib.symbol("cbRootInit"));
    EXPECT_EQ(reinterpret_cast<void*>(leaf->procs().free), lib.symbol("cbRootFree"));
    EXPECT_EQ(reinterpret_cast<void*>(leaf->nodePrepProc()), lib.symbol("cbRootPrep"));
    EXPECT_EQ(reinterpret_cast<void*>(leaf->nodeEvalProc()), lib.symbol("cbRootEval"));
    // Changed is not tied to the Init/Free pair: it comes from cbMid, which is searched before
    // cbRoot.
    EXPECT_EQ(reinterpret_cast<void*>(leaf->nodeChangedProc()), lib.symbol("cbMidChanged"));
    EXPECT_EQ(reinterpret_cast<void*>(leaf->nodeModifyProc()), lib.symbol("cbRootModify"));
    EXPECT_EQ(leaf->libInfo(), lib.get());
}

TEST_F(NodeCallbacksTest, TypesWithoutAnInitAndFreePairBindWhatTheyMay) {
    Node* changedOnly = define("cbChangedOnly", StringVector());
    Node* freeOnly = define("cbFreeOnly", StringVector());
    Node* none = define("cbUnknown", StringVector());
    ProcessLogCapture log;
    EXPECT_TRUE(changedOnly->bindProcs(lib.get()));
    // A lone Free binds nothing and is logged.
    EXPECT_FALSE(freeOnly->bindProcs(lib.get()));
    EXPECT_FALSE(none->bindProcs(lib.get()));
    EXPECT_EQ(none->libInfo(), lib.get());  // the library is taken even when nothing binds
    // A null library binds nothing and logs nothing.
    EXPECT_FALSE(none->bindProcs(nullptr));
    EXPECT_EQ(log.texts(), Lines({"Found cbFreeOnlyFree but not cbFreeOnlyInit for node type cbFreeOnly (" +
                                  bytesOf(lib.get()->libPath()) + ")."}));
    EXPECT_FALSE(freeOnly->hasNodeFree());

    EXPECT_FALSE(changedOnly->hasNodeInit());
    EXPECT_TRUE(changedOnly->hasNodeChanged());
    // With no Init or Free bound, both calls succeed.
    EXPECT_TRUE(changedOnly->nodeInit());
    EXPECT_TRUE(changedOnly->nodeFree());
    Input* x = in(changedOnly->createInput(String("x"), AttrType::Real));
    EXPECT_FALSE(changedOnly->nodeChanged(x));  // the callback's answer
    // A null input is answered true.
    EXPECT_TRUE(changedOnly->nodeChanged(nullptr));
    // No Modify is bound, so Modify fails; a type with no Changed answers true, and with no Eval,
    // Eval fails.
    EXPECT_FALSE(changedOnly->nodeModify(nullptr, nullptr));
    EXPECT_TRUE(none->nodeChanged(x));
    EXPECT_FALSE(none->nodeEval(nullptr, nullptr));
}

TEST_F(NodeCallbacksTest, NodesMadeFromABoundPrototypeRunInitEvalPrepModifyAndFreeWithTheirUserData) {
    Node* root = define("cbRoot", StringVector());
    root->createOutput(String("value"), AttrType::Real);
    ASSERT_TRUE(root->bindProcs(lib.get()));
    // Baselines, since other tests may already have run Init and Free.
    const int inits = lib.counter("cbInitCalls");
    const int frees = lib.counter("cbFreeCalls");
    {
        // Creating from the bound prototype runs Init once and gives the node user data.
        Node* node = root->create(&scene, String("root1"));
        EXPECT_EQ(lib.counter("cbInitCalls"), inits + 1);
        ASSERT_NE(node->data(), nullptr);
        double value = 0;
        // The evaluation context carries the node's user data to Eval.
        EXPECT_TRUE(out(node->output(String("value")))->asReal(value, nullptr));
        EXPECT_EQ(value, 3.5);
        EXPECT_TRUE(node->nodePrep());
        EXPECT_TRUE(node->nodeModify(nullptr, root));
        EXPECT_TRUE(node->nodeFree());
        // Free clears the user data.
        EXPECT_EQ(node->data(), nullptr);
        EXPECT_EQ(lib.counter("cbFreeCalls"), frees + 1);
        EXPECT_FALSE(out(node->output(String("value")))->asReal(value, nullptr));  // no data now
        // Dropping the node runs the destructor, whose Free call is counted below.
        node->decRef();
    }
    EXPECT_EQ(lib.counter("cbFreeCalls"), frees + 2);  // the destructor calls Free again
}

// ---- Projection around Eval ----

// What the Eval callback of the projection tests saw.
struct Seen {
    int calls = 0;
    const math::Vec2f* uvs = nullptr;
    int numUVs = 0;
    math::Vec2f scratch[EvalCtx::kScratchUVs] = {};
};
Seen g_seen;

// Copies the context's UV pointer, count and every scratch pair, then writes 640×480 into a Vec2
// output (as for "outRes") or 1.5 into a Real one.
bool recordingEval(EvalCtx* ctx, void* out) {
    ++g_seen.calls;
    g_seen.uvs = ctx->uvs();
    g_seen.numUVs = ctx->numUVs();
    for (int i = 0; i < EvalCtx::kScratchUVs; ++i) g_seen.scratch[i] = ctx->scratchUVs()[i];
    switch (ctx->output()->type()) {
        case AttrType::Vec2: *static_cast<math::Vec2*>(out) = {640, 480}; break;
        case AttrType::Real: *static_cast<double*>(out) = 1.5; break;
        default: return false;
    }
    return true;
}

// Every projected pair gets the same value, so the scratch pairs show exactly which ones were
// filled.
bool fixedUV(EvalCtx*, const ProjectionInputs&, math::Vec2& uv) {
    uv = {0.25, 0.5};
    return true;
}

// Supplies the projected coordinate for the duration of a test.
class FixedProjection {
public:
    // setTexformUVProc returns the proc it replaces, and the destructor puts that proc back.
    FixedProjection() : m_before(zr::kesto_sdk::impl::setTexformUVProc(&fixedUV)) {}
    ~FixedProjection() { zr::kesto_sdk::impl::setTexformUVProc(m_before); }
    FixedProjection(const FixedProjection&) = delete;
    FixedProjection& operator=(const FixedProjection&) = delete;

private:
    zr::kesto_sdk::impl::TexformUVProc m_before;
};

class ProjectionTest : public ::testing::Test {
protected:
    // The eval proc is the only callback set; the texture3d base, the two string inputs and the
    // Mat4 "xform" are what preparation reads.
    ProjectionTest() {
        g_seen = Seen();
        tex = scene.define("tex3");
        tex->setBases(StringVector({String("texture3d")}));
        projection = in(tex->createInput(String("projection"), AttrType::String));
        space = in(tex->createInput(String("space"), AttrType::String));
        tex->createInput(String("xform"), AttrType::Mat4);
        result = out(tex->createOutput(String("result"), AttrType::Real));
        NodeProcs procs;
        procs.eval = &recordingEval;
        tex->setProcs(procs);
    }

    // Sets the projection text and prepares the node as a render would.
    void prepare(const char* projectionText, const char* spaceText = "object") {
        // nodeInit runs before nodePrep on each call, so a table loop can prepare the same node
        // again.
        ASSERT_TRUE(projection->assignValue(AttrValue(String(projectionText))));
        ASSERT_TRUE(space->assignValue(AttrValue(String(spaceText))));
        ASSERT_TRUE(tex->nodeInit());
        ASSERT_TRUE(tex->nodePrep());
    }

    LiveCounts live;
    FakeScene scene;
    FixedProjection fixed;
    Node* tex = nullptr;
    Input* projection = nullptr;
    Input* space = nullptr;
    Output* result = nullptr;
};

TEST_F(ProjectionTest, ModesComeFromTheTextsIgnoringCase) {
    const struct {
        const char* projection;
        const char* space;
        int projectionMode;
        int spaceMode;
    } rows[] = {
        {"cubic", "object", 1, 0},      {"Planar", "WORLD", 2, 2},   {"spherical", "camera", 3, 1},
        {"CYLINDRICAL", "object", 4, 0}, {"SCREEN", "object", 5, 0}, {"screenfit", "object", 6, 0},
        {"uv", "object", 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.projection);
        prepare(row.projection, row.space);
        EXPECT_EQ(tex->projection().projectionMode, row.projectionMode);
        EXPECT_EQ(tex->projection().spaceMode, row.spaceMode);
    }
    EXPECT_TRUE(tex->isTexture3d());
}

TEST_F(ProjectionTest, AProjectingNodeFillsTheScratchPairsAroundEvalAndPutsTheContextBack) {
    prepare("screen");
    EvalCtx ctx;
    // The context's UVs point at its own scratch pairs, and pair 3 is marked to see whether it
    // survives.
    ctx.useScratchUVs();
    ctx.scratchUVs()[3] = {9.0f, 9.0f};
    double d = 0;
    ASSERT_TRUE(result->asReal(d, &ctx));
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(g_seen.uvs, ctx.scratchUVs());
    EXPECT_EQ(g_seen.numUVs, 16);
    // All 16 scratch pairs were projected during Eval.
    for (int i = 0; i < EvalCtx::kScratchUVs; ++i) EXPECT_EQ(g_seen.scratch[i], (math::Vec2f{0.25f, 0.5f})) << i;
    EXPECT_EQ(ctx.uvs(), ctx.scratchUVs());
    // Pair 3 is 9 again afterwards, so the scratch contents were put back; the stash is cleared.
    EXPECT_EQ(ctx.scratchUVs()[3], (math::Vec2f{9.0f, 9.0f}));
    EXPECT_EQ(ctx.uvStash, nullptr);
}

TEST_F(ProjectionTest, AStoredCountWritesAtMostTheSixteenScratchPairs) {
    prepare("cubic");
    // 40 and 255 are held at 16 pairs; 2 fills only the first two, and the rest stay zero.
    for (uint8_t count : {uint8_t(40), uint8_t(255), uint8_t(2)}) {
        SCOPED_TRACE(int(count));
        const math::Vec2f callers[2] = {{0.9f, 0.9f}, {0.8f, 0.8f}};
        EvalCtx ctx;
        ctx.setUVs(callers);
        ctx.setNumUVs(count);
        double d = 0;
        ASSERT_TRUE(result->asReal(d, &ctx));
        EXPECT_EQ(g_seen.uvs, ctx.scratchUVs());
        const int filled = count < 16 ? count : 16;
        for (int i = 0; i < EvalCtx::kScratchUVs; ++i)
            EXPECT_EQ(g_seen.scratch[i], i < filled ? (math::Vec2f{0.25f, 0.5f}) : (math::Vec2f{0, 0})) << i;
        // The caller's pointer is current again, and the caller's pairs were not written.
        EXPECT_EQ(ctx.uvs(), callers);
        EXPECT_EQ(callers[0], (math::Vec2f{0.9f, 0.9f}));
    }
}

TEST_F(ProjectionTest, WithoutAProjectionEvalSeesTheCallersContextUntouched) {
    prepare("uv");
    const math::Vec2f callers[1] = {{0.9f, 0.9f}};
    EvalCtx ctx;
    ctx.setUVs(callers);
    ctx.setNumUVs(1);
    double d = 0;
    ASSERT_TRUE(result->asReal(d, &ctx));
    // With no projection, Eval sees the caller's pointer and the scratch pairs stay zero.
    EXPECT_EQ(g_seen.uvs, callers);
    EXPECT_EQ(g_seen.scratch[0], (math::Vec2f{0, 0}));

    // The projection's own computation (no override): Eval sees the projected pairs, and the
    // caller's coordinates are current again afterwards.
    prepare("screen");
    {
        // With no proc set, the node's own projection computes the pairs.
        const auto before = zr::kesto_sdk::impl::setTexformUVProc(nullptr);
        ASSERT_TRUE(result->asReal(d, &ctx));
        zr::kesto_sdk::impl::setTexformUVProc(before);
    }
    EXPECT_EQ(g_seen.uvs, ctx.scratchUVs());
    EXPECT_EQ(ctx.uvs(), callers);
    // nodeEval fails if either the context or the output pointer is null.
    EXPECT_FALSE(tex->nodeEval(&ctx, nullptr));
    EXPECT_FALSE(tex->nodeEval(nullptr, &d));
}

TEST_F(ProjectionTest, PreparationReadsTheResolutionAndKeepsTheAspectWithoutItsOutput) {
    tex->createOutput(String("outRes"), AttrType::Vec2);
    prepare("screen");
    // Preparation reads "outRes" through Eval, which writes 640×480.
    EXPECT_EQ(tex->projection().outputResolution, (math::Vec2{640, 480}));
    // With no "outAspect" output the aspect stays 1.0; once that output exists, the next prep
    // reads 1.5 from Eval.
    EXPECT_EQ(tex->projection().outputAspect, 1.0);
    tex->createOutput(String("outAspect"), AttrType::Real);
    ASSERT_TRUE(tex->nodePrep());
    EXPECT_EQ(tex->projection().outputAspect, 1.5);
}

TEST_F(ProjectionTest, MissingOrMistypedInputsAreLoggedAndSwitchTheProjectionOff) {
    Node* broken = scene.define("broken");
    broken->setBases(StringVector({String("texture3d")}));
    broken->createInput(String("projection"), AttrType::String);
    broken->createInput(String("space"), AttrType::Real);
    NodeProcs procs;
    procs.eval = &recordingEval;
    broken->setProcs(procs);
    Output* res = out(broken->createOutput(String("result"), AttrType::Real));
    {
        ProcessLogCapture log;
        EXPECT_TRUE(broken->nodeInit());
        // A Real "space" and a missing "xform" are both logged, yet Init succeeds.
        EXPECT_EQ(log.texts(), Lines({"Wrong type for 'broken.space': .", "Input 'xform' not found on node 'broken'."}));
    }
    ASSERT_TRUE(broken->findInputNamed(String("projection"))->assignValue(AttrValue(String("screen"))));
    EXPECT_TRUE(broken->nodePrep());
    // The projection stays off even for "screen", so Eval sees the fresh context's null UV
    // pointer.
    EXPECT_EQ(broken->projection().projectionMode, 0);
    EvalCtx ctx;
    double d = 0;
    EXPECT_TRUE(res->asReal(d, &ctx));
    EXPECT_EQ(g_seen.uvs, nullptr);
}

}  // namespace
