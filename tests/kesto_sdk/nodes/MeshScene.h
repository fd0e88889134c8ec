#pragma once

// A scene with the built-in node types in which the mesh tests build meshes and xforms through
// the public handles; every node is gone at the end of each test.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/kesto_sdk/BuiltInScene.h"

namespace zr::kesto_sdk::test {

class MeshScene : public BuiltInScene {
protected:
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
};

}  // namespace zr::kesto_sdk::test
