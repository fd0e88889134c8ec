#pragma once

// What the prim reader tests share: the node a prim became, looked up by the prim's path, and
// matrix and vector comparisons.

#include <string>

#include "tests/kesto_sdk/import/UsdTestSupport.h"

namespace zr::kesto_sdk::test {

constexpr const char* kZUpMetresStage = "(\n    upAxis = \"Z\"\n    metersPerUnit = 1\n)\n";

class UsdPrimTest : public UsdImportTest {
protected:
    /// The node a prim reader made for the prim at `primPath`, plus `suffix` ("_lens", "_mat"...).
    Node nodeOf(const std::string& primPath, const char* suffix = "") {
        const String key = result.name() + String(primPath.c_str());
        return scene.findNode(key.toSimpleCID("unnamed") + String(suffix));
    }
    /// Imports the Z-up, metre stage of `body`; asserts it imported.
    void importBody(const std::string& body, bool mergeInto = false) {
        ASSERT_EQ(import(stage("s.usda", std::string(kZUpMetresStage) + body), mergeInto), impl::kImportOk);
    }
    /// True when `child` is an element of the "children" input of `parent` itself.
    static bool isDirectChild(const Node& parent, const Node& child) {
        for (const Input& element : member(parent, "children").inputs())
            if (element.asNode(false).impl() == child.impl()) return true;
        return false;
    }
    /// The node the input holds (without evaluation).
    static Node held(const Node& node, const char* input) { return member(node, input).asNode(false); }
};

inline void expectMat4(const math::Mat4& actual, const math::Mat4& expected, double tolerance = 1e-12) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual[r][c], expected[r][c], tolerance) << "row " << r << " col " << c;
}

inline math::Mat4 mat4(std::initializer_list<std::initializer_list<double>> rows) {
    math::Mat4 m = math::Mat4::identity();
    int r = 0;
    for (const auto& row : rows) {
        int c = 0;
        for (double v : row) m[r][c++] = v;
        ++r;
    }
    return m;
}

}  // namespace zr::kesto_sdk::test
