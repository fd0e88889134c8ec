// Point clouds of meshes and of the visible meshes below an xform, in world space, and the
// cloud each node keeps for the arguments and the state it was made for.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/values/MathMat.h"
#include "tests/core/platform/LogCapture.h"
#include "tests/kesto_sdk/nodes/MeshScene.h"

namespace zr::kesto_sdk::test {
namespace {

using Points = std::vector<math::Pos3f>;

Points pointsOf(const BufRef& cloud) {
    EXPECT_EQ(cloud.type, DataType::Pos3f);
    EXPECT_EQ(cloud.stride, 12u);
    EXPECT_EQ(cloud.offset, 0u);
    EXPECT_FALSE(cloud.takeOwnership);
    const auto* p = static_cast<const math::Pos3f*>(cloud.ptr);
    return Points(p, p + cloud.count);
}

/// The generated point i of the fixture's meshes, moved by `offset`.
math::Pos3f point(uint64_t i, math::Pos3f offset = {0, 0, 0}) {
    return {float(i * 10) + offset.x, float(i * 10 + 1) + offset.y, float(i * 10 + 2) + offset.z};
}

int progressBegins(const zr::test::LogCapture& log) {
    int n = 0;
    for (const auto& [type, text] : log.messages())
        if (type == LogType::Progress && text == "0|Generate point cloud") ++n;
    return n;
}

class PointCloudTest : public MeshScene {
protected:
    /// An xform named `name` placing its children at `at`, below `parent` when given.
    Node xform(const char* name, math::Pos3f at, const Node& parent = Node()) {
        Node x = create("xform", name);
        math::Mat4 m = math::Mat4::identity();
        m[3][0] = at.x, m[3][1] = at.y, m[3][2] = at.z;
        EXPECT_TRUE(firstStep(x)["xform"].setMat4(m));
        if (parent) {
            EXPECT_TRUE(parent["children"].appendElement().setNode(x));
        }
        return x;
    }
    static void place(const Node& parent, const Node& child) {
        ASSERT_TRUE(parent["children"].appendElement().setNode(child));
    }
};

TEST_F(PointCloudTest, SamplesEveryStrideFromPointZero) {
    Node mesh = quadMesh("m", 100);
    zr::test::ProcessLogCapture log;
    const BufRef half = mesh.pointCloud(0.5, -1);
    Points expected;
    for (uint64_t i = 0; i < 100; i += 2) expected.push_back(point(i));
    EXPECT_EQ(pointsOf(half), expected);
    EXPECT_EQ(mesh.pointCloudCount(), 50u);
    EXPECT_EQ(progressBegins(log), 1);

    // The same arguments and the same mesh: the kept cloud, not sampled again.
    const BufRef again = mesh.pointCloud(0.5, -1);
    EXPECT_EQ(again.ptr, half.ptr);
    EXPECT_EQ(again.count, 50u);
    EXPECT_EQ(progressBegins(log), 1);

    expected.clear();
    for (uint64_t i = 0; i < 100; i += 10) expected.push_back(point(i));
    EXPECT_EQ(pointsOf(mesh.pointCloud(1.0, 10)), expected);
    EXPECT_EQ(mesh.pointCloudCount(), 10u);
}

TEST_F(PointCloudTest, EdgesOfDensityAndLimit) {
    Node mesh = quadMesh("m", 100);
    ASSERT_EQ(mesh.pointCloud(1.0, 7).count, 7u);

    // Too low a density answers nothing and keeps the cloud.
    const BufRef none = mesh.pointCloud(0.0000005, -1);
    EXPECT_EQ(none.ptr, nullptr);
    EXPECT_EQ(none.type, DataType::Null);
    EXPECT_EQ(none.count, 0u);
    EXPECT_EQ(mesh.pointCloudCount(), 7u);
    EXPECT_EQ(mesh.pointCloud(-1.0, -1).count, 0u);
    EXPECT_EQ(mesh.pointCloudCount(), 7u);

    // A limit of 0 makes (and keeps) an empty cloud.
    const BufRef empty = mesh.pointCloud(1.0, 0);
    EXPECT_EQ(empty.type, DataType::Pos3f);
    EXPECT_EQ(empty.count, 0u);
    EXPECT_EQ(mesh.pointCloudCount(), 0u);

    // So few points wanted that none would be picked: each mesh still gives its point 0.
    EXPECT_EQ(pointsOf(mesh.pointCloud(0.001, -1)), Points{point(0)});
    // More than every point: each point once.
    EXPECT_EQ(mesh.pointCloud(3.0, -1).count, 100u);
    EXPECT_EQ(mesh.pointCloud(1e300, -1).count, 100u);
    // A stride that is not whole: points at floor(k * 100 / 30).
    const Points thirty = pointsOf(mesh.pointCloud(0.3, -1));
    ASSERT_EQ(thirty.size(), 30u);
    EXPECT_EQ(thirty[1], point(3));
    EXPECT_EQ(thirty[29], point(96));
}

TEST_F(PointCloudTest, NodesWithoutPointsGiveAnEmptyCloud) {
    Node camera = create("camera", "cam");
    const BufRef cloud = camera.pointCloud(1.0, -1);
    EXPECT_EQ(cloud.type, DataType::Pos3f);  // made and kept, with no points
    EXPECT_EQ(cloud.count, 0u);
    EXPECT_EQ(camera.pointCloudCount(), 0u);

    // A mesh without steps, or with a first step without points.
    Node bare = create("mesh", "bare");
    EXPECT_EQ(bare.pointCloud(1.0, -1).count, 0u);
    ASSERT_TRUE(bare["steps"].removeLastInput());
    EXPECT_EQ(bare.pointCloud(1.0, -1).count, 0u);
    ASSERT_TRUE(bare.removeInput("steps"));
    const uint64_t inputs = bare.inputCount();
    EXPECT_EQ(bare.pointCloud(2.0, -1).count, 0u);
    EXPECT_EQ(bare.inputCount(), inputs);  // nothing made up for the missing input

    Node none;
    EXPECT_EQ(none.pointCloud(1.0, -1).ptr, nullptr);
    EXPECT_EQ(none.pointCloudCount(), 0u);
}

// Points handed as other element types are read as whole float triples within the data.
TEST_F(PointCloudTest, PointsOfOtherTypes) {
    Node mesh = create("mesh", "m");
    Input step = firstStep(mesh);
    setMember(step, "points", DataType::Float, 11);  // three whole triples, two floats over
    const Points floats = pointsOf(mesh.pointCloud(1.0, -1));
    EXPECT_EQ(floats, (Points{{0, 10, 20}, {30, 40, 50}, {60, 70, 80}}));

    const uint8_t bytes[13] = {};
    store(step["points"], DataType::Byte, bytes, 13);  // one triple
    EXPECT_EQ(pointsOf(mesh.pointCloud(1.0, -1)), (Points{{0, 0, 0}}));
}

TEST_F(PointCloudTest, ChangedMeshMakesANewCloud) {
    Node mesh = quadMesh("m", 10);
    const BufRef before = mesh.pointCloud(1.0, -1);
    ASSERT_EQ(before.count, 10u);
    setMember(mesh["steps"][0], "points", DataType::Pos3f, 4);
    EXPECT_EQ(mesh.pointCloud(1.0, -1).count, 4u);
}

// Below an xform every visible path to a mesh is a source, placed by the path's transform; a
// mesh reached twice is sampled twice.
TEST_F(PointCloudTest, VisibleMeshesBelowAnXformInWorldSpace) {
    Node root = xform("root", {0, 0, 100});
    Node left = xform("left", {10, 0, 0}, root);
    Node right = xform("right", {0, 20, 0}, root);
    Node hidden = xform("hidden", {0, 0, 0}, root);
    hidden["visibility"] = "hidden";
    Node shared = quadMesh("shared", 4);
    Node secret = quadMesh("secret", 4);
    place(left, shared);
    place(right, shared);
    place(hidden, secret);

    const Points cloud = pointsOf(root.pointCloud(1.0, -1));
    Points expected;
    for (uint64_t i = 0; i < 4; ++i) expected.push_back(point(i, {10, 0, 100}));
    for (uint64_t i = 0; i < 4; ++i) expected.push_back(point(i, {0, 20, 100}));
    EXPECT_EQ(cloud, expected);

    // A limit of 3 samples every 8/3 points, and stops the whole sampling at the third point:
    // points 0 and 2 (2.67 floored) of the first path, point 0 of the second.
    const Points limited = pointsOf(root.pointCloud(1.0, 3));
    EXPECT_EQ(limited, (Points{expected[0], expected[2], expected[4]}));

    // Half of the eight points: every second point of each path.
    const Points half = pointsOf(root.pointCloud(0.5, -1));
    EXPECT_EQ(half, (Points{expected[0], expected[2], expected[4], expected[6]}));
}

// The kept cloud follows what it was made of, also below an xform whose own inputs stay.
TEST_F(PointCloudTest, CloudBelowAnXformFollowsItsMeshes) {
    Node root = xform("root", {0, 0, 0});
    Node mesh = quadMesh("m", 8);
    place(root, mesh);
    ASSERT_EQ(root.pointCloud(1.0, -1).count, 8u);
    setMember(mesh["steps"][0], "points", DataType::Pos3f, 4);
    EXPECT_EQ(root.pointCloud(1.0, -1).count, 4u);

    Node inner = xform("inner", {1, 2, 3}, root);
    place(inner, quadMesh("n", 2));
    EXPECT_EQ(root.pointCloud(1.0, -1).count, 6u);
    inner["visibility"] = "hidden";
    EXPECT_EQ(root.pointCloud(1.0, -1).count, 4u);
}

TEST_F(PointCloudTest, CopiesOfANodeKeepItsCloud) {
    Node mesh = quadMesh("m", 100);
    ASSERT_EQ(mesh.pointCloud(0.5, -1).count, 50u);
    impl::Node* copy = impl::Node::fromInterface(mesh.impl())->create(nullptr, String("copy"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->pointCloudCount(), 50u);
    copy->decRef();
}

}  // namespace
}  // namespace zr::kesto_sdk::test
