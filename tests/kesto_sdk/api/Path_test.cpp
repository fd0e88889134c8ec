/*
 * Tests of the Path handle. A null handle must answer a neutral value for each call in its table.
 * A handle over a gmock FakePath must pass calls and default arguments through to the interface.
 * Its node list is built from an iterator the fake returns, and that iterator must be gone
 * afterwards, even when the walk throws. Every test runs under fakes::LeakCheckedTest and reads
 * the number of live fakes through ownFakesAlive.
 */
#include "kesto_sdk/api/Path.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>

#include "kesto_sdk/api/HandleVectors.h"
#include "kesto_sdk/api/Node.h"
#include "tests/kesto_sdk/api/Fakes.h"

namespace zr::kesto_sdk {
namespace {

using fakes::StubPath;

// Only the four calls that tests set expectations on are mocked; every other operation comes from
// StubPath.
class FakePath : public StubPath {
public:
    MOCK_METHOD(interfaces::INodeIterator*, nodes, (), (const, override));
    MOCK_METHOD(bool, contains, (interfaces::INode * node), (const, override));
    MOCK_METHOD(interfaces::INode*, parent, (uint64_t level), (const, override));
    MOCK_METHOD(math::Mat4, transform, (double time, uint64_t instance), (const, override));
};

using PathHandle = fakes::LeakCheckedTest;

TEST_F(PathHandle, NullHandleAnswersNeutralValues) {
    const Path null;
    // Each row pairs a method name with whether its result matched the neutral value, so a failure
    // at the loop below is reported under that name.
    const std::pair<const char*, bool> rows[] = {
        {"path", null.path().isEmpty()},
        {"hash", null.hash() == 0},
        {"dirty", null.dirty() == false},
        {"nodes", null.nodes().empty()},
        {"count", null.count() == 0},
        {"contains", null.contains(Node()) == false},
        {"root", null.root().isNull()},
        {"leaf", null.leaf().isNull()},
        {"parent", null.parent(0).isNull()},
        {"transform", null.transform(0.0, 0) == math::Mat4::identity()},
        {"visible", null.visible() == true},
        {"material", null.material().isNull()},
        {"subdivision", null.subdivision().isNull()},
    };
    for (const auto& [method, neutral] : rows) EXPECT_TRUE(neutral) << method;
    // Every call gives a vector of its own.
    NodeVector a = null.nodes();
    a.push_back(Node());
    EXPECT_TRUE(null.nodes().empty());
}

TEST_F(PathHandle, NodesCollectsTheListAndReleasesTheIterator) {
    auto [root, keepRoot] = fakes::held<fakes::StubNode, Node>();
    auto [leaf, keepLeaf] = fakes::held<fakes::StubNode, Node>();
    auto [path, handle] = fakes::held<FakePath, Path>();
    // The fake hands out a newly allocated list over root and leaf, and nodes() is expected to
    // walk and dispose of it.
    EXPECT_CALL(*path, nodes()).WillOnce(testing::Return(new fakes::NodeList({root, leaf})));
    NodeVector nodes = handle.nodes();
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0], keepRoot);
    EXPECT_EQ(nodes[1], keepLeaf);
    // The path and its two nodes are alive; the iterator is gone.
    EXPECT_EQ(ownFakesAlive(), 3);
    // One reference is held by keepRoot and one by the vector's first element.
    EXPECT_EQ(root->refs(), 2);
}

TEST_F(PathHandle, NodesReleasesTheIteratorWhenTheWalkThrows) {
    auto [node, keep] = fakes::held<fakes::StubNode, Node>();
    auto [path, handle] = fakes::held<FakePath, Path>();
    // This list is built to throw part-way through the walk, and nodes() must then answer an empty
    // vector.
    EXPECT_CALL(*path, nodes()).WillOnce(testing::Return(new fakes::NodeList({node, node}, 1)));
    EXPECT_TRUE(handle.nodes().empty());
    // Any element gathered before the throw has been released, and only the path and the node
    // remain alive.
    EXPECT_EQ(node->refs(), 1);
    EXPECT_EQ(ownFakesAlive(), 2);
}

TEST_F(PathHandle, PassesNodesAndDefaultsThrough) {
    auto [node, keep] = fakes::held<fakes::StubNode, Node>();
    auto [path, handle] = fakes::held<FakePath, Path>();
    EXPECT_CALL(*path, contains(node)).WillOnce(testing::Return(true));
    EXPECT_TRUE(handle.contains(keep));
    // A path too short for the level answers a null node.
    EXPECT_CALL(*path, parent(5)).WillOnce(testing::Return(nullptr));
    EXPECT_TRUE(handle.parent(5).isNull());
    // Without arguments: time 0 and no instance.
    math::Mat4 shifted = math::Mat4::identity();
    shifted[3][0] = 2.0;
    // Moving the translation off the identity makes the expected result differ from the null
    // handle's default, so a pass-through that was skipped would fail.
    EXPECT_CALL(*path, transform(0.0, UINT64_MAX)).WillOnce(testing::Return(shifted));
    EXPECT_EQ(handle.transform(), shifted);
    // Passing keep to contains left no extra reference behind.
    EXPECT_EQ(node->refs(), 1);
}

}  // namespace
}  // namespace zr::kesto_sdk
