#pragma once

// A scene with the built-in node types in which the mesh tests build meshes and xforms through
// the public handles; every node is gone at the end of each test.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/nodes/Path.h"
#include "kesto_sdk/nodes/PathIterator.h"

namespace zr::kesto_sdk::test {

class MeshScene : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scene.loadDefs("load-core-nodes-only")); }
    void TearDown() override {
        scene = Scene(nullptr);
        EXPECT_EQ(impl::Node::liveCount(), m_nodes);
        EXPECT_EQ(impl::Input::liveCount(), m_inputs);
        EXPECT_EQ(impl::Path::liveCount(), m_paths);
        EXPECT_EQ(impl::PathIterator::liveCount(), m_iterators);
    }

    Node create(const char* type, const char* name) { return scene.createNode(type, name, ""); }

    /// Stores `count` elements of `type` from `data` in `input`, checked.
    static void store(Input input, DataType type, const void* data, uint64_t count) {
        ASSERT_TRUE(input.setBuffer(BufRef{const_cast<void*>(data), type, count, 0, 0, false})) << input.path().buf();
    }

    /// Four indices per polygon.
    static void setPolygons(const Node& mesh, const std::vector<uint32_t>& indices) {
        store(mesh["polygons"], DataType::Vec4u, indices.data(), indices.size() / 4);
    }

    /// A new motion step of `mesh`, after the one a mesh is made with.
    static Input addStep(const Node& mesh) { return mesh["steps"].appendElement(); }
    /// The first motion step of `mesh`.
    static Input firstStep(const Node& mesh) {
        Input steps = mesh["steps"];
        return steps.inputCount() ? steps[0] : steps.appendElement();
    }

    /// `count` float elements of `type` (each `components` floats), component j of element i
    /// being i * 10 + j.
    static std::vector<float> floats(uint64_t count, int components) {
        std::vector<float> out;
        for (uint64_t i = 0; i < count; ++i)
            for (int j = 0; j < components; ++j) out.push_back(float(i * 10 + j));
        return out;
    }

    /// Sets `count` generated elements of `type` into the step member `member`.
    static void setMember(const Input& step, const char* member, DataType type, uint64_t count) {
        const int components = int(dataTypeElemCount(type));
        const std::vector<float> data = floats(count, components);
        store(step[member], type, data.data(), count);
    }

    /// A mesh named `name` with one quad (0 1 2 3) and one step of `points` points.
    Node quadMesh(const char* name, uint64_t points) {
        Node mesh = create("mesh", name);
        setPolygons(mesh, {0, 1, 2, 3});
        setMember(firstStep(mesh), "points", DataType::Pos3f, points);
        return mesh;
    }

    int64_t m_nodes = impl::Node::liveCount();
    int64_t m_inputs = impl::Input::liveCount();
    int64_t m_paths = impl::Path::liveCount();
    int64_t m_iterators = impl::PathIterator::liveCount();
    Scene scene;
};

}  // namespace zr::kesto_sdk::test
