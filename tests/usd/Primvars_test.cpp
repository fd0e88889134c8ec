// Primvars: which attributes are primvars, their interpolation and element size, indexed
// values flattened for each interpolation, conversions to float2/float3, and indices outside
// the values.

#include "SchemaTestSupport.h"

namespace zr::usd::test {
namespace {

// One quad with 4 points and 4 face-vertices. bad indexes 2 values with [1, 2, -1, 0], so two of
// its indices are outside them. widths has 4 floats with elementSize 2, making 2 elements, and its
// indices pick whole pairs. orphan:indices has no base attribute, and notAPrimvar lacks the
// primvars: namespace.
const char* kMesh =
    "def Mesh \"M\" {\n"
    "  point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]\n"
    "  int[] faceVertexCounts = [4]\n"
    "  int[] faceVertexIndices = [0, 1, 2, 3]\n"
    "  texCoord2f[] primvars:st = [(0, 0), (1, 0), (1, 1)] ( interpolation = \"faceVarying\" )\n"
    "  int[] primvars:st:indices = [0, 1, 2, 1]\n"
    "  float2[] primvars:plain = [(1, 2), (3, 4), (5, 6), (7, 8)] ( interpolation = \"vertex\" )\n"
    "  half2[] primvars:h = [(0.5, 0.25)]\n"
    "  double2[] primvars:d = [(1.5, 2.5)] ( interpolation = \"uniform\" )\n"
    "  int[] primvars:d:indices = [0]\n"
    "  texCoord3f[] primvars:uvw = [(1, 2, 3), (4, 5, 6)] ( interpolation = \"varying\" )\n"
    "  float3[] primvars:bad = [(1, 2, 3), (4, 5, 6)] ( interpolation = \"vertex\" )\n"
    "  int[] primvars:bad:indices = [1, 2, -1, 0]\n"
    "  float[] primvars:widths = [1, 2, 3, 4] ( elementSize = 2 )\n"
    "  int[] primvars:widths:indices = [1, 0]\n"
    "  color3f[] primvars:displayColor = [(1, 0, 0)]\n"
    "  float primvars:scalar = 3\n"
    "  float3[] primvars:noValue\n"
    "  int[] primvars:orphan:indices = [0]\n"
    "  float2[] notAPrimvar = [(9, 9)]\n"
    "}\n";

TEST(UsdPrimvars, WithValuesInPropertyOrder) {
    auto stage = snippetStage(kMesh);
    std::vector<std::string> names, interpolations;
    // The names come out sorted, and scalar is included although it is not an array. Having a
    // value, not being an array, is what makes a primvar count here.
    for (const Primvar& pv : primvarsWithValues(primOf(stage, "/M"))) {
        names.push_back(str(pv.baseName()));
        interpolations.push_back(str(pv.interpolation));
    }
    // Unvalued ones (displayOpacity, noValue) and index companions are left out.
    EXPECT_EQ(names, (std::vector<std::string>{"bad", "d", "displayColor", "h", "plain", "scalar", "st", "uvw",
                                               "widths"}));
    // h, displayColor, scalar and widths author no interpolation and read as constant.
    EXPECT_EQ(interpolations, (std::vector<std::string>{"vertex", "uniform", "constant", "constant", "vertex",
                                                        "constant", "faceVarying", "varying", "constant"}));
    // primvar accepts the base name here and the full primvars: name two lines below. name keeps
    // the namespace while baseName drops it.
    Primvar st = primvar(primOf(stage, "/M"), "st");
    EXPECT_TRUE(st.valid());
    EXPECT_TRUE(st.isIndexed());
    EXPECT_EQ(str(st.name), "primvars:st");
    EXPECT_EQ(str(st.typeName()), "texCoord2f[]");
    EXPECT_EQ(primvar(primOf(stage, "/M"), "primvars:widths").elementSize, 2);
    EXPECT_FALSE(primvar(primOf(stage, "/M"), "plain").isIndexed());
    EXPECT_FALSE(primvar(primOf(stage, "/M"), "nothing").valid());
    // An indices companion without a base value is not a primvar in its own right, even when named
    // explicitly.
    EXPECT_FALSE(primvar(primOf(stage, "/M"), "orphan:indices").valid());
    // A default Prim gives an empty list instead of failing.
    EXPECT_TRUE(primvarsWithValues(Prim()).empty());
}

TEST(UsdPrimvars, FlattenedPerInterpolationAndPrecision) {
    auto stage = snippetStage(kMesh);
    Prim mesh = primOf(stage, "/M");
    struct Row {
        const char* name;
        std::vector<Float2> expected;
    } rows[] = {
        {"st", {{0, 0}, {1, 0}, {1, 1}, {1, 0}}},           // faceVarying, indexed
        {"plain", {{1, 2}, {3, 4}, {5, 6}, {7, 8}}},         // vertex, not indexed
        {"h", {{0.5f, 0.25f}}},                              // constant, half2 converted
        {"d", {{1.5f, 2.5f}}},                               // uniform, double2 indexed
        {"uvw", {{1, 2}, {4, 5}}},                           // varying, 3 components: the first two
    };
    // flattened expands indexed values through their indices and converts each element type to
    // Float2. For st, the indices [0, 1, 2, 1] give (0, 0), (1, 0), (1, 1), (1, 0). For uvw, each
    // 3-component value keeps its first two components.
    for (const Row& row : rows) {
        std::vector<Float2> got;
        EXPECT_TRUE(primvar(mesh, row.name).flattened(got)) << row.name;
        ASSERT_EQ(got.size(), row.expected.size()) << row.name;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i][0] == row.expected[i][0] && got[i][1] == row.expected[i][1]) << row.name << " " << i;
    }
    std::vector<Float3> colors;
    // color3f reads into Float3 without conversion, and the constant primvar flattens to its
    // single value.
    EXPECT_TRUE(primvar(mesh, "displayColor").flattened(colors));
    ASSERT_EQ(colors.size(), 1u);
    EXPECT_EQ(colors[0][0], 1.0f);
    // Element size 2: each index picks a pair.
    std::vector<float> widths;
    // The indices [1, 0] select element 1, which is the pair (3, 4), then element 0, which is (1,
    // 2), giving 3, 4, 1, 2.
    EXPECT_TRUE(primvar(mesh, "widths").flattened(widths));
    EXPECT_EQ(widths, (std::vector<float>{3, 4, 1, 2}));
    // Not arrays, or not convertible: false and empty.
    std::vector<float> scalar{7};
    // Pre-filled with 7 so that the emptiness check shows a refused flatten clears the output.
    EXPECT_FALSE(primvar(mesh, "scalar").flattened(scalar));
    EXPECT_TRUE(scalar.empty());
    std::vector<int32_t> ints;
    // An integer target is not among the conversions from texCoord2f, so the call refuses.
    EXPECT_FALSE(primvar(mesh, "st").flattened(ints));
    std::vector<Float2> none;
    EXPECT_FALSE(Primvar().flattened(none));
}

TEST(UsdPrimvars, IndicesOutsideTheValuesReadAsDefault) {
    auto stage = snippetStage(kMesh);
    // Collects the single warning that flattened raises for all bad indices together.
    GlobalDiagnostics diagnostics;
    std::vector<Float3> got;
    // The result is still true: each out-of-range index yields a zero value while valid ones keep
    // theirs.
    EXPECT_TRUE(primvar(primOf(stage, "/M"), "bad").flattened(got));
    ASSERT_EQ(got.size(), 4u);
    // Index 1 picks (4, 5, 6), indices 2 and -1 become zero, and index 0 picks (1, 2, 3), whose z
    // is 3. The warning counts the two bad ones.
    EXPECT_EQ(got[0][0], 4.0f);
    EXPECT_TRUE(got[1][0] == 0 && got[1][1] == 0 && got[1][2] == 0);
    EXPECT_TRUE(got[2][0] == 0 && got[2][1] == 0 && got[2][2] == 0);
    EXPECT_EQ(got[3][2], 3.0f);
    ASSERT_EQ(diagnostics.sink.warnings.size(), 1u);
    EXPECT_NE(diagnostics.sink.warnings[0].find("Found 2 invalid indices into 2 values"), std::string::npos)
        << diagnostics.sink.warnings[0];
}

}  // namespace
}  // namespace zr::usd::test
