// The model importer on small model files written by the tests: geometry buffers, the node
// hierarchy, the root transform, the material presets and textures, merging, and the scene's
// undo and event state.

#include <cmath>

#include "kesto_sdk/import/AssimpImporter.h"
#include "tests/kesto_sdk/import/ImportTestSupport.h"

namespace zr::kesto_sdk::test {
namespace {

// A quad at z 5..6 and a triangle at z 5: one mesh of the default material.
const char* kQuadAndTriangle =
    "v 0 0 5\nv 1 0 5\nv 1 1 6\nv 0 1 6\nv 2 0 5\nv 3 0 5\nv 3 1 5\n"
    "f 1 2 3 4\nf 5 6 7\n";

// Flattens the Vec4u "polygons" buffer into four indices per polygon; a buffer of any other type
// gives an empty list, so the comparisons fail instead of reading it wrongly.
std::vector<uint32_t> polygonIndices(const Node& mesh) {
    const BufRef view = impl::inputNamed(mesh, "polygons").asBuffer(false);
    std::vector<uint32_t> out;
    if (view.type != DataType::Vec4u) return out;
    for (uint64_t i = 0; i < view.count; ++i) {
        const auto* p = static_cast<const uint32_t*>(view.element(i));
        out.insert(out.end(), p, p + 4);
    }
    return out;
}

using ModelFiles = ImportTest;

TEST_F(ModelFiles, QuadAndTriangleBecomeOneMeshWithPaddedTriangles) {
    ASSERT_EQ(import(write("quad.obj", kQuadAndTriangle)), 0);
    ASSERT_EQ(count("mesh"), 1u);
    const Node mesh = scene.nodes(String("mesh"), false).front();
    // The quad keeps its four corners, while the triangle 4, 5, 6 is padded to four by repeating
    // its last index.
    EXPECT_EQ(polygonIndices(mesh), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 6}));
    // Seven points and seven normals, one for each OBJ vertex.
    EXPECT_EQ(step(mesh, "points").asBuffer(false).count, 7u);
    EXPECT_EQ(step(mesh, "normals").asBuffer(false).count, 7u);
    // No texture coordinates: an empty buffer.
    EXPECT_EQ(step(mesh, "uvs").asBuffer(false).count, 0u);
    // The box starts from the first point, so it need not hold the origin.
    const math::Pos3 lo = member(mesh, "bboxMin").asPos3(false);
    const math::Pos3 hi = member(mesh, "bboxMax").asPos3(false);
    EXPECT_DOUBLE_EQ(lo.x, 0.0);
    EXPECT_DOUBLE_EQ(lo.z, 5.0);
    EXPECT_DOUBLE_EQ(hi.x, 3.0);
    EXPECT_DOUBLE_EQ(hi.z, 6.0);
    // Assimp's default material gives no material.
    EXPECT_EQ(count("quickMaterial"), 0u);
}

TEST_F(ModelFiles, RootGroupsAndPlacementInTheScene) {
    ASSERT_EQ(import(write("chair.obj", kQuadAndTriangle)), 0);
    ASSERT_TRUE(result);
    // The root's id is the file name put through toSimpleCID, with "unnamed" as the fallback; its
    // label is the plain file name.
    EXPECT_EQ(result.name(), String("chair.obj").toSimpleCID("unnamed"));
    EXPECT_EQ(result.displayName(), "chair.obj");
    const NodeVector children = result.children(0);
    // Two groups, "cameras" then "model", in that order.
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].name(), "cameras");
    EXPECT_EQ(children[1].name(), "model");
    EXPECT_TRUE(scene.world().children(0).contains(result));
    // An OBJ states no axes: the quarter turn, with the double cosine of a quarter turn.
    const math::Mat4 root = impl::firstStepXform(result).asMat4(false);
    EXPECT_EQ(root[1][1], 6.123233995736766e-17);
    EXPECT_EQ(root[2][2], 6.123233995736766e-17);
    // Row 1 holding 1 in column 2 sends Y to Z, and row 2 holding −1 in column 1 sends Z to −Y.
    EXPECT_EQ(root[1][2], 1.0);
    EXPECT_EQ(root[2][1], -1.0);
    // What the scene needs to render: a beauty pass, a sky and a framed camera.
    EXPECT_TRUE(scene.beautyPass());
    EXPECT_EQ(count("skyDome"), 1u);
    EXPECT_TRUE(scene.environment().isTypeOf("skyDome"));
    ASSERT_TRUE(scene.cameraPath());
    EXPECT_EQ(scene.camera().name(), "camera");
    EXPECT_TRUE(scene.findNode("camera_xf"));
    EXPECT_TRUE(scene.findNode("camera_xfl"));
    const Node lens = member(scene.camera(), "lens").asNode(false);
    EXPECT_GT(step(lens, "fStop").asReal(false), 0.0);
    EXPECT_GT(step(lens, "focusDist").asReal(false), 0.0);
}

TEST_F(ModelFiles, TheModelKeepsItsPlacementWhateverTheWorldCarries) {
    math::Mat4 shift = math::Mat4::identity();
    shift[3][0] = 4.0;
    // The world's own transform is shifted 4 along X before the import.
    impl::firstStepXform(scene.world(true)) = shift;
    ASSERT_EQ(import(write("shifted.obj", kQuadAndTriangle)), 0);
    // The root's transform undoes the world's, so the model's world placement is its own.
    const math::Mat4 root = impl::firstStepXform(result).asMat4(false);
    // The root's −4 cancels the world's +4; multiplying root by shift gives an X offset of 0 while
    // the quarter turn survives.
    EXPECT_DOUBLE_EQ(root[3][0], -4.0);
    const math::Mat4 placed = root * shift;
    EXPECT_NEAR(placed[3][0], 0.0, 1e-12);
    EXPECT_NEAR(placed[1][2], 1.0, 1e-12);
}

TEST_F(ModelFiles, MergeLeavesTheWorldAlone) {
    // With merge the root stays out of the world, and none of the render setup of a plain import
    // is added.
    ASSERT_EQ(import(write("merged.obj", kQuadAndTriangle), true), 0);
    ASSERT_TRUE(result);
    EXPECT_FALSE(scene.world().children(0).contains(result));
    EXPECT_FALSE(scene.beautyPass());
    EXPECT_EQ(count("skyDome"), 0u);
    EXPECT_EQ(count("camera"), 0u);
}

TEST_F(ModelFiles, PentagonIsTriangulated) {
    ASSERT_EQ(import(write("pentagon.obj", "v 0 0 0\nv 2 0 0\nv 3 1 0\nv 1 2 0\nv -1 1 0\nf 1 2 3 4 5\n")), 0);
    ASSERT_EQ(count("mesh"), 1u);
    const std::vector<uint32_t> polygons = polygonIndices(scene.nodes(String("mesh"), false).front());
    // Five corners become three triangles, so 12 indices, each triangle padded so its third and
    // fourth indices match.
    ASSERT_EQ(polygons.size(), 12u);
    for (size_t p = 0; p < polygons.size(); p += 4) EXPECT_EQ(polygons[p + 2], polygons[p + 3]);
}

TEST_F(ModelFiles, AsciiStlGetsTheQuarterTurn) {
    const std::string stl =
        "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\n"
        "endfacet\nendsolid t\n";
    // ASCII STL, like OBJ, states no axes and gets the same quarter turn.
    ASSERT_EQ(import(write("tri.stl", stl)), 0);
    const math::Mat4 root = impl::firstStepXform(result).asMat4(false);
    EXPECT_EQ(root[1][1], 6.123233995736766e-17);
    EXPECT_EQ(root[2][1], -1.0);
    EXPECT_EQ(count("mesh"), 1u);
}

// One material per row of the preset rules; each drives one face of its own.
const char* kMaterials =
    "newmtl glass\nKd 0.2 0.4 0.6\nd 0.5\n"
    "newmtl metal\nKd 1 1 1\nKs 0.5 0.5 0.5\nNs 50\nillum 2\n"
    "newmtl gouraud\nKd 1 1 1\nKs 0.5 0.5 0.5\nNs 50\nillum 1\n"
    "newmtl plain\nKd 0.5 0.25 0.125\n"
    "newmtl bright\nKd 200 120 40\n"
    "newmtl textured\nKd 1 1 1\nKs 0.5 0.5 0.5\nNs 50\nillum 2\nmap_Kd brick.png\n"
    "newmtl missing\nKd 1 1 1\nmap_Kd nowhere.png\n";

// Each of the seven faces gets three fresh vertices at x = i, and since OBJ indices start at 1 the
// face indices run 1 2 3, 4 5 6, and so on, with `v` moving on by 3.
std::string materialObj() {
    std::string obj = "mtllib presets.mtl\n";
    const char* names[] = {"glass", "metal", "gouraud", "plain", "bright", "textured", "missing"};
    int v = 1;
    for (int i = 0; i < 7; ++i) {
        obj += "v " + std::to_string(i) + " 0 0\nv " + std::to_string(i) + " 1 0\nv " + std::to_string(i) + " 0 1\n";
        obj += std::string("usemtl ") + names[i] + "\nf " + std::to_string(v) + " " + std::to_string(v + 1) + " " +
               std::to_string(v + 2) + "\n";
        v += 3;
    }
    return obj;
}

TEST_F(ModelFiles, MaterialPresets) {
    write("presets.mtl", kMaterials);
    // The texture file's content is never looked at here: only its place under "textures" and its
    // path.
    write("textures/brick.png", "not really a picture");
    ASSERT_EQ(import(write("presets.obj", materialObj())), 0);

    struct Row {
        const char* label;
        const char* type;
        double roughness;   // negative: not checked
        double specularity; // negative: not checked
    };
    // The expected roughness is about 27.22 for the two materials with Ns 50 and about 81.65 for
    // "plain", which has no Ks or Ns; illum 2 alone tells "metal" from "gouraud".
    const Row rows[] = {
        {"metal", "metal", std::sqrt(2.0 / 27.0) * 100.0, -1.0},
        {"gouraud", "plastic", std::sqrt(2.0 / 27.0) * 100.0, 0.5},
        {"plain", "plastic", std::sqrt(2.0 / 3.0) * 100.0, 0.5},
        {"bright", "plastic", -1.0, -1.0},
        {"textured", "plastic", -1.0, -1.0},
        {"missing", "plastic", -1.0, -1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const Node material = labelled("quickMaterial", row.label);
        ASSERT_TRUE(material);
        EXPECT_EQ(member(material, "type").asString(false), row.type);
        if (row.roughness >= 0.0) {
            EXPECT_NEAR(member(material, "roughness").asReal(false), row.roughness, 1e-4);
        }
        if (row.specularity >= 0.0) {
            EXPECT_NEAR(member(material, "specularity").asReal(false), row.specularity, 1e-6);
        }
        // The tag that later imports find the node by.
        EXPECT_EQ(member(material, "name").meta(String(), AttrType::Null)["aiName"].asString(false), material.name());
    }
    const Node glass = labelled("quickMaterial", "glass");
    ASSERT_TRUE(glass);
    // Transparency (d 0.5) makes glass an archGlass with an ior of 1.51.
    EXPECT_EQ(member(glass, "type").asString(false), "archGlass");
    EXPECT_DOUBLE_EQ(member(glass, "ior").asReal(false), 1.51);

    const math::Rgba bright = member(labelled("quickMaterial", "bright"), "color").asRgba(false);
    // Kd 200 120 40 comes back as 1.0 in every channel, alpha included.
    EXPECT_EQ(bright.r, 1.0);
    EXPECT_EQ(bright.g, 1.0);
    EXPECT_EQ(bright.b, 1.0);
    EXPECT_EQ(bright.a, 1.0);

    // The texture is found in the model folder's "textures" folder and drives the colour.
    const Node textured = labelled("quickMaterial", "textured");
    const Output source = member(textured, "color").output();
    ASSERT_TRUE(source);
    // The colour is driven by a file node named after the material with "_file", pointing into the
    // model folder's "textures" folder even though the MTL names only "brick.png".
    EXPECT_EQ(source.node().name(), textured.name() + "_file");
    EXPECT_EQ(source.node().asPath(), String((std::filesystem::path(dir()) / "textures" / "brick.png").c_str()));
    EXPECT_TRUE(logged(log, LogType::Warning, "Failed to find texture: nowhere.png"));
    // A texture that cannot be found is only warned about; the colour input stays unconnected.
    EXPECT_FALSE(member(labelled("quickMaterial", "missing"), "color").connected());

    // Every face carries its own material on its own transform.
    EXPECT_EQ(count("quickMaterial"), 7u);
}

TEST_F(ModelFiles, SecondMergedImportReusesTheMaterials) {
    write("presets.mtl", kMaterials);
    const std::string path = write("presets.obj", materialObj());
    ASSERT_EQ(import(path, true), 0);
    const uint64_t materials = count("quickMaterial");
    ASSERT_EQ(import(path, true), 0);
    // The second merge finds the seven materials by their tag and makes none anew, while the
    // meshes double from 7 to 14.
    EXPECT_EQ(count("quickMaterial"), materials);
    EXPECT_EQ(count("mesh"), 14u);
}

TEST_F(ModelFiles, UndoAndEventsComeBackAsTheyWere) {
    const std::string path = write("quad.obj", kQuadAndTriangle);
    scene.enableUndo();
    scene.enableEvents();
    ASSERT_EQ(import(path), 0);
    EXPECT_TRUE(scene.undoEnabled());
    EXPECT_TRUE(scene.eventsEnabled());
    // The import leaves undo and events enabled as they were and adds nothing to the undo list.
    EXPECT_TRUE(scene.undoList().empty());

    scene.disableUndo();
    ASSERT_EQ(import(path), 0);
    EXPECT_FALSE(scene.undoEnabled());
    EXPECT_TRUE(scene.eventsEnabled());
    // A failing read restores them too.
    scene.enableUndo();
    // A file that does not exist answers 1, and the undo and event flags still come back.
    EXPECT_EQ(import(dir() + "/absent.obj"), 1);
    EXPECT_TRUE(scene.undoEnabled());
    EXPECT_TRUE(scene.eventsEnabled());
}

TEST_F(ModelFiles, RelativeIdsDependOnTheFileNameOnly) {
    // The variable is set only while a and b are made and unset before c and d, so one chair.obj
    // name in folders a and b gives one id, while the full paths give two.
    setenv("KESTO_IMPORT_RELATIVE", "1", 1);
    const String a = impl::AssimpImporter(String((dir() + "/a/chair.obj").c_str()), scene, result, nullptr, false).shortId();
    const String b = impl::AssimpImporter(String((dir() + "/b/chair.obj").c_str()), scene, result, nullptr, false).shortId();
    unsetenv("KESTO_IMPORT_RELATIVE");
    const String c = impl::AssimpImporter(String((dir() + "/a/chair.obj").c_str()), scene, result, nullptr, false).shortId();
    const String d = impl::AssimpImporter(String((dir() + "/b/chair.obj").c_str()), scene, result, nullptr, false).shortId();
    EXPECT_EQ(a, b);
    EXPECT_NE(c, d);
    EXPECT_LE(a.len(), 8u);
}

TEST(ModelReadFlags, DaeFilesFlipUvs) {
    // A .dae file, in either case, adds the 0x800000 bit to the base flags that every other file
    // gets.
    EXPECT_EQ(impl::modelReadFlags("/m/duck.DAE"), 0x201040u | 0x800000u);
    EXPECT_EQ(impl::modelReadFlags("/m/duck.dae"), 0x201040u | 0x800000u);
    EXPECT_EQ(impl::modelReadFlags("/m/box.fbx"), 0x201040u);
}

}  // namespace
}  // namespace zr::kesto_sdk::test
