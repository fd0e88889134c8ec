// Point instancers: instance matrices, prototypes walked below the instancer, and each
// prototype shown only at its own instances.

#include <vector>

#include "tests/kesto_sdk/import/UsdPrimTestSupport.h"

namespace zr::kesto_sdk::test {
namespace {

using UsdInstancers = UsdPrimTest;

// The x translation of each instance matrix.
std::vector<float> instanceXs(const Node& instancer) {
    std::vector<float> out;
    const BufRef view = impl::firstStepInput(instancer, "instances").asBuffer(false);
    if (view.type != DataType::Mat4f) return out;
    for (uint64_t i = 0; i < view.count; ++i) out.push_back(static_cast<const float*>(view.element(i))[12]);
    return out;
}

std::vector<Node> childrenOf(const Node& node) {
    std::vector<Node> out;
    for (const Input& element : impl::inputNamed(node, "children").inputs()) out.push_back(element.asNode(false));
    return out;
}

// How many times a renderer draws a node of `type` below `node`: a child once per placement
// of its parent, an instancer's children once per instance; null children place nothing.
uint64_t placements(const Node& node, const char* type, int depth = 0) {
    if (!node || depth > 64) return 0;
    if (node.type() == type) return 1;
    uint64_t below = 0;
    for (const Node& child : childrenOf(node)) below += placements(child, type, depth + 1);
    if (node.type() == "instancer") below *= instanceXs(node).size();
    return below;
}

TEST_F(UsdInstancers, OnePrototypeAtEveryInstance) {
    importBody(R"(
def Xform "W" {
    def PointInstancer "Trees" {
        point3f[] positions = [(1, 0, 0), (2, 0, 0), (3, 0, 0)]
        int[] protoIndices = [0, 0, 0]
        rel prototypes = </W/Trees/Protos/Tree>
        def Scope "Protos" {
            def Xform "Tree" { def Sphere "Crown" { } }
        }
    }
    def PointInstancer "Empty" {
        point3f[] positions = []
        int[] protoIndices = []
        rel prototypes = </W/Trees/Protos/Tree>
    }
    def PointInstancer "NoPrototypes" {
        point3f[] positions = [(1, 0, 0)]
        int[] protoIndices = [0]
    }
}
)");
    const Node trees = nodeOf("/W/Trees");
    ASSERT_TRUE(trees);
    EXPECT_EQ(trees.type(), "instancer");
    EXPECT_TRUE(isDirectChild(xformOf("/W"), trees));
    EXPECT_EQ(instanceXs(trees), (std::vector<float>{1, 2, 3}));
    const Node tree = xformOf("/W/Trees/Protos/Tree");
    ASSERT_TRUE(tree);
    ASSERT_EQ(childrenOf(trees).size(), 1u);
    EXPECT_EQ(childrenOf(trees)[0].impl(), tree.impl());
    EXPECT_TRUE(nodeOf("/W/Trees/Protos/Tree/Crown"));
    // The instancer's children prims are not walked below the instancer's parent.
    EXPECT_FALSE(isDirectChild(xformOf("/W"), tree));

    // A prototype shared by two instancers is the same node in both.
    const Node empty = nodeOf("/W/Empty");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(instanceXs(empty).empty());
    ASSERT_EQ(childrenOf(empty).size(), 1u);
    EXPECT_EQ(childrenOf(empty)[0].impl(), tree.impl());

    // Without a prototypes relationship there is no instancer.
    EXPECT_FALSE(nodeOf("/W/NoPrototypes"));
}

TEST_F(UsdInstancers, EachPrototypeShowsOnlyAtItsOwnInstances) {
    importBody(R"(
def Xform "W" {
    def PointInstancer "Mix" {
        point3f[] positions = [(1, 0, 0), (2, 0, 0), (3, 0, 0), (4, 0, 0)]
        int[] protoIndices = [0, 1, 0, 1]
        int64[] invisibleIds = [3]
        rel prototypes = [</W/Mix/Protos/A>, </W/Mix/Protos/B>]
        def Scope "Protos" {
            def Xform "A" { }
            def Xform "B" { }
        }
    }
}
)");
    const Node mix = nodeOf("/W/Mix");
    ASSERT_TRUE(mix);
    // The outer instancer places its inner instancers once.
    EXPECT_EQ(instanceXs(mix), (std::vector<float>{0}));
    const std::vector<Node> inner = childrenOf(mix);
    ASSERT_EQ(inner.size(), 2u);
    EXPECT_EQ(inner[0].type(), "instancer");
    EXPECT_EQ(instanceXs(inner[0]), (std::vector<float>{1, 3}));
    EXPECT_EQ(instanceXs(inner[1]), (std::vector<float>{2}));  // id 3 is invisible
    ASSERT_EQ(childrenOf(inner[0]).size(), 1u);
    EXPECT_EQ(childrenOf(inner[0])[0].impl(), xformOf("/W/Mix/Protos/A").impl());
    EXPECT_EQ(childrenOf(inner[1])[0].impl(), xformOf("/W/Mix/Protos/B").impl());
}

TEST_F(UsdInstancers, InstancerThatInstancesItselfEnds) {
    importBody(R"(
def Xform "W" {
    def PointInstancer "Loop" {
        point3f[] positions = [(1, 0, 0)]
        int[] protoIndices = [0]
        rel prototypes = </W/Loop>
    }
}
)");
    EXPECT_TRUE(nodeOf("/W/Loop"));
    EXPECT_TRUE(logged(log, LogType::Warning, "instances itself"));
}

// A prototype without a transform of its own (an untyped prim, a scope) is held by an identity
// xform node, also when the walk met its geometry before the instancer.
TEST_F(UsdInstancers, PrototypesWithoutATransformAreHeld) {
    importBody(R"(
def Xform "W" {
    def "Library" {
        def "Rock" { def Sphere "Stone" { } }
    }
    def PointInstancer "Rocks" {
        point3f[] positions = [(1, 0, 0), (2, 0, 0)]
        int[] protoIndices = [0, 0]
        rel prototypes = </W/Library/Rock>
    }
    def PointInstancer "Trees" {
        point3f[] positions = [(5, 0, 0)]
        int[] protoIndices = [0]
        rel prototypes = </W/Trees/Protos/Tree>
        def Scope "Protos" {
            def Scope "Tree" { def Cube "Trunk" { } }
        }
    }
}
)");
    const Node rock = xformOf("/W/Library/Rock");
    ASSERT_TRUE(rock);
    EXPECT_EQ(rock.type(), "xform");
    expectMat4(step(rock, "xform").asMat4(false), math::Mat4::identity());
    EXPECT_TRUE(isDirectChild(rock, xformOf("/W/Library/Rock/Stone")));
    EXPECT_EQ(placements(nodeOf("/W/Rocks"), "sphere"), 2u);
    const Node tree = xformOf("/W/Trees/Protos/Tree");
    ASSERT_TRUE(tree);
    ASSERT_EQ(childrenOf(nodeOf("/W/Trees")).size(), 1u);
    EXPECT_EQ(childrenOf(nodeOf("/W/Trees"))[0].impl(), tree.impl());
    EXPECT_EQ(placements(nodeOf("/W/Trees"), "box"), 1u);
}

// ---- Real files ----

std::string pointInstancerFixture(const char* file) {
    return usdFixturesDir() + "/openusd/pxr/usdImaging/usdImagingGL/testenv/testUsdImagingGLPointInstancer/" + file;
}

// pi_sibling_pi.usda: the instancer "depth2" places the instancer "depth1", which places a
// sphere: four spheres. "depth1" is read twice (as the prototype and by the walk) and keeps one
// child.
TEST_F(UsdInstancers, RealInstancerOfAnInstancer) {
    USD_IMPORT_REQUIRE_FIXTURES();
    ASSERT_EQ(import(pointInstancerFixture("pi_sibling_pi.usda")), impl::kImportOk);
    const Node depth2 = nodeOf("/Root/depth2");
    const Node depth1 = nodeOf("/Root/depth1");
    ASSERT_TRUE(depth2);
    ASSERT_TRUE(depth1);
    EXPECT_EQ(depth1.type(), "instancer");
    EXPECT_TRUE(isDirectChild(xformOf("/Root"), depth2));
    ASSERT_EQ(childrenOf(depth2).size(), 1u);
    EXPECT_EQ(childrenOf(depth2)[0].impl(), depth1.impl());
    ASSERT_EQ(childrenOf(depth1).size(), 1u);
    EXPECT_EQ(childrenOf(depth1)[0].impl(), xformOf("/Root/prototypes/proto2").impl());
    EXPECT_EQ(instanceXs(depth1), (std::vector<float>{-1, 1}));
    EXPECT_EQ(placements(depth1, "sphere"), 2u);
    EXPECT_EQ(placements(depth2, "sphere"), 4u);
    // Each node is linked below the first parent that made it: the whole import draws the
    // four spheres of depth2.
    EXPECT_EQ(placements(result, "sphere"), 4u);
    EXPECT_EQ(count("sphere"), 1u);
}

// pi_pi_which_rot.usda: prototypes are untyped prims holding a cube. /Cube/Instancer shows its
// first prototype at one instance and its second at two: three boxes. Every instancer of the
// file (eight, five of them through references to /Cube) places three.
TEST_F(UsdInstancers, RealUntypedPrototypes) {
    USD_IMPORT_REQUIRE_FIXTURES();
    ASSERT_EQ(import(pointInstancerFixture("pi_pi_which_rot.usda")), impl::kImportOk);
    const Node instancer = nodeOf("/Cube/Instancer");
    ASSERT_TRUE(instancer);
    const std::vector<Node> inner = childrenOf(instancer);
    ASSERT_EQ(inner.size(), 2u);
    EXPECT_EQ(instanceXs(inner[0]).size(), 1u);
    EXPECT_EQ(instanceXs(inner[1]).size(), 2u);
    for (int k = 0; k < 2; ++k) {
        const std::string proto = "/Cube/Instancer/Protos/Proto" + std::to_string(k + 1);
        const Node holder = xformOf(proto);
        ASSERT_TRUE(holder) << proto;
        ASSERT_EQ(childrenOf(inner[k]).size(), 1u);
        EXPECT_EQ(childrenOf(inner[k])[0].impl(), holder.impl()) << proto;
        EXPECT_TRUE(isDirectChild(holder, xformOf(proto + "/P" + std::to_string(k + 1)))) << proto;
    }
    EXPECT_EQ(placements(instancer, "box"), 3u);
    EXPECT_EQ(placements(nodeOf("/Foo/X1/C1"), "box"), 3u);
    EXPECT_EQ(placements(result, "box"), 24u);
}

}  // namespace
}  // namespace zr::kesto_sdk::test
