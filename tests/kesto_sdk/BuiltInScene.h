#pragma once

// A test with a scene that holds the built-in node types, built through the public handles;
// every node, input and path made in the test is gone at its end.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/nodes/Path.h"
#include "kesto_sdk/nodes/PathIterator.h"

namespace zr::kesto_sdk::test {

/// The texts of `list`, for comparisons that print readably.
inline std::vector<std::string> texts(const StringVector& list) {
    std::vector<std::string> out;
    for (uint64_t i = 0; i < list.size(); ++i) out.emplace_back(list[i].buf());
    return out;
}

class BuiltInScene : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scene.loadDefs("load-core-nodes-only")); }
    /// A fixture that keeps handles of its own drops them first, then calls this.
    void TearDown() override {
        scene = Scene(nullptr);
        EXPECT_EQ(impl::Node::liveCount(), m_nodes);
        EXPECT_EQ(impl::Input::liveCount(), m_inputs);
        EXPECT_EQ(impl::Path::liveCount(), m_paths);
        EXPECT_EQ(impl::PathIterator::liveCount(), m_iterators);
    }

    /// A node of a built-in type; an empty name lets the scene choose one.
    Node create(const char* type, const char* name = "") { return scene.createNode(type, name, ""); }

    Scene scene;

private:
    int64_t m_nodes = impl::Node::liveCount();
    int64_t m_inputs = impl::Input::liveCount();
    int64_t m_paths = impl::Path::liveCount();
    int64_t m_iterators = impl::PathIterator::liveCount();
};

}  // namespace zr::kesto_sdk::test
