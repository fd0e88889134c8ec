// Mesh materials: the mesh's bound material on its holder, and one `materials` element per
// material-bound face subset whose indices name the polygons the faces became. The mesh reader
// runs here over stages read in memory, with material nodes put into the reader's material
// cache beforehand, so that what the material reader makes plays no part.

#include <string>
#include <vector>

#include "kesto_sdk/import/UsdMeshMaterials.h"
#include "kesto_sdk/import/UsdNaming.h"
#include "tests/kesto_sdk/import/UsdPrimTestSupport.h"

namespace zr::kesto_sdk::test {
namespace {

// The tests call the reader in a fixed order. `prepare` builds the stage and importer and fills
// the material cache. Then `readMesh` reads one mesh prim below a newly made holder xform and
// returns that holder, whose `materials` array `elements`, `materialOf` and `indicesOf` take
// apart. `subsetPolygons` is also checked on its own against a table of face counts. The last two
// tests reach the same subsets through a whole import and through a fixture file.
std::vector<uint32_t> uints(const BufRef& view) {
    std::vector<uint32_t> out;
    // Only 32-bit unsigned buffers are read; any other element type yields an empty vector, the
    // same result an element with no indices gives.
    if (view.type != DataType::UInt32) return out;
    for (uint64_t i = 0; i < view.count; ++i) out.push_back(*static_cast<const uint32_t*>(view.element(i)));
    return out;
}

// Face vertex counts [4, 6, 2, 5, 3]: polygons 0 | 1, 2 | none | 3, 4 | 5.
const char* const kMixedFaces = R"(
        point3f[] points = [(0, 0, 0), (1, 0, 0), (2, 0, 0), (3, 0, 0), (4, 0, 0), (5, 0, 0)]
        int[] faceVertexCounts = [4, 6, 2, 5, 3]
        int[] faceVertexIndices = [0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 0, 1, 0, 1, 2, 3, 4, 0, 1, 2]
)";

// Two quads sharing the edge between vertices 1 and 2, so faces and polygons are numbered alike:
// face 0 is polygon 0 and face 1 is polygon 1.
const char* const kQuads = R"(
        point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (2, 0, 0), (2, 1, 0)]
        int[] faceVertexCounts = [4, 4]
        int[] faceVertexIndices = [0, 1, 2, 3, 1, 4, 5, 2]
)";

// Writes one GeomSubset child prim as USDA. `binding` is pasted in as written, so an empty string
// makes an unbound subset and two lines can be passed joined by a newline. `family` and
// `elementType` default to the material-bind family and face elements; the tests change them to
// show that subsets of another family or element type make no element.
std::string subset(const char* name, const char* indices, const std::string& binding,
                   const char* family = "materialBind", const char* elementType = "face") {
    return std::string("        def GeomSubset \"") + name + "\" {\n            uniform token elementType = \"" +
           elementType + "\"\n            uniform token familyName = \"" + family + "\"\n            int[] indices = " +
           indices + "\n            " + binding + "\n        }\n";
}

class UsdMeshMaterials : public UsdPrimTest {
protected:
    // The reader was handed this fixture's scene, result and stage, so it is destroyed first, then
    // the stage, and only then does the base fixture's own teardown run.
    void TearDown() override {
        m_reader.reset();
        m_stage.reset();
        UsdPrimTest::TearDown();
    }
    // A reader over the in-memory stage of `body`, whose material cache holds `materials`
    // (prim path, node) under the path keys the readers use.
    void prepare(const std::string& body, const std::vector<std::pair<const char*, Node>>& materials) {
        m_stage = stageOf(body);
        // An ASSERT inside a void helper leaves only `prepare`; the calling test carries on, with
        // the failure already recorded.
        ASSERT_TRUE(m_stage);
        m_reader = std::make_unique<impl::UsdImporter>(String("mem.usda"), scene, result, nullptr, false);
        // These fields are set by hand because no import runs here. The stage is the one parsed
        // from `body`, keys start at "root" (hence the warnings naming 'root/M'), and the binding
        // purposes tried are full, preview and the empty all-purpose one.
        m_reader->stage = m_stage;
        m_reader->rootName = String("root");
        m_reader->materialBindingPurposes = StringVector{String("full"), String("preview"), String("")};
        for (const auto& [path, node] : materials) {
            const usd::Prim prim = primOf(m_stage, path);
            ASSERT_TRUE(prim.valid()) << path;
            // The key is built with the same `primPathKey` the reader uses, so the reader's lookup
            // for a bound prim finds this node. A null `Node` may be cached as well, as the
            // "/Empty" entry is.
            m_reader->materialCache.set(impl::primPathKey(m_reader->rootName, prim), node);
        }
    }
    // The mesh at `path` read below a new holder "<name>_xf"; the holder.
    Node readMesh(const char* path, Node inherited, Node holderMaterial = Node(nullptr)) {
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a helper that returns a
        // value.
        const usd::Prim prim = primOf(m_stage, path);
        EXPECT_TRUE(prim.valid()) << path;
        const String key = impl::primPathKey(m_reader->rootName, prim);
        // The holder name comes from the key, so reading the same mesh twice asks for the same
        // "<name>_xf" name again.
        const String name = key.toSimpleCID("unnamed");
        Node holder = scene.createNode("xform", name + "_xf", "");
        // Presetting the holder's material lets a test tell "left unchanged" apart from "set to
        // null".
        if (holderMaterial) member(holder, "material") = holderMaterial;
        Node made(nullptr);
        bool existed = false;
        // The made mesh node and the `existed` flag are outputs of the reader that these tests
        // never look at; only the holder is returned.
        EXPECT_TRUE(m_reader->readMesh(made, &existed, inherited, holder, prim, name, name, key)) << path;
        return holder;
    }
    Node material(const char* type, const char* name) { return scene.createNode(type, name, ""); }

    // Copies the inputs of the holder's `materials` array in their order, which the tests match
    // against the order of the subsets that made them.
    static std::vector<Input> elements(const Node& holder) {
        std::vector<Input> out;
        for (const Input& e : member(holder, "materials").inputs()) out.push_back(e);
        return out;
    }
    // An element without a material gives a null node, which the tests check with EXPECT_FALSE.
    static Node materialOf(const Input& element) { return impl::inputNamed(element, "material").asNode(false); }
    static std::vector<uint32_t> indicesOf(const Input& element) {
        return uints(impl::inputNamed(element, "indices").asBuffer(false));
    }

    std::shared_ptr<usd::Stage> m_stage;
    std::unique_ptr<impl::UsdImporter> m_reader;
};

// Face counts [4, 6, 2, 5, 3, 1, 7] split into polygons 0 | 1, 2 | none | 3, 4 | 5 | none | 6, 7,
// 8. A quad or a triangle keeps one polygon, a pentagon or hexagon gives two, the heptagon a fan
// of two quads and a triangle, and a face of fewer than three vertices gives none.
TEST(UsdSubsetPolygons, FaceIndicesBecomeThePolygonsOfTheirFaces) {
    const usd::Array<int32_t> counts(std::vector<int32_t>{4, 6, 2, 5, 3, 1, 7});
    const struct {
        const char* name;
        std::vector<int32_t> faces;
        std::vector<uint32_t> polygons;
        uint64_t dropped;
    } rows[] = {
        {"Quads and triangles stay", {0, 4}, {0, 5}, 0},
        {"An n-gon gives all its polygons", {1, 3}, {1, 2, 3, 4}, 0},
        {"A heptagon gives three", {6}, {6, 7, 8}, 0},
        {"Degenerate faces give none", {2, 5}, {}, 2},
        {"Out of range and negative are dropped", {7, -1, 1000000, 0}, {0}, 3},
        {"Order and repeats are kept", {3, 0, 3}, {3, 4, 0, 3, 4}, 0},
        {"No faces", {}, {}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts at 99 so that each row checks the dropped count is set, not added to.
        uint64_t dropped = 99;
        // Dropped counts faces left out for any reason: in the fourth row the two degenerate
        // faces, in the fifth the faces 7 (one past the last), -1 and 1000000, while face 0 still
        // gives polygon 0.
        EXPECT_EQ(impl::subsetPolygons(counts, usd::Array<int32_t>(row.faces), dropped), row.polygons);
        EXPECT_EQ(dropped, row.dropped);
    }
    uint64_t dropped = 0;
    // With no face counts at all, every face index is out of range, so face 0 is dropped and the
    // result is empty.
    EXPECT_TRUE(impl::subsetPolygons(usd::Array<int32_t>(), usd::Array<int32_t>(std::vector<int32_t>{0}), dropped).empty());
    EXPECT_EQ(dropped, 1u);
}

TEST_F(UsdMeshMaterials, BoundMaterialIsSetUnlessItIsTheCurrentOne) {
    prepare(std::string(R"(
def Material "A" { }
def Material "Empty" { }
def Mesh "ToA" ( prepend apiSchemas = ["MaterialBindingAPI"] ) {
    rel material:binding = </A>
)") + kQuads + R"(}
def Mesh "ToEmpty" ( prepend apiSchemas = ["MaterialBindingAPI"] ) {
    rel material:binding = </Empty>
)" + kQuads + "}\n",
            {{"/A", material("quickMaterial", "matA")}, {"/Empty", Node(nullptr)}});
    // matA was created in the argument list of `prepare`, so it is looked up by name here.
    const Node a = scene.findNode("matA");
    const Node other = material("quickMaterial", "other");
    const Node sentinel = material("quickMaterial", "sentinel");
    const struct {
        const char* name;
        const char* mesh;
        Node inherited;
        bool expectSet;
        Node expected;
    } rows[] = {
        {"Same as inherited: not set", "/ToA", a, false, sentinel},
        {"Nothing inherited", "/ToA", Node(nullptr), true, a},
        {"Other inherited", "/ToA", other, true, a},
        // A cached null node differs from a material inherited: the holder's material is cleared.
        {"Null node against a material", "/ToEmpty", other, true, Node(nullptr)},
        {"Null node against nothing", "/ToEmpty", Node(nullptr), false, sentinel},
    };
    // Every row reads its mesh below a holder preset to `sentinel`, so the holder still shows
    // `sentinel` where the reader left the material alone, and the bound node, or null, where it
    // wrote one.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Nodes are compared by identity through `impl()`; a null expected node means the reader
        // wrote a null material over the sentinel.
        const Node holder = readMesh(row.mesh, row.inherited, sentinel);
        EXPECT_EQ(held(holder, "material").impl(), row.expected.impl());
        // No subset: the materials array keeps its one default element untouched.
        for (const Input& element : elements(holder)) {
            EXPECT_FALSE(materialOf(element));
            EXPECT_TRUE(indicesOf(element).empty());
        }
        // Each row for a mesh makes a holder under the same derived name, so the previous holder
        // is removed before the next row creates its own.
        scene.removeNode(holder);
    }
}

TEST_F(UsdMeshMaterials, SubsetsBecomeMaterialElements) {
    std::string body = R"(
def Material "A" { }
def Material "B" { }
def Mesh "M" ( prepend apiSchemas = ["MaterialBindingAPI"] ) {
    rel material:binding = </A>
    uniform token subsetFamily:materialBind:familyType = "partition"
)";
    // The two quads give one polygon per face, so the subsets' face indices come back unchanged as
    // polygon indices.
    body += kQuads;
    body += subset("first", "[0]", "rel material:binding = </A>");
    body += subset("second", "[1]", "rel material:binding = </B>");
    body += "}\n";
    prepare(body, {{"/A", material("quickMaterial", "matA")}, {"/B", material("quickMaterial", "matB")}});
    // Nothing is inherited, so the mesh's own binding to A is set on the holder, and subset
    // elements bound to A are then compared against that material.
    const Node holder = readMesh("/M", Node(nullptr));
    EXPECT_EQ(held(holder, "material").name(), "matA");
    const std::vector<Input> list = elements(holder);
    ASSERT_EQ(list.size(), 2u);
    // The subset bound to the mesh's own material keeps the main one: a null material.
    EXPECT_FALSE(materialOf(list[0]));
    EXPECT_EQ(indicesOf(list[0]), std::vector<uint32_t>{0});
    EXPECT_EQ(materialOf(list[1]).name(), "matB");
    EXPECT_EQ(indicesOf(list[1]), std::vector<uint32_t>{1});
}

TEST_F(UsdMeshMaterials, SubsetBindingsAndTheSubsetsThatAreSkipped) {
    // M has no binding of its own. Of its seven subsets, the other family, the point subset and
    // the unbound one make no element, which leaves four elements in the order the subsets were
    // written.
    std::string body = R"(
def Scope "Scene" {
    def Scope "Looks" {
        def Material "Red" { }
    }
}
def Material "Blue" { }
def Material "Glow" { }
def Mesh "M" {
)";
    body += kMixedFaces;
    // Named through the text whose root does not exist: the same path below /Scene.
    body += subset("viaScene", "[0]", "custom token sg:material:binding = \"/Missing/Looks/Red\"\n"
                                      "            rel material:binding = </Blue>");
    // The text wins over the relationship when its prim exists.
    body += subset("viaText", "[1]", "custom token sg:material:binding = \"/Blue\"\n"
                                     "            rel material:binding = </Scene/Looks/Red>");
    body += subset("otherFamily", "[3]", "rel material:binding = </Blue>", "notMaterialBind");
    body += subset("points", "[3]", "rel material:binding = </Blue>", "materialBind", "point");
    body += subset("unbound", "[3]", "");
    body += subset("emitter", "[4]", "rel material:binding = </Glow>");
    body += subset("noSuchMaterial", "[3]", "rel material:binding = </Nowhere>");
    body += "}\n";
    // Red is cached under its real path /Scene/Looks/Red, which is where the text with the missing
    // root has to land for the first element to find it.
    prepare(body, {{"/Scene/Looks/Red", material("quickMaterial", "red")},
                   {"/Blue", material("quickMaterial", "blue")},
                   {"/Glow", material("emitter", "glow")}});
    // Only `readMesh` runs, so each binding is resolved against the cache entries above.
    const Node holder = readMesh("/M", Node(nullptr));
    EXPECT_FALSE(held(holder, "material"));
    const std::vector<Input> list = elements(holder);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(materialOf(list[0]).name(), "red");
    EXPECT_EQ(indicesOf(list[0]), std::vector<uint32_t>{0});
    EXPECT_EQ(materialOf(list[1]).name(), "blue");
    // Face 1 has six vertices, so the one face of the viaText subset becomes polygons 1 and 2.
    EXPECT_EQ(indicesOf(list[1]), (std::vector<uint32_t>{1, 2}));
    // An emitter is not assigned to a subset: the element keeps only its polygons.
    EXPECT_FALSE(materialOf(list[2]));
    // Face 4 is the final triangle, which is polygon 5 in the split of kMixedFaces.
    EXPECT_EQ(indicesOf(list[2]), std::vector<uint32_t>{5});
    EXPECT_TRUE(logged(log, LogType::Warning,
                       "USD: Skipping unsupported assignment of emitter 'glow' to geom subset 4 of 'root/M'."));
    // A binding to a prim that is no material still takes its element, without a material.
    EXPECT_FALSE(materialOf(list[3]));
    // Face 3 is the pentagon, which becomes polygons 3 and 4.
    EXPECT_EQ(indicesOf(list[3]), (std::vector<uint32_t>{3, 4}));
}

TEST_F(UsdMeshMaterials, SubsetFacesAreRemappedOntoTheSplitPolygons) {
    std::string body = "def Material \"A\" { }\ndef Material \"B\" { }\ndef Mesh \"M\" {\n    uniform token orientation = \"leftHanded\"\n";
    body += kMixedFaces;
    // Face 1 gives polygons 1 and 2, the two-vertex face 2 is dropped (one drop), and face 3 gives
    // polygons 3 and 4.
    body += subset("ngons", "[1, 2, 3]", "rel material:binding = </A>");
    // Face 0 gives polygon 0 and face 4 gives polygon 5, while 7 and -1 are dropped (two drops).
    // The left-handed orientation does not change these numbers.
    body += subset("invalid", "[0, 4, 7, -1]", "rel material:binding = </B>");
    body += "}\n";
    prepare(body, {{"/A", material("quickMaterial", "a")}, {"/B", material("quickMaterial", "b")}});
    const Node holder = readMesh("/M", Node(nullptr));
    const std::vector<Input> list = elements(holder);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(indicesOf(list[0]), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(indicesOf(list[1]), (std::vector<uint32_t>{0, 5}));
    // One warning per subset, however many of its indices were dropped.
    size_t dropWarnings = 0;
    // Any warning containing the drop message is counted, whatever follows it, so a second drop
    // warning for either subset would raise the count above two.
    for (const std::string& line : log.texts(LogType::Warning)) dropWarnings += line.find("USD: Dropped") != std::string::npos;
    EXPECT_EQ(dropWarnings, 2u);
    EXPECT_TRUE(logged(log, LogType::Warning, "USD: Dropped 1 face indices of geom subset 0 of 'root/M'"));
    EXPECT_TRUE(logged(log, LogType::Warning, "USD: Dropped 2 face indices of geom subset 1 of 'root/M'"));
    // The mesh has six polygons: every index kept names one of them.
    const NodeVector meshes = scene.nodes(String("mesh"), false);
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(member(meshes[0], "polygons").asBuffer(false).count, 6u);
}

TEST_F(UsdMeshMaterials, ImportedMeshesCarryTheirSubsets) {
    // Here a full import resolves the bindings itself; the materials are defined after the mesh,
    // under /W/Looks, and the holder is found by the mesh's prim path.
    std::string body = "def Xform \"W\" {\n    def Mesh \"M\" {\n";
    body += kMixedFaces;
    body += subset("first", "[3]", "rel material:binding = </W/Looks/A>");
    body += subset("second", "[0, 4]", "rel material:binding = </W/Looks/B>");
    body += "    }\n    def Scope \"Looks\" {\n        def Material \"A\" { }\n        def Material \"B\" { }\n    }\n}\n";
    importBody(body);
    const Node holder = xformOf("/W/M");
    ASSERT_TRUE(holder);
    const std::vector<Input> list = elements(holder);
    ASSERT_EQ(list.size(), 2u);
    // Face 3, the pentagon, gives polygons 3 and 4; faces 0 and 4 give polygons 0 and 5.
    EXPECT_EQ(indicesOf(list[0]), (std::vector<uint32_t>{3, 4}));
    EXPECT_EQ(indicesOf(list[1]), (std::vector<uint32_t>{0, 5}));
}

TEST_F(UsdMeshMaterials, RealSphereWithFaceSubsets) {
    USD_IMPORT_REQUIRE_FIXTURES();
    const std::string path = usdFixturesDir() +
                             "/openusd/pxr/usd/usdShade/testenv/testUsdShadeMaterialBindFaceSubset/baseline/"
                             "SphereWithMaterialBind.usda";
    ASSERT_EQ(import(path), impl::kImportOk);
    const Node holder = xformOf("/Sphere/Mesh");
    ASSERT_TRUE(holder);
    // Eight quads and eight triangles, one polygon each: the subsets' faces are their polygons.
    const NodeVector meshes = scene.nodes(String("mesh"), false);
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(member(meshes[0], "polygons").asBuffer(false).count, 16u);
    const std::vector<Input> list = elements(holder);
    ASSERT_EQ(list.size(), 3u);
    // The three subsets cover polygons 0 to 3, 4 to 11 and 12 to 15, so each of the 16 polygons
    // appears exactly once.
    EXPECT_EQ(indicesOf(list[0]), (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(indicesOf(list[1]), (std::vector<uint32_t>{4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(indicesOf(list[2]), (std::vector<uint32_t>{12, 13, 14, 15}));
    // No index of this sphere's subsets was dropped, so no warning of that kind is expected.
    EXPECT_FALSE(logged(log, LogType::Warning, "face indices of geom subset"));
}

}  // namespace
}  // namespace zr::kesto_sdk::test
