// Instance transforms: prototype transforms, scales, orientations (half and float, the float
// ones preferred), positions, invisible and inactive ids, velocities over the time from the
// positions' sample, and prototype indices outside the prototypes.

#include "SchemaTestSupport.h"

namespace zr::usd::test {
namespace {

using P3 = std::array<double, 3>;

// Maps the point local through each instance matrix with pointThrough and compares it with the
// expected point within 1e-3. A count mismatch stops the check before any point is compared, so a
// dropped or extra instance shows up as a size failure.
void expectPoints(const std::vector<Mat4>& got, P3 local, const std::vector<P3>& expected, const std::string& what) {
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        P3 p = pointThrough(got[i], local);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], expected[i][k], 1e-3) << what << " instance " << i << " axis " << k;
    }
}

// Wraps body in a PointInstancer whose prototypes relationship lists /Protos/A then /Protos/B, so
// protoIndices 0 selects A and 1 selects B.
std::string instancer(const std::string& name, const std::string& body) {
    return "def PointInstancer \"" + name + "\" {\n  rel prototypes = [</Protos/A>, </Protos/B>]\n" + body + "}\n";
}

// A carries a translation of 10 along z and B has no ops, so B instances show only the instancer's
// own position, orientation and scale, while A instances are shifted by (0, 0, 10) first.
const char* kPrototypes =
    "def Scope \"Protos\" {\n"
    "  def Xform \"A\" {\n    double3 xformOp:translate = (0, 0, 10)\n"
    "    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n  }\n"
    "  def Xform \"B\" {}\n}\n";

TEST(UsdPointInstancer, TransformsWithOrientationsScalesAndMasks) {
    // At 24 time codes per second, time code 5 is 5/24 s after the sample at 0, which is the
    // interval the Moving instancer's velocity and acceleration are applied over.
    auto stage = snippetStage(
        std::string("(\n  timeCodesPerSecond = 24\n)\n") + kPrototypes +
        instancer("Half", "  int[] protoIndices = [0, 1, 0, 1]\n"
                          "  point3f[] positions = [(1, 0, 0), (2, 0, 0), (3, 0, 0), (4, 0, 0)]\n"
                          "  quath[] orientations = [(1, 0, 0, 0), (0.70710677, 0, 0, 0.70710677), (1, 0, 0, 0), (1, 0, 0, 0)]\n"
                          "  float3[] scales = [(1, 1, 1), (2, 2, 2), (1, 1, 1), (1, 1, 1)]\n"
                          "  int64[] invisibleIds = [2]\n") +
        instancer("Float", "  int[] protoIndices = [1, 1]\n  point3f[] positions = [(0, 0, 0), (5, 0, 0)]\n"
                           "  quath[] orientations = [(1, 0, 0, 0), (1, 0, 0, 0)]\n"
                           "  quatf[] orientationsf = [(0.70710677, 0.70710677, 0, 0), (1, 0, 0, 0)]\n") +
        "def PointInstancer \"Ids\" ( inactiveIds = [11] ) {\n  rel prototypes = </Protos/B>\n"
        "  int[] protoIndices = [0, 0, 0]\n  int64[] ids = [10, 11, 12]\n  int64[] invisibleIds = [12]\n"
        "  point3f[] positions = [(1, 0, 0), (2, 0, 0), (3, 0, 0)]\n}\n" +
        instancer("Empty", "  int[] protoIndices = []\n  point3f[] positions = []\n") +
        instancer("Moving", "  int[] protoIndices = [1]\n"
                            "  point3f[] positions.timeSamples = { 0: [(0, 0, 0)], 10: [(100, 0, 0)] }\n"
                            "  vector3f[] velocities.timeSamples = { 0: [(24, 0, 0)], 10: [(0, 48, 0)] }\n"
                            "  vector3f[] accelerations = [(48, 0, 0)]\n"));
    // Reused for every call, and each check compares its full size, so instanceTransforms must
    // replace the contents rather than append.
    std::vector<Mat4> out;
    // Prototype A's own translation applies first; B's 90 degree turn about Z after its scale.
    EXPECT_TRUE(instanceTransforms(primOf(stage, "/Half"), Time::earliest(), out));
    // Half has four instances with no ids. The id 2 in invisibleIds removes the third (prototype A
    // at x = 3), leaving A at 1 shifted to z 10, and B at 2 and 4.
    expectPoints(out, {0, 0, 0}, {{1, 0, 10}, {2, 0, 0}, {4, 0, 0}}, "Half origin");
    // For B at position 2, the x axis is scaled to (2, 0, 0), turned 90 degrees about Z to (0, 2,
    // 0), then moved to (2, 2, 0). This fixes the order as scale, then orientation, then position.
    expectPoints(out, {1, 0, 0}, {{2, 0, 10}, {2, 2, 0}, {5, 0, 0}}, "Half x axis");
    // orientationsf wins over orientations: 90 degrees about X.
    EXPECT_TRUE(instanceTransforms(primOf(stage, "/Float"), Time::earliest(), out));
    // Through the first orientationsf quaternion (real part first), (0, 1, 0) turns to (0, 0, 1).
    // The half-precision orientations entry for that instance is the identity, so a result of (0,
    // 1, 0) would mean it was used instead.
    expectPoints(out, {0, 1, 0}, {{0, 0, 1}, {5, 1, 0}}, "Float");
    // Ids: 11 inactive, 12 invisible.
    EXPECT_TRUE(instanceTransforms(primOf(stage, "/Ids"), Time::earliest(), out));
    // Here the masks are matched against the ids array and not the instance indices. Of ids 10, 11
    // and 12, only 10 survives, at position (1, 0, 0).
    expectPoints(out, {0, 0, 0}, {{1, 0, 0}}, "Ids");
    EXPECT_TRUE(instanceTransforms(primOf(stage, "/Empty"), Time::earliest(), out));
    // Zero instances is a success with an empty result, unlike the failures in the next test.
    EXPECT_TRUE(out.empty());
    // Velocities: none at the earliest time (a finite answer), over 5/24 s at time 5 from the
    // sample at 0 (24 * 5/24 + 0.5 * 48 * (5/24)^2 along x), the sample itself at 10.
    Prim moving = primOf(stage, "/Moving");
    EXPECT_TRUE(instanceTransforms(moving, Time::earliest(), out));
    expectPoints(out, {0, 0, 0}, {{0, 0, 0}}, "Moving earliest");
    EXPECT_TRUE(instanceTransforms(moving, Time::at(5), out));
    const double s = 5.0 / 24.0;
    expectPoints(out, {0, 0, 0}, {{24 * s + 0.5 * 48 * s * s, 0, 0}}, "Moving at 5");
    EXPECT_TRUE(instanceTransforms(moving, Time::at(10), out));
    expectPoints(out, {0, 0, 0}, {{100, 0, 0}}, "Moving at 10");
}

// Each failing instancer must return false with an empty output. Only inconsistent arrays warn; a
// missing protoIndices or a prim that is no instancer fails without a word.
TEST(UsdPointInstancer, InconsistentArraysGiveADiagnosticAndNothing) {
    auto stage = snippetStage(
        std::string(kPrototypes) +
        instancer("Range", "  int[] protoIndices = [0, 2]\n  point3f[] positions = [(0, 0, 0), (1, 0, 0)]\n") +
        instancer("Negative", "  int[] protoIndices = [-1]\n  point3f[] positions = [(0, 0, 0)]\n") +
        instancer("Short", "  int[] protoIndices = [0, 1]\n  point3f[] positions = [(0, 0, 0)]\n") +
        instancer("Scales", "  int[] protoIndices = [0]\n  point3f[] positions = [(0, 0, 0)]\n"
                            "  float3[] scales = [(1, 1, 1), (2, 2, 2)]\n") +
        instancer("NoIndices", "  point3f[] positions = [(0, 0, 0)]\n") + "def Xform \"NotOne\" {}\n");
    struct Row {
        const char* path;
        const char* message;  // "" for no diagnostic
    } rows[] = {
        {"/Range", "protoIndices[1] = 2 is outside the 2 prototypes"},
        {"/Negative", "protoIndices[0] = -1 is outside the 2 prototypes"},
        {"/Short", "do not match the 2 protoIndices"},
        {"/Scales", "do not match the 1 protoIndices"},
        {"/NoIndices", ""},
        {"/NotOne", ""},
    };
    // Range puts index 2 against 2 prototypes (valid are 0 and 1). Short has 2 indices but 1
    // position, and Scales has 2 scales for 1 index.
    for (const Row& row : rows) {
        // Created inside the loop, so the warning count checked for each row covers only that
        // row's call.
        GlobalDiagnostics diagnostics;
        // Pre-sized to 3 so that the emptiness check proves a failing call clears what was there,
        // rather than leaving it untouched.
        std::vector<Mat4> out(3);
        EXPECT_FALSE(instanceTransforms(primOf(stage, row.path), Time::earliest(), out)) << row.path;
        EXPECT_TRUE(out.empty()) << row.path;
        if (*row.message) {
            ASSERT_EQ(diagnostics.sink.warnings.size(), 1u) << row.path;
            EXPECT_NE(diagnostics.sink.warnings[0].find(row.message), std::string::npos) << diagnostics.sink.warnings[0];
        } else {
            EXPECT_TRUE(diagnostics.sink.warnings.empty()) << row.path;
        }
    }
}

}  // namespace
}  // namespace zr::usd::test
