/*
 * Tests a path, an ordered node list from root to leaf, and what it derives from its nodes. This
 * covers its text joined with "|", the hash of that text, parents counted up from the leaf, and a
 * dirty state. It also covers a transform that combines each xform's motion steps at a time with
 * an optional per-instance matrix from an instancer buffer. Visibility, material and subdivision
 * come from what xforms along the path say, and the free function pickSteps chooses the steps
 * around a time. The helper functions build expected matrices, and SceneTree fakes count plain,
 * evaluating and creating reads so the tests can check how inputs are used.
 */
#include "kesto_sdk/nodes/Path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "tests/core/platform/LogCapture.h"
#include "tests/core/values/MathChecks.h"
#include "tests/kesto_sdk/nodes/PathTest.h"

namespace zr::kesto_sdk::test {
namespace {

using impl::Path;
using math::Mat4;
using zr::test::nearMatrix;

// The offset goes in row 3, so points are rows multiplied from the left;
// LeafMostMatrixAppliesFirst relies on this.
Mat4 translation(double x, double y, double z) {
    Mat4 m = Mat4::identity();
    m[3][0] = x, m[3][1] = y, m[3][2] = z;
    return m;
}

Mat4 scaling(double s) {
    Mat4 m = Mat4::identity();
    m[0][0] = m[1][1] = m[2][2] = s;
    return m;
}

// A quaternion turn about z, with x, y, z first and w last. It uses half the angle: 90 degrees
// gives h = pi/4, so z = w ≈ 0.7071.
math::Quat zTurn(double degrees) {
    const double h = degrees * std::numbers::pi / 360.0;
    return {0, 0, std::sin(h), std::cos(h)};
}

// Expected values below rely on steps blending translation, angle and scale separately: halfway
// from the identity to placement({2,4,6}, 90, 3) is placement({1,2,3}, 45, 2).
Mat4 placement(math::Vec3 t, double zDegrees, double scale) {
    return math::toMatrix(math::Xform{t, zTurn(zDegrees), {scale, scale, scale}});
}

// The nodes are taken root first, in the given order.
Path* pathThrough(std::vector<INode*> nodes) { return new Path(nodes); }

class PathTests : public PathTest {};

// ---- Structure --------------------------------------------------------------------------------

TEST_F(PathTests, EmptyPathAnswersNeutralValues) {
    Created<Path> p(new Path);
    EXPECT_EQ(p->count(), 0u);
    EXPECT_EQ(p->root(), nullptr);
    EXPECT_EQ(p->leaf(), nullptr);
    EXPECT_EQ(p->parent(0), nullptr);
    EXPECT_TRUE(p->path().isEmpty());
    // With no nodes, the transform is the identity for any time and instance.
    EXPECT_TRUE(nearMatrix(p->transform(0.5, 3), Mat4::identity()));
    EXPECT_TRUE(p->visible());
    EXPECT_EQ(p->material(), nullptr);
    EXPECT_FALSE(p->dirty());
}

TEST_F(PathTests, TextHashAndEnds) {
    SceneTree tree;
    TreeNode* root = tree.xform("root");
    TreeNode* arm = tree.xform("arm");
    TreeNode* geo = tree.leaf("geo");
    Created<Path> p(pathThrough({root, arm}));
    // append adds geo as the new leaf, and the path then holds a reference to it.
    p->append(geo);
    EXPECT_STREQ(p->path().buf(), "root|arm|geo");
    // The hash is the hash of the path's text, so equal texts hash alike.
    EXPECT_EQ(p->hash(), String("root|arm|geo").hash());
    EXPECT_EQ(p->count(), 3u);
    EXPECT_EQ(p->root(), root);
    EXPECT_EQ(p->leaf(), geo);
    EXPECT_EQ(geo->refs(), 2) << "the tree's and the path's";
}

TEST_F(PathTests, ParentCountsUpFromTheLeaf) {
    SceneTree tree;
    TreeNode* root = tree.xform("root");
    TreeNode* arm = tree.xform("arm");
    TreeNode* geo = tree.leaf("geo");
    Created<Path> two(pathThrough({root, geo}));
    Created<Path> three(pathThrough({root, arm, geo}));
    struct Row {
        Path* path;
        uint64_t level;
        INode* parent;
    };
    // Level 0 is the leaf's parent: for root|arm|geo, 0 gives arm, 1 gives root, and 2 runs past
    // the root to null. The rows near UINT64_MAX check that huge levels also give null.
    const Row rows[] = {
        {two.get(), 0, root},
        {two.get(), 1, nullptr},
        {two.get(), UINT64_MAX, nullptr},
        {three.get(), 0, arm},
        {three.get(), 1, root},
        {three.get(), 2, nullptr},
        {three.get(), UINT64_MAX - 1, nullptr},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.path->parent(r.level), r.parent) << r.path->path().buf() << " " << r.level;
}

TEST_F(PathTests, ContainsThisVeryNode) {
    SceneTree tree;
    TreeNode* root = tree.xform("root");
    TreeNode* geo = tree.leaf("geo");
    TreeNode* twin = tree.leaf("geo");  // same name, another node
    Created<Path> p(pathThrough({root, geo}));
    // contains goes by node identity, so twin, which shares geo's name, is not found.
    EXPECT_FALSE(p->contains(nullptr));
    EXPECT_TRUE(p->contains(root));
    EXPECT_TRUE(p->contains(geo));
    EXPECT_FALSE(p->contains(twin));
}

TEST_F(PathTests, DirtyAsksEveryNodeButTheRoot) {
    SceneTree tree;
    TreeNode* root = tree.xform("root");
    TreeNode* arm = tree.xform("arm");
    TreeNode* geo = tree.leaf("geo");
    Created<Path> p(pathThrough({root, arm, geo}));
    root->isDirty = true;
    // The root's own dirty flag is not asked, so the path stays clean until geo or arm is dirty.
    EXPECT_FALSE(p->dirty());
    geo->isDirty = true;
    EXPECT_TRUE(p->dirty());
    geo->isDirty = false;
    arm->isDirty = true;
    EXPECT_TRUE(p->dirty());
}

TEST_F(PathTests, NodesListsThePathInOrder) {
    SceneTree tree;
    TreeNode* root = tree.xform("root");
    TreeNode* geo = tree.leaf("geo");
    Created<Path> p(pathThrough({root, geo}));
    Created<interfaces::INodeIterator> nodes(p->nodes());
    ASSERT_EQ(nodes->count(), 2u);
    EXPECT_EQ(nodes->first(), root);
    EXPECT_EQ(nodes->next(), geo);
    EXPECT_EQ(nodes->next(), nullptr);
}

TEST_F(PathTests, CloneSharesTheNodesAndCounts) {
    SceneTree tree;
    TreeNode* root = tree.xform("root");
    TreeNode* geo = tree.leaf("geo");
    const int64_t before = impl_pathInstanceCount();
    Created<Path> p(pathThrough({root}));
    // The clone is a separate path: appending to q leaves p's text unchanged.
    Created<Path> q(p->clone());
    EXPECT_EQ(impl_pathInstanceCount(), before + 2);
    q->append(geo);
    EXPECT_STREQ(p->path().buf(), "root");
    EXPECT_STREQ(q->path().buf(), "root|geo");
    // Three references on root: the tree's, p's and q's.
    EXPECT_EQ(root->refs(), 3);
    EXPECT_EQ(q->refCount(), 1);
}

// ---- Transforms -------------------------------------------------------------------------------

TEST_F(PathTests, TwoMotionStepsOfOneXform) {
    SceneTree tree;
    TreeNode* x = tree.xform("x");
    const Mat4 start = Mat4::identity();
    const Mat4 end = placement({2, 4, 6}, 90, 3);
    tree.step(x, 0.0, start);
    tree.step(x, 1.0, end);
    Created<Path> p(pathThrough({x}));
    struct Row {
        double time;
        Mat4 expected;
    };
    // At 0.25, a quarter of the way: translation (0.5, 1, 1.5), angle 22.5, and scale 1 + 0.25 × 2
    // = 1.5. Times outside the steps, and a NaN time, hold the nearest end or the first step.
    const Row rows[] = {
        {0.0, start},
        {1.0, end},
        {0.5, placement({1, 2, 3}, 45, 2)},
        {0.25, placement({0.5, 1, 1.5}, 22.5, 1.5)},
        {-1.0, start},  // before the shutter opens: held at the first step
        {7.0, end},     // after it closes: held at the last
        {std::numeric_limits<double>::quiet_NaN(), start},
    };
    for (const Row& r : rows)
        EXPECT_TRUE(nearMatrix(p->transform(r.time, impl::kNoInstance), r.expected)) << r.time;
}

TEST_F(PathTests, LeafMostMatrixAppliesFirst) {
    SceneTree tree;
    TreeNode* root = tree.xform("root");
    TreeNode* arm = tree.xform("arm");
    TreeNode* geo = tree.leaf("geo");
    tree.step(root, 0.0, translation(1, 0, 0));
    tree.step(arm, 0.0, scaling(2));
    Created<Path> p(pathThrough({root, arm, geo}));
    const Mat4 m = p->transform(0.0, impl::kNoInstance);
    // Trace: the point (1, 0, 0) is scaled by arm to (2, 0, 0), then moved by root to x = 3.
    EXPECT_TRUE(nearMatrix(m, scaling(2) * translation(1, 0, 0)));
    EXPECT_DOUBLE_EQ(math::transformPoint(m, math::Pos3{1, 0, 0}).x, 3.0);
}

TEST_F(PathTests, StepsReadWithEvaluationAndFallBack) {
    SceneTree tree;
    TreeNode* x = tree.xform("x");
    TreeInput* only = tree.step(x, 5.0, translation(1, 2, 3));
    Created<Path> p(pathThrough({x}));
    // The only step sits at time 5, and time 0 is held at it.
    EXPECT_TRUE(nearMatrix(p->transform(0.0, impl::kNoInstance), translation(1, 2, 3)));
    // Step matrices are read through evaluation, never with plain reads.
    EXPECT_GT(only->member("xform")->evaluatingReads, 0);
    EXPECT_EQ(only->member("xform")->plainReads, 0);

    // Unreadable members: time 0, matrix the identity.
    TreeNode* y = tree.xform("y");
    TreeInput* a = tree.step(y, 0.0, translation(9, 9, 9));
    TreeInput* b = tree.step(y, 1.0, translation(2, 0, 0));
    // The failed time reads give 0 for both steps, and a's failed matrix reads as the identity
    // instead of translation(9, 9, 9).
    a->member("time")->failReads = true;
    a->member("xform")->failReads = true;
    b->member("time")->failReads = true;
    Created<Path> q(pathThrough({y}));
    EXPECT_TRUE(nearMatrix(q->transform(0.0, impl::kNoInstance), Mat4::identity()))
        << "step a: time 0, identity";
    // Reading steps never creates an input on any node involved.
    EXPECT_EQ(y->creatingLookups + a->creatingLookups + b->creatingLookups, 0);
}

TEST_F(PathTests, XformsWithoutStepsContributeNothing) {
    SceneTree tree;
    TreeNode* root = tree.xform("root");
    // An xform without steps adds the identity, so only root's translation is left.
    TreeNode* bare = tree.bareXform("bare");  // no "steps" at all
    TreeNode* empty = tree.xform("empty");    // "steps" without elements
    TreeNode* geo = tree.leaf("geo");
    tree.step(root, 0.0, translation(1, 0, 0));
    Created<Path> p(pathThrough({root, bare, empty, geo}));
    EXPECT_TRUE(nearMatrix(p->transform(0.0, impl::kNoInstance), translation(1, 0, 0)));
    // Looking for the missing steps input on bare does not create it.
    EXPECT_EQ(bare->creatingLookups, 0);
}

// An edit shows in the next transform even when the host has cleared every dirty flag.
TEST_F(PathTests, TransformFollowsEditsWithoutDirtyFlags) {
    SceneTree tree;
    TreeNode* root = tree.xform("root");
    TreeNode* x = tree.xform("x");
    TreeInput* rootStep = tree.step(root, 0.0, translation(1, 0, 0));
    TreeInput* s = tree.step(x, 0.0, translation(0, 1, 0));
    Created<Path> p(pathThrough({root, x}));
    EXPECT_TRUE(nearMatrix(p->transform(0.0, impl::kNoInstance), translation(1, 1, 0)));
    // The step matrices are edited in place, and no dirty flag is set.
    s->member("xform")->matrix = translation(0, 5, 0);
    rootStep->member("xform")->matrix = translation(3, 0, 0);
    EXPECT_FALSE(p->dirty());
    // The new matrices combine as translation(0, 5, 0) then translation(3, 0, 0), giving (3, 5,
    // 0), so the transform is not held back by clean flags.
    EXPECT_TRUE(nearMatrix(p->transform(0.0, impl::kNoInstance), translation(3, 5, 0)));
}

// pickSteps gets a count, a time x and a function from index to time, and returns lo, hi and the
// fraction of the way from lo to hi, or nothing when there are no steps.
TEST(PickSteps, ChoosesTheEnclosingStepsOrTheNearestEnd) {
    struct Row {
        std::vector<double> times;
        double x;
        bool found;
        uint64_t lo, hi;
        double fraction;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A time equal to a step gives that step twice. Beyond the ends, the earliest or latest time
    // is held, and the last index wins ties. A NaN step time is skipped, and a NaN x gives step 0.
    // For the unordered {2, 0, 1} at 0.5, neighbours 1 (time 0) and 0 (time 2) give (0.5 − 0) / (2
    // − 0) = 0.25.
    const Row rows[] = {
        {{}, 0.5, false, 0, 0, 0},
        {{3.0}, -10.0, true, 0, 0, 0},
        {{0, 1}, 0.25, true, 0, 1, 0.25},
        {{0, 1, 2}, 1.5, true, 1, 2, 0.5},
        {{0, 1, 2}, 1.0, true, 1, 1, 0},
        {{0, 1, 2}, -1.0, true, 0, 0, 0},
        {{0, 1, 2}, 3.0, true, 2, 2, 0},
        {{0, 1, 1}, 2.0, true, 2, 2, 0},  // the last of equal latest times
        {{2, 0, 1}, 0.5, true, 1, 0, 0.25},
        {{2, 0, 1}, -1.0, true, 1, 1, 0},
        {{2, 0, 1}, 5.0, true, 0, 0, 0},
        {{0, nan, 1}, 2.0, true, 2, 2, 0},
        {{0, 1}, nan, true, 0, 0, 0},
    };
    for (const Row& r : rows) {
        const auto pick = impl::pickSteps(r.times.size(), r.x, [&](uint64_t i) { return r.times[i]; });
        ASSERT_EQ(pick.has_value(), r.found) << "x = " << r.x;
        // When no step is found, there are no lo, hi or fraction values to check.
        if (!pick) continue;
        EXPECT_EQ(pick->lo, r.lo) << "x = " << r.x;
        EXPECT_EQ(pick->hi, r.hi) << "x = " << r.x;
        EXPECT_DOUBLE_EQ(pick->fraction, r.fraction) << "x = " << r.x;
    }
}

// ---- Instancers -------------------------------------------------------------------------------

TEST_F(PathTests, InstanceMatricesByBufferType) {
    std::vector<math::Mat4f> mat4f = {math::Mat4f::identity(), math::Mat4f::identity()};
    mat4f[1].m[3][0] = 5.0f;
    std::vector<math::Mat4d> mat4d = {math::Mat4d::identity(), math::Mat4d::identity()};
    mat4d[1].m[3][1] = 6.0;
    // Each float matrix has 16 entries, so 33 floats hold two whole matrices and one spare.
    std::vector<float> floats(33, 0.0f);  // two matrices and a spare float
    for (int m = 0; m < 2; ++m)
        for (int d = 0; d < 4; ++d) floats[16 * m + 5 * d] = 1.0f;
    // Index 16 + 12 is row 3, column 0 of the second matrix, its x offset.
    floats[16 + 12] = 7.0f;
    // Vec3f points are not a matrix type; that row expects the identity and one warning.
    std::vector<math::Vec3f> points(10, math::Vec3f{1, 2, 3});

    struct Row {
        const char* what;
        BufRef buffer;
        uint64_t instance;
        Mat4 expected;
        bool warns;
    };
    // Instance 2 lies past the end of every buffer; for floats it would need entries 32 to 47 of
    // 33. Those rows, kNoInstance and null data all give the identity without any warning.
    const Row rows[] = {
        {"Mat4f", {mat4f.data(), DataType::Mat4f, 2}, 1, translation(5, 0, 0), false},
        {"Mat4d", {mat4d.data(), DataType::Mat4d, 2}, 1, translation(0, 6, 0), false},
        {"Float", {floats.data(), DataType::Float, 33}, 1, translation(7, 0, 0), false},
        {"Mat4f beyond", {mat4f.data(), DataType::Mat4f, 2}, 2, Mat4::identity(), false},
        {"Float beyond", {floats.data(), DataType::Float, 33}, 2, Mat4::identity(), false},
        {"no instance", {mat4f.data(), DataType::Mat4f, 2}, impl::kNoInstance, Mat4::identity(), false},
        {"null data", {nullptr, DataType::Mat4f, 2}, 0, Mat4::identity(), false},
        {"Vec3f", {points.data(), DataType::Vec3f, 10}, 0, Mat4::identity(), true},
    };
    for (const Row& r : rows) {
        SceneTree tree;
        TreeNode* inst = tree.instancer("inst");
        tree.instanceStep(inst, 0.0, Mat4::identity(), r.buffer);
        Created<Path> p(pathThrough({inst}));
        // The capture starts after the tree is built, so it counts only warnings raised by
        // transform.
        zr::test::ProcessLogCapture log;
        EXPECT_TRUE(nearMatrix(p->transform(0.0, r.instance), r.expected)) << r.what;
        EXPECT_EQ(log.texts().size(), r.warns ? 1u : 0u) << r.what;
    }
}

TEST_F(PathTests, InstanceAppliesBeforeItsInstancer) {
    std::vector<math::Mat4f> instances(3, math::Mat4f::identity());
    instances[2].m[0][0] = instances[2].m[1][1] = instances[2].m[2][2] = 2.0f;
    SceneTree tree;
    TreeNode* root = tree.xform("root");
    TreeNode* inst = tree.instancer("inst");
    TreeNode* geo = tree.leaf("geo");
    tree.step(root, 0.0, translation(0, 0, 1));
    tree.instanceStep(inst, 0.0, translation(10, 0, 0), {instances.data(), DataType::Mat4f, 3});
    Created<Path> p(pathThrough({root, inst, geo}));
    const Mat4 m = p->transform(0.0, 2);
    // Trace: (1, 0, 0) is scaled by the instance to (2, 0, 0), moved by the instancer to (12, 0,
    // 0), then moved by root to (12, 0, 1).
    EXPECT_TRUE(nearMatrix(m, scaling(2) * translation(10, 0, 0) * translation(0, 0, 1)));
    const math::Pos3 moved = math::transformPoint(m, math::Pos3{1, 0, 0});
    EXPECT_DOUBLE_EQ(moved.x, 12.0);
    EXPECT_DOUBLE_EQ(moved.z, 1.0);
    // Without an instance the instancer still places its children.
    EXPECT_TRUE(nearMatrix(p->transform(0.0, impl::kNoInstance), translation(10, 0, 1)));
}

TEST_F(PathTests, InstanceMatricesMoveWithTheSteps) {
    std::vector<math::Mat4f> at0(1, math::Mat4f::identity());
    std::vector<math::Mat4f> at1(1, math::Mat4f::identity());
    at1[0].m[3][0] = 4.0f;
    SceneTree tree;
    TreeNode* inst = tree.instancer("inst");
    tree.instanceStep(inst, 0.0, Mat4::identity(), {at0.data(), DataType::Mat4f, 1});
    tree.instanceStep(inst, 1.0, Mat4::identity(), {at1.data(), DataType::Mat4f, 1});
    Created<Path> p(pathThrough({inst}));
    // The instance matrices blend with the steps: at 0.25, x is 0.25 × 4 = 1; at 2.0, the last
    // step is held at 4.
    EXPECT_TRUE(nearMatrix(p->transform(0.25, 0), translation(1, 0, 0)));
    EXPECT_TRUE(nearMatrix(p->transform(2.0, 0), translation(4, 0, 0)));
}

// ---- Visibility, material, subdivision ---------------------------------------------------------

TEST_F(PathTests, VisibilityFromTheLeafMostXformThatSays) {
    struct Row {
        std::vector<const char*> says;  // root first; nullptr: an xform without the input
        bool visible;
    };
    // Only "hidden" or "visible", in any case, decide. The leaf-most xform that says one of them
    // wins, while empty, "inherit" and unknown words are passed over.
    const Row rows[] = {
        {{"", "", ""}, true},
        {{"", "HiDdEn", ""}, false},
        {{"hidden", "inherit", "something"}, false},
        {{"", "hidden", "Visible"}, true},
        {{"visible", "", "hidden"}, false},
        {{"hidden", nullptr, nullptr}, false},
        {{"hidden", "visible", nullptr}, true},
        {{"bogus", "", ""}, true},
    };
    for (const Row& r : rows) {
        SceneTree tree;
        std::vector<INode*> nodes;
        for (const char* say : r.says) {
            // A null entry gives an xform with no visibility input at all.
            TreeNode* x = say ? tree.xform("x") : tree.bareXform("bare");
            if (say) SceneTree::say(x, say);
            nodes.push_back(x);
        }
        // The leaf goes last, so it never takes part in the visibility decision.
        nodes.push_back(tree.leaf("geo"));
        Created<Path> p(pathThrough(nodes));
        EXPECT_EQ(p->visible(), r.visible) << ::testing::PrintToString(r.says);
    }
}

TEST_F(PathTests, VisibilityReadsWithEvaluationAndSkipsFailedReads) {
    SceneTree tree;
    TreeNode* root = tree.xform("root");
    TreeNode* x = tree.xform("x");
    SceneTree::say(root, "hidden");
    SceneTree::say(x, "visible");
    x->member("visibility")->failReads = true;
    Created<Path> p(pathThrough({root, x, tree.leaf("geo")}));
    // x's failed read is skipped, so root's "hidden" decides.
    EXPECT_FALSE(p->visible());
    EXPECT_GT(root->member("visibility")->evaluatingReads, 0);
    EXPECT_EQ(root->member("visibility")->plainReads, 0);
}

TEST_F(PathTests, DeepestMaterialWinsAndStrangersAreIgnored) {
    SceneTree tree;
    TreeNode* root = tree.xform("root");
    TreeNode* mid = tree.xform("mid");
    TreeNode* low = tree.xform("low");
    TreeNode* geo = tree.leaf("geo");
    TreeNode* red = tree.leaf("red", "material", StringVector());
    // blue's type is "pbr" with "material" in its list, and it is accepted; lamp, a light with an
    // empty list, is ignored and logged.
    TreeNode* blue = tree.leaf("blue", "pbr", StringVector({"material"}));
    TreeNode* lamp = tree.leaf("lamp", "light", StringVector());
    TreeNode* fine = tree.leaf("fine", "subdivision", StringVector());
    SceneTree::assign(root, "material", red);
    SceneTree::assign(mid, "material", blue);
    SceneTree::assign(low, "material", lamp);
    SceneTree::assign(root, "subdivision", fine);
    Created<Path> p(pathThrough({root, mid, low, geo}));

    zr::test::ProcessLogCapture log;
    // low is deepest but its lamp is rejected, so mid's blue wins over root's red.
    EXPECT_EQ(p->material(), blue);
    ASSERT_EQ(log.texts().size(), 1u);
    EXPECT_NE(log.texts()[0].find(
                  "Ignoring 'light' node 'lamp' assigned to 'material' input on 'xform' node 'low'."),
              std::string::npos)
        << log.texts()[0];
    log.clear();
    EXPECT_EQ(p->subdivision(), fine);
    EXPECT_TRUE(log.texts().empty());
    // Across both calls, root's material input is read exactly once, and plainly, not through
    // evaluation.
    EXPECT_EQ(root->member("material")->plainReads, 1);
    EXPECT_EQ(root->member("material")->evaluatingReads, 0);
}

TEST_F(PathTests, AssignmentsStopAtTheFirstNodeThatIsNoXform) {
    SceneTree tree;
    TreeNode* root = tree.xform("root");
    TreeNode* bare = tree.bareXform("bare");
    TreeNode* geo = tree.leaf("geo");
    TreeNode* x = tree.xform("x");  // below a leaf: not reached
    TreeNode* red = tree.leaf("red", "material", StringVector());
    SceneTree::assign(x, "material", red);
    // The path runs on past geo to x, but the search stops at geo, so red on x is never seen.
    Created<Path> p(pathThrough({root, bare, geo, x}));

    zr::test::ProcessLogCapture log;
    // bare has no material input, so it logs "Missing", and the search gives nothing.
    EXPECT_EQ(p->material(), nullptr);
    ASSERT_EQ(log.texts().size(), 1u);
    EXPECT_NE(log.texts()[0].find("Missing 'material' input on 'xform' node 'bare'."), std::string::npos)
        << log.texts()[0];
    // Looking for the missing input on bare does not create it.
    EXPECT_EQ(bare->creatingLookups, 0);
}

}  // namespace
}  // namespace zr::kesto_sdk::test
