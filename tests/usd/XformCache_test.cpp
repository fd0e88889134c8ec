// Transforms from xformOp stacks: op kinds and precisions, pivots with inverted ops,
// resetXformStack, hierarchies through the cache, time samples. Expected points are worked
// out by hand, applying the last op of the order first.

#include "SchemaTestSupport.h"

namespace zr::usd::test {
namespace {

using P3 = std::array<double, 3>;

void expectNear(P3 got, P3 want, const std::string& what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << what << " component " << i;
}

TEST(UsdXformCache, OpStacksMovePointsAsWorkedOutByHand) {
    struct Row {
        const char* body;  // the ops of one Xform, xformOpOrder included
        P3 point;
        P3 expected;
        bool resets;
    } rows[] = {
        {"double3 xformOp:translate = (1, 2, 3)\n uniform token[] xformOpOrder = [\"xformOp:translate\"]",
         {0, 0, 0}, {1, 2, 3}, false},
        {"double3 xformOp:translate = (10, 0, 0)\n float xformOp:rotateZ = 90\n float3 xformOp:scale = (2, 1, 1)\n"
         " uniform token[] xformOpOrder = [\"xformOp:translate\", \"xformOp:rotateZ\", \"xformOp:scale\"]",
         {1, 0, 0}, {10, 2, 0}, false},
        {"double3 xformOp:translate = (10, 0, 0)\n float xformOp:rotateZ = 90\n float3 xformOp:scale = (2, 1, 1)\n"
         " uniform token[] xformOpOrder = [\"xformOp:translate\", \"xformOp:rotateZ\", \"xformOp:scale\"]",
         {0, 1, 0}, {9, 0, 0}, false},
        // A rotation about a pivot: the point on the pivot stays where it is.
        {"double3 xformOp:translate = (5, 0, 0)\n double3 xformOp:translate:pivot = (1, 0, 0)\n"
         " double xformOp:rotateZ = 90\n uniform token[] xformOpOrder = [\"xformOp:translate\", "
         "\"xformOp:translate:pivot\", \"xformOp:rotateZ\", \"!invert!xformOp:translate:pivot\"]",
         {1, 0, 0}, {6, 0, 0}, false},
        {"double3 xformOp:translate = (5, 0, 0)\n double3 xformOp:translate:pivot = (1, 0, 0)\n"
         " double xformOp:rotateZ = 90\n uniform token[] xformOpOrder = [\"xformOp:translate\", "
         "\"xformOp:translate:pivot\", \"xformOp:rotateZ\", \"!invert!xformOp:translate:pivot\"]",
         {2, 0, 0}, {6, 1, 0}, false},
        // rotateXYZ turns about X first, then Y, then Z; rotateZYX the other way round.
        {"float3 xformOp:rotateXYZ = (90, 0, 90)\n uniform token[] xformOpOrder = [\"xformOp:rotateXYZ\"]",
         {0, 1, 0}, {0, 0, 1}, false},
        {"float3 xformOp:rotateXYZ = (90, 0, 90)\n uniform token[] xformOpOrder = [\"xformOp:rotateXYZ\"]",
         {1, 0, 0}, {0, 1, 0}, false},
        {"float3 xformOp:rotateZYX = (90, 0, 90)\n uniform token[] xformOpOrder = [\"xformOp:rotateZYX\"]",
         {1, 0, 0}, {0, 0, 1}, false},
        {"double3 xformOp:rotateYXZ = (90, 90, 0)\n uniform token[] xformOpOrder = [\"xformOp:rotateYXZ\"]",
         {1, 0, 0}, {0, 1, 0}, false},
        {"half xformOp:rotateX = 90\n uniform token[] xformOpOrder = [\"xformOp:rotateX\"]", {0, 1, 0}, {0, 0, 1}, false},
        {"double xformOp:rotateY = 90\n uniform token[] xformOpOrder = [\"xformOp:rotateY\"]", {0, 0, 1}, {1, 0, 0}, false},
        // The quaternion's real part comes first in layer text: 90 degrees about Z.
        {"quatf xformOp:orient = (0.70710677, 0, 0, 0.70710677)\n uniform token[] xformOpOrder = [\"xformOp:orient\"]",
         {1, 0, 0}, {0, 1, 0}, false},
        {"quath xformOp:orient = (0, 1, 0, 0)\n uniform token[] xformOpOrder = [\"xformOp:orient\"]",  // half a turn about X
         {0, 1, 1}, {0, -1, -1}, false},
        {"quatd xformOp:orient = (2, 0, 0, 0)\n uniform token[] xformOpOrder = [\"xformOp:orient\"]",  // normalised
         {1, 2, 3}, {1, 2, 3}, false},
        {"matrix4d xformOp:transform = ((2, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (4, 5, 6, 1))\n"
         " uniform token[] xformOpOrder = [\"xformOp:transform\"]",
         {1, 1, 1}, {6, 6, 7}, false},
        {"matrix4d xformOp:transform = ((2, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (4, 5, 6, 1))\n"
         " uniform token[] xformOpOrder = [\"!invert!xformOp:transform\"]",
         {6, 6, 7}, {1, 1, 1}, false},
        {"half3 xformOp:scale = (2, 2, 2)\n float3 xformOp:translate = (1, 2, 3)\n"
         " uniform token[] xformOpOrder = [\"!invert!xformOp:translate\", \"xformOp:scale\"]",
         {1, 1, 1}, {1, 0, -1}, false},
        // Ops before the (last) reset play no part.
        {"double3 xformOp:translate = (5, 0, 0)\n double3 xformOp:translate:b = (1, 0, 0)\n"
         " uniform token[] xformOpOrder = [\"xformOp:translate\", \"!resetXformStack!\", \"xformOp:translate:b\"]",
         {0, 0, 0}, {1, 0, 0}, true},
        {"uniform token[] xformOpOrder = [\"!resetXformStack!\"]", {1, 2, 3}, {1, 2, 3}, true},
        // Ops not in the order play no part; no order, no transform.
        {"double3 xformOp:translate = (5, 0, 0)", {0, 0, 0}, {0, 0, 0}, false},
        {"double3 xformOp:translate = (5, 0, 0)\n uniform token[] xformOpOrder = []", {0, 0, 0}, {0, 0, 0}, false},
        {"double3 xformOp:translate = (5, 0, 0)\n uniform token[] xformOpOrder = None", {0, 0, 0}, {0, 0, 0}, false},
        {"double3 xformOp:translate = (5, 0, 0)\n rel xformOpOrder", {0, 0, 0}, {0, 0, 0}, false},
        {"double3 xformOp:translate = (5, 0, 0)\n uniform token[] xformOpOrder.timeSamples = { 0: [\"xformOp:translate\"] }",
         {0, 0, 0}, {5, 0, 0}, false},
    };
    for (const Row& row : rows) {
        auto stage = snippetStage(std::string("def Xform \"X\" {\n ") + row.body + "\n}\n");
        bool resets = !row.resets;
        Mat4 m = localTransformation(primOf(stage, "/X"), Time::earliest(), &resets);
        expectNear(pointThrough(m, row.point), row.expected, row.body);
        EXPECT_EQ(resets, row.resets) << row.body;
    }
}

TEST(UsdXformCache, HierarchiesResetsAndTimes) {
    auto stage = snippetStage(
        "def Xform \"A\" {\n double3 xformOp:translate = (10, 0, 0)\n float xformOp:rotateZ = 90\n"
        " uniform token[] xformOpOrder = [\"xformOp:translate\", \"xformOp:rotateZ\"]\n"
        " def Scope \"S\" {\n  double3 xformOp:translate = (100, 0, 0)\n"
        "  uniform token[] xformOpOrder = [\"xformOp:translate\"]\n"
        "  def Xform \"B\" {\n   double3 xformOp:translate = (1, 0, 0)\n"
        "   uniform token[] xformOpOrder = [\"xformOp:translate\"]\n  }\n }\n"
        " def Xform \"R\" {\n  double3 xformOp:translate = (1, 0, 0)\n"
        "  uniform token[] xformOpOrder = [\"!resetXformStack!\", \"xformOp:translate\"]\n"
        "  def Xform \"C\" {\n   double3 xformOp:translate = (0, 1, 0)\n"
        "   uniform token[] xformOpOrder = [\"xformOp:translate\"]\n  }\n }\n"
        " def Xform \"T\" {\n  double3 xformOp:translate.timeSamples = { 0: (0, 0, 0), 10: (10, 0, 0) }\n"
        "  uniform token[] xformOpOrder = [\"xformOp:translate\"]\n }\n"
        " def Xform \"Missing\" {\n  uniform token[] xformOpOrder = [\"xformOp:translate\"]\n }\n}\n");
    XformCache cache;
    // A Scope is not xformable: its ops play no part.
    Prim b = primOf(stage, "/A/S/B");
    expectNear(pointThrough(cache.localToWorld(b), {0, 0, 0}), {10, 1, 0}, "B");
    expectNear(pointThrough(cache.parentToWorld(b), {0, 0, 0}), {10, 0, 0}, "B parent");
    expectNear(pointThrough(cache.localToWorld(b), {0, 0, 0}), {10, 1, 0}, "B kept");
    // A reset drops the parent's transform for the prim and its children.
    Prim r = primOf(stage, "/A/R");
    bool resets = false;
    expectNear(pointThrough(cache.local(r, &resets), {0, 0, 0}), {1, 0, 0}, "R local");
    EXPECT_TRUE(resets);
    expectNear(pointThrough(cache.localToWorld(r), {0, 0, 0}), {1, 0, 0}, "R world");
    expectNear(pointThrough(cache.parentToWorld(r), {0, 0, 0}), {10, 0, 0}, "R parent");
    expectNear(pointThrough(cache.localToWorld(primOf(stage, "/A/R/C")), {0, 0, 0}), {1, 1, 0}, "C");
    // Time samples: the earliest time takes the first; a time code blends.
    Prim t = primOf(stage, "/A/T");
    expectNear(pointThrough(cache.local(t), {0, 0, 0}), {0, 0, 0}, "T earliest");
    XformCache at5(Time::at(5));
    expectNear(pointThrough(at5.local(t), {0, 0, 0}), {5, 0, 0}, "T at 5");
    cache.setTime(Time::at(20));
    expectNear(pointThrough(cache.localToWorld(t), {0, 0, 0}), {10, 10, 0}, "T world at 20");
    // An op that is not there is left out, with a diagnostic.
    GlobalDiagnostics diagnostics;
    expectNear(pointThrough(cache.local(primOf(stage, "/A/Missing")), {1, 2, 3}), {1, 2, 3}, "Missing");
    ASSERT_EQ(diagnostics.sink.warnings.size(), 1u);
    EXPECT_NE(diagnostics.sink.warnings[0].find("xformOp:translate"), std::string::npos);
    // Invalid prims and the pseudo-root answer the identity.
    expectNear(pointThrough(cache.localToWorld(Prim()), {1, 2, 3}), {1, 2, 3}, "invalid");
    expectNear(pointThrough(cache.localToWorld(stage->pseudoRoot()), {1, 2, 3}), {1, 2, 3}, "root");
}

}  // namespace
}  // namespace zr::usd::test
