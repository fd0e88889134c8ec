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

}  // namespace
}  // namespace zr::kesto_sdk::test
