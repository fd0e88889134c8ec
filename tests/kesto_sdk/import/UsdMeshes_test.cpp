// Meshes: the fan split of faces into quads and triangles, per-corner points, normals and
// texture coordinates, the usage rule, the box, and the topology and point-count errors.

#include <cstring>
#include <string>
#include <vector>

#include "tests/kesto_sdk/import/UsdPrimTestSupport.h"

namespace zr::kesto_sdk::test {
namespace {

using UsdMeshes = UsdPrimTest;

// Small USDA meshes go through the full importer, and the resulting mesh nodes are read back:
// polygons as four corner indices each, with a triangle repeating its last corner, over per-corner
// arrays of points, normals and texture coordinates. Every test point sits at (v, 0, 0), so the x
// of a corner's point names the vertex it came from, which is how `cornerVertices` traces the fan
// split. The table tests write one prim per row into a single stage, import once, then check each
// row's node by path.
template <class T, int N>
std::vector<T> components(const BufRef& view, DataType type) {
    std::vector<T> out;
    // A buffer of any other element type gives an empty vector; otherwise the N components of each
    // element follow one another.
    if (view.type != type) return out;
    for (uint64_t i = 0; i < view.count; ++i) {
        const auto* p = static_cast<const T*>(view.element(i));
        out.insert(out.end(), p, p + N);
    }
    return out;
}

std::vector<uint32_t> polygonsOf(const Node& mesh) {
    // Four uint indices per polygon; the indices name corners in the per-corner arrays, not mesh
    // vertices.
    return components<uint32_t, 4>(impl::inputNamed(mesh, "polygons").asBuffer(false), DataType::Vec4u);
}

// The vertex each corner took its point from: the tests' points are (v, 0, 0) for vertex v.
std::vector<int> cornerVertices(const Node& mesh) {
    std::vector<int> out;
    const std::vector<float> xyz = components<float, 3>(impl::firstStepInput(mesh, "points").asBuffer(false), DataType::Pos3f);
    // Truncating x to an int recovers the vertex only because `pointsText` writes whole numbers.
    for (size_t i = 0; i < xyz.size(); i += 3) out.push_back(int(xyz[i]));
    return out;
}

// Points (v, 0, 0) for v in 0..count-1, as USDA.
std::string pointsText(int count) {
    std::string text = "point3f[] points = [";
    // Every point except the first is preceded by a comma, so the list is valid USDA for any
    // count, including zero.
    for (int v = 0; v < count; ++v) text += (v ? ", (" : "(") + std::to_string(v) + ", 0, 0)";
    return text + "]";
}

TEST_F(UsdMeshes, FacesSplitIntoFansOfQuadsAndTriangles) {
    const struct {
        const char* name;
        int points;
        const char* counts;
        const char* indices;
        const char* orientation;
        // Corner indices, four per polygon. The hexagon fans into quads (0 1 2 3) and (0 3 4 5)
        // over eight corners, and the pentagon into a quad and a triangle whose last corner
        // repeats (6, 6). The left-handed pentagon walks its vertices backward: 0 4 3 2, then 0 2
        // 1.
        std::vector<uint32_t> polygons;
        std::vector<int> vertices;  // per corner
    } rows[] = {
        {"Quad", 4, "[4]", "[0, 1, 2, 3]", "rightHanded", {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"Triangle", 3, "[3]", "[0, 1, 2]", "rightHanded", {0, 1, 2, 2}, {0, 1, 2}},
        {"Hexagon", 6, "[6]", "[0, 1, 2, 3, 4, 5]", "rightHanded", {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 0, 3, 4, 5}},
        {"Pentagon", 5, "[5]", "[0, 1, 2, 3, 4]", "rightHanded", {0, 1, 2, 3, 4, 5, 6, 6}, {0, 1, 2, 3, 0, 3, 4}},
        {"LeftPentagon", 5, "[5]", "[0, 1, 2, 3, 4]", "leftHanded", {0, 1, 2, 3, 4, 5, 6, 6}, {0, 4, 3, 2, 0, 2, 1}},
        // A face of two vertices makes no polygon but still takes its place in the index list.
        {"Degenerate", 5, "[2, 3]", "[4, 3, 0, 1, 2]", "rightHanded", {0, 1, 2, 2}, {0, 1, 2}},
        {"Reindexed", 4, "[4]", "[3, 2, 1, 0]", "rightHanded", {0, 1, 2, 3}, {3, 2, 1, 0}},
    };
    // All rows go into one stage under /W and are imported together, so afterwards each row's mesh
    // is looked up by its own name.
    std::string body = "def Xform \"W\" {\n";
    for (const auto& row : rows)
        body += std::string("def Mesh \"") + row.name + "\" {\n" + pointsText(row.points) +
                "\nint[] faceVertexCounts = " + row.counts + "\nint[] faceVertexIndices = " + row.indices +
                "\nuniform token orientation = \"" + row.orientation + "\"\n}\n";
    importBody(body + "}\n");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Node mesh = nodeOf(std::string("/W/") + row.name);
        ASSERT_TRUE(mesh);
        EXPECT_EQ(mesh.type(), "mesh");
        // The mesh node sits directly below the xform made for the same prim path.
        EXPECT_TRUE(isDirectChild(xformOf(std::string("/W/") + row.name), mesh));
        EXPECT_EQ(polygonsOf(mesh), row.polygons);
        // Corners are laid out polygon by polygon, so a vertex shared by two pieces of a fan
        // appears once for each piece.
        EXPECT_EQ(cornerVertices(mesh), row.vertices);
    }
}

TEST_F(UsdMeshes, NormalsFollowTheUsageRule) {
    // A cube of 8 points and 6 quads: 24 face corners.
    const std::string cube = pointsText(8) +
                             "\nint[] faceVertexCounts = [4, 4, 4, 4, 4, 4]\n"
                             "int[] faceVertexIndices = [0, 1, 3, 2, 4, 5, 7, 6, 0, 1, 5, 4, 2, 3, 7, 6, 0, 2, 6, 4, 1, 3, 7, 5]\n";
    // Normal i has x = i, so the x read back at a corner tells which authored value reached it.
    auto normals = [](int count, const char* interpolation) {
        std::string text = "normal3f[] normals = [";
        for (int i = 0; i < count; ++i) text += (i ? ", (" : "(") + std::to_string(i) + ", 0, 1)";
        return text + "] ( interpolation = \"" + interpolation + "\" )\n";
    };
    importBody("def Xform \"W\" {\n"
               "def Mesh \"FaceVarying\" {\n" + cube + normals(24, "faceVarying") + "}\n"
               "def Mesh \"Vertex\" {\n" + cube + normals(8, "vertex") + "}\n"
               "def Mesh \"Five\" {\n" + cube + normals(5, "vertex") + "}\n"
               "def Mesh \"Varying\" {\n" + cube + normals(24, "varying") + "}\n"
               "def Mesh \"Primvar\" {\n" + cube + "normal3f[] primvars:normals = [(0, 0, 1), (7, 0, 1)] ( interpolation = \"vertex\" )\n"
               "int[] primvars:normals:indices = [0, 0, 0, 0, 0, 0, 0, 1]\n}\n"
               "}\n");
    // Corner 5 is the second corner of face 1 (4, 5, 7, 6), which is vertex 5. Face-varying takes
    // the sixth value and vertex interpolation takes vertex 5's value, both x 5. Five values for
    // eight points and the varying interpolation give no normals, and the indexed primvar maps
    // vertex 5 to its first value, x 0.
    const struct {
        const char* name;
        uint64_t count;
        float cornerFive;  // x of the normal at corner 5 (face 1, corner 1: vertex 5)
    } rows[] = {{"FaceVarying", 24, 5.0f}, {"Vertex", 24, 5.0f}, {"Five", 0, 0}, {"Varying", 0, 0}, {"Primvar", 24, 0.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Node mesh = nodeOf(std::string("/W/") + row.name);
        ASSERT_TRUE(mesh);
        const BufRef view = step(mesh, "normals").asBuffer(false);
        EXPECT_EQ(view.count, row.count);
        // Elements are read only for rows that expect normals.
        if (row.count) {
            EXPECT_EQ(static_cast<const float*>(view.element(5))[0], row.cornerFive);
        }
    }
    // Corner 6 of the indexed primvar is vertex 7, whose normal is the second value.
    const BufRef indexed = step(nodeOf("/W/Primvar"), "normals").asBuffer(false);
    ASSERT_EQ(indexed.count, 24u);
    EXPECT_EQ(static_cast<const float*>(indexed.element(6))[0], 7.0f);
}

TEST_F(UsdMeshes, TextureCoordinateChannels) {
    importBody(R"(
def Xform "W" {
    def Mesh "M" {
        point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
        int[] faceVertexCounts = [4]
        int[] faceVertexIndices = [0, 1, 2, 3]
        texCoord2f[] primvars:st = [(0, 0), (1, 0), (1, 1), (0, 1)] ( interpolation = "vertex" )
        texCoord2h[] primvars:st1 = [(0.5, 0.5)] ( interpolation = "faceVarying" )
        int[] primvars:st1:indices = [0, 0, 0, 0]
        float2 primvars:constantUv = (1, 1) ( interpolation = "constant" )
        float2[] primvars:constantArray = [(1, 1), (1, 1), (1, 1), (1, 1)] ( interpolation = "constant" )
        color3f[] primvars:displayColor = [(1, 0, 0), (1, 0, 0), (1, 0, 0), (1, 0, 0)] ( interpolation = "vertex" )
        texCoord2f[] primvars:few = [(0, 0)] ( interpolation = "vertex" )
    }
}
)");
    const Node mesh = nodeOf("/W/M");
    ASSERT_TRUE(mesh);
    std::vector<std::string> names;
    // Channel names are read in order, which is also the order in which `uvs` interleaves the
    // channels at each corner.
    for (const Input& element : member(mesh, "channels").inputs()) names.push_back(element.asString(false).buf());
    // The two constant primvars, the colour primvar and `few`, which has one value for four
    // vertices, do not become channels.
    EXPECT_EQ(names, (std::vector<std::string>{"st", "st1"}));
    // st1 is authored as half floats, yet both channels come back as 32-bit float pairs.
    const std::vector<float> uvs = components<float, 2>(step(mesh, "uvs").asBuffer(false), DataType::Vec2f);
    // Corner-major: st then st1 for each corner; the half values converted, the indices expanded.
    EXPECT_EQ(uvs, (std::vector<float>{0, 0, 0.5f, 0.5f, 1, 0, 0.5f, 0.5f, 1, 1, 0.5f, 0.5f, 0, 1, 0.5f, 0.5f}));
}

TEST_F(UsdMeshes, BoxIsThePointsOwnBox) {
    importBody(R"(
def Xform "W" {
    def Mesh "M" {
        point3f[] points = [(5, 1, 2), (7, 1, 2), (7, 3, 2), (5, 3, 4)]
        int[] faceVertexCounts = [4]
        int[] faceVertexIndices = [0, 1, 2, 3]
    }
}
)");
    const Node mesh = nodeOf("/W/M");
    ASSERT_TRUE(mesh);
    // The box is taken from the four authored points: min (5, 1, 2) and max (7, 3, 4), with z = 4
    // coming only from the last point.
    const math::Pos3 lo = member(mesh, "bboxMin").asPos3(false);
    const math::Pos3 hi = member(mesh, "bboxMax").asPos3(false);
    EXPECT_EQ(lo.x, 5.0);
    EXPECT_EQ(lo.y, 1.0);
    EXPECT_EQ(lo.z, 2.0);
    EXPECT_EQ(hi.x, 7.0);
    EXPECT_EQ(hi.y, 3.0);
    EXPECT_EQ(hi.z, 4.0);
}

TEST_F(UsdMeshes, InvalidOrEmptyMeshesMakeNoNode) {
    importBody(R"(
def Xform "W" {
    def Mesh "BadIndex" {
        point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0)]
        int[] faceVertexCounts = [3]
        int[] faceVertexIndices = [0, 1, 7]
    }
    def Mesh "BadCount" {
        point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0)]
        int[] faceVertexCounts = [4]
        int[] faceVertexIndices = [0, 1, 2]
    }
    def Mesh "OnlyEdges" {
        point3f[] points = [(0, 0, 0), (1, 0, 0)]
        int[] faceVertexCounts = [2]
        int[] faceVertexIndices = [0, 1]
    }
    def Mesh "Empty" { }
}
)");
    // BadIndex names vertex 7 of three, BadCount counts four corners but has three indices,
    // OnlyEdges has only a two-vertex face and so no polygon, and Empty authors nothing; none of
    // them yields a mesh node.
    for (const char* name : {"/W/BadIndex", "/W/BadCount", "/W/OnlyEdges", "/W/Empty"}) EXPECT_FALSE(nodeOf(name)) << name;
    // Counting every mesh node also shows that none was made under some other path.
    EXPECT_EQ(count("mesh"), 0u);
    // The topology check's error is logged for at least one of the meshes.
    EXPECT_TRUE(logged(log, LogType::Error, "USD: UsdGeomMesh::ValidateTopology failed: "));
}

TEST_F(UsdMeshes, RealMeshes) {
    USD_IMPORT_REQUIRE_FIXTURES();
    const std::string base = usdFixturesDir() + "/usd-wg-assets/test_assets/schemaTests/usdGeom/meshes/";
    ASSERT_EQ(import(base + "5_face/5_face.usda"), impl::kImportOk);
    const NodeVector meshes = scene.nodes(String("mesh"), false);
    ASSERT_EQ(meshes.size(), 1u);
    // Five quads and a pentagon, which becomes a quad and a triangle: 27 corners.
    const std::vector<uint32_t> polygons = polygonsOf(meshes[0]);
    // Seven polygons of four indices each.
    ASSERT_EQ(polygons.size(), 7u * 4u);
    // The last quad takes corners 20 to 23, and the triangle takes 24 to 26, repeating 26.
    EXPECT_EQ(std::vector<uint32_t>(polygons.end() - 8, polygons.end()), (std::vector<uint32_t>{20, 21, 22, 23, 24, 25, 26, 26}));
    // 27 = 5 × 4 + 7 corners, each with its own point.
    EXPECT_EQ(step(meshes[0], "points").asBuffer(false).count, 27u);
}

TEST_F(UsdMeshes, SubdivisionAttributesMapOntoTheSubdivisionObject) {
    const std::string quad = pointsText(4) + "\nint[] faceVertexCounts = [4]\nint[] faceVertexIndices = [0, 1, 2, 3]\n";
    importBody("def Xform \"W\" {\n"
               "def Mesh \"Loop\" {\n" + quad + "uniform token subdivisionScheme = \"loop\"\n"
               "uniform token interpolateBoundary = \"edgeOnly\"\n"
               "uniform token triangleSubdivisionRule = \"smooth\"\n"
               "token faceVaryingLinearInterpolation = \"boundaries\"\n"
               "custom int user:subdivisionLevel = 2\n"
               "custom int subdivisionIprLevel = -1\n}\n"
               "def Mesh \"None\" {\n" + quad + "uniform token subdivisionScheme = \"none\"\n}\n"
               "def Mesh \"Bilinear\" {\n" + quad + "uniform token subdivisionScheme = \"bilinear\"\n"
               "uniform token interpolateBoundary = \"sideways\"\n}\n"
               "def Mesh \"Defaults\" {\n" + quad + "}\n"
               "}\n");
    // Loop is read as catmark, edgeOnly becomes edgesOnly, the user level 2 is kept and the
    // authored IPR level of -1 reads 0; "none" and an unset scheme give the catmark defaults.
    const struct {
        const char* mesh;
        const char* scheme;
        const char* boundary;
        const char* triangles;
        const char* fvar;
        int64_t level, iprLevel;
    } rows[] = {
        {"Loop", "catmark", "edgesOnly", "smooth", "boundaries", 2, 0},
        {"None", "catmark", "edgesAndCorners", "catmark", "cornersPlus1", 0, 0},
        // An unknown token leaves the definition's default.
        {"Bilinear", "bilinear", "edgesAndCorners", "catmark", "cornersPlus1", 0, 0},
        {"Defaults", "catmark", "edgesAndCorners", "catmark", "cornersPlus1", 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mesh);
        const Node mesh = nodeOf(std::string("/W/") + row.mesh);
        ASSERT_TRUE(mesh);
        const Input s = member(mesh, "subdivision");
        EXPECT_EQ(impl::inputNamed(s, "scheme").asString(false), row.scheme);
        EXPECT_EQ(impl::inputNamed(s, "vtxBoundaryInterp").asString(false), row.boundary);
        EXPECT_EQ(impl::inputNamed(s, "triSubdiv").asString(false), row.triangles);
        EXPECT_EQ(impl::inputNamed(s, "fvarLinearInterp").asString(false), row.fvar);
        EXPECT_EQ(impl::inputNamed(s, "level").asInt(false), row.level);
        EXPECT_EQ(impl::inputNamed(s, "iprLevel").asInt(false), row.iprLevel);
    }
}

TEST_F(UsdMeshes, SnippetNodesOverrideTheMesh) {
    importBody(R"(
def Xform "W" {
    def Mesh "M" {
        point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
        int[] faceVertexCounts = [4]
        int[] faceVertexIndices = [0, 1, 2, 3]
        custom string kesto_ksa = "subdivision mySubdiv;\\nrenderFlags myFlags;"
    }
}
)");
    const Node mesh = nodeOf("/W/M");
    ASSERT_TRUE(mesh);
    // The USDA escape makes the snippet two lines, and each declaration makes a node by that name.
    const Node subdiv = scene.findNode("mySubdiv");
    const Node flags = scene.findNode("myFlags");
    ASSERT_TRUE(subdiv && flags);
    // The subdivision node becomes the override inside the mesh's subdivision object, while the
    // render flags are held by the holder xform rather than by the mesh.
    EXPECT_EQ(impl::inputNamed(member(mesh, "subdivision"), "override").asNode(false).impl(), subdiv.impl());
    EXPECT_EQ(held(xformOf("/W/M"), "renderFlags").impl(), flags.impl());
}

}  // namespace
}  // namespace zr::kesto_sdk::test
