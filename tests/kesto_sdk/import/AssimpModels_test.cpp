// The model importer on real files that no one here wrote: Debian's assimp-testmodels. A table
// of chosen files checked against what Assimp itself reads from them, and a sweep over the
// package.

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "kesto_sdk/import/AssimpImporter.h"
#include "tests/kesto_sdk/import/ImportTestSupport.h"

// Debian's Assimp is not built with the sanitizers; what it keeps until exit is not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libassimp.so\n"; }

namespace zr::kesto_sdk::test {
namespace {

namespace fs = std::filesystem;

const fs::path kModels = "/usr/share/assimp/models";

// What Assimp reads from a file with the importer's own flags.
struct AssimpView {
    uint64_t meshes = 0, points = 0, polygons = 0;  // of the usable meshes, each counted once
    uint64_t instanceXforms = 0;                     // Assimp nodes below the root, and sub-transforms
    uint64_t cameraRigs = 0;
    // Per usable mesh label: the box of its vertices.
    std::multimap<std::string, std::pair<aiVector3D, aiVector3D>> boxes;
};

bool usable(const aiMesh* m) {
    return impl::AssimpImporter::describeMeshProblem(m, "m").isEmpty();
}

void walk(const aiScene* s, const aiNode* node, AssimpView& view, std::set<const aiMesh*>& seen) {
    if (!node || (node->mNumMeshes == 0 && node->mNumChildren == 0)) return;
    unsigned int placed = 0;
    for (unsigned int k = 0; k < node->mNumMeshes; ++k) {
        const aiMesh* m = s->mMeshes[node->mMeshes[k]];
        if (!usable(m)) continue;
        ++placed;
        if (!seen.insert(m).second) continue;
        ++view.meshes;
        view.points += m->mNumVertices;
        view.polygons += m->mNumFaces;
        aiVector3D lo = m->mVertices[0], hi = m->mVertices[0];
        for (unsigned int v = 1; v < m->mNumVertices; ++v)
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], m->mVertices[v][a]);
                hi[a] = std::max(hi[a], m->mVertices[v][a]);
            }
        view.boxes.emplace(std::string(m->mName.C_Str()).empty() ? "aiMesh" : m->mName.C_Str(), std::make_pair(lo, hi));
    }
    if (node != s->mRootNode) view.instanceXforms += 1;
    if (node->mNumMeshes > 1) view.instanceXforms += placed;
    for (unsigned int i = 0; i < node->mNumChildren; ++i) walk(s, node->mChildren[i], view, seen);
}

AssimpView readWithAssimp(const std::string& path) {
    AssimpView view;
    Assimp::Importer importer;
    impl::configureModelReader(importer);
    const unsigned int flags = impl::modelReadFlags(path.c_str());
    const aiScene* s = importer.ReadFile(path, flags);
    if (s && impl::AssimpImporter::hasNonTriQuadFaces(s, s->mRootNode))
        s = importer.ApplyPostProcessing(flags | aiProcess_Triangulate);
    if (!s) return view;
    std::set<const aiMesh*> seen;
    walk(s, s->mRootNode, view, seen);
    for (unsigned int c = 0; c < s->mNumCameras; ++c)
        if (s->mRootNode->FindNode(s->mCameras[c]->mName)) ++view.cameraRigs;
    return view;
}

// Every node of `root`'s subtree.
void descendants(const Node& root, std::vector<Node>& out) {
    for (const Node& child : root.children(0)) {
        out.push_back(child);
        descendants(child, out);
    }
}

class AssimpModels : public ImportTest {
protected:
    void SetUp() override {
        if (!fs::is_directory(kModels)) GTEST_SKIP() << "assimp-testmodels is not installed (" << kModels << ")";
        ImportTest::SetUp();
    }
};

struct Row {
    const char* file;
    const char* presets;  // the material presets made, sorted, as "type type ..."
    uint64_t textures;    // diffuse maps found and linked
    bool defaultCamera;   // the file has no camera: the scene gets the default rig
};

std::string presetsOf(Scene& scene) {
    std::vector<std::string> types;
    for (const Node& m : scene.nodes(String("quickMaterial"), false))
        types.emplace_back(impl::inputNamed(m, "type").asString(false).buf());
    std::sort(types.begin(), types.end());
    std::string out;
    for (const std::string& t : types) out += (out.empty() ? "" : " ") + t;
    return out;
}

TEST_F(AssimpModels, ChosenFilesMatchWhatAssimpReads) {
    // Presets and textures worked out from each file's materials (Assimp's own values):
    // box.obj "Default" grey; spider.obj four textured materials, their maps named with
    // backslashes beside the file; duck.dae its duckCM.tga beside it; phong_cube.fbx has
    // opacity 0.5; box.fbx a faint specular (0.035) on a yellow diffuse; the STL only Assimp's
    // default material, which gives none.
    const Row rows[] = {
        {"OBJ/box.obj", "plastic", 0, true},
        {"OBJ/spider.obj", "plastic plastic plastic plastic", 4, true},
        {"Collada/duck.dae", "plastic", 1, false},
        {"FBX/box.fbx", "plastic", 0, true},
        {"FBX/phong_cube.fbx", "archGlass", 0, true},
        {"STL/Spider_ascii.stl", "", 0, true},
        {"3DS/fels.3ds", "plastic", 0, true},
        {"PLY/cube.ply", "plastic", 0, true},
        {"BLEND/box.blend", "plastic", 0, false},
    };
    for (const Row& row : rows) {
        const std::string path = (kModels / row.file).string();
        SCOPED_TRACE(path);
        scene = Scene();
        ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
        const AssimpView expected = readWithAssimp(path);
        ASSERT_GT(expected.meshes, 0u);
        ASSERT_EQ(import(path), 0);

        EXPECT_EQ(count("mesh"), expected.meshes);
        uint64_t points = 0, polygons = 0;
        for (const Node& mesh : scene.nodes(String("mesh"), false)) {
            const BufRef p = step(mesh, "points").asBuffer(false);
            points += p.count;
            polygons += member(mesh, "polygons").asBuffer(false).count;
            EXPECT_EQ(step(mesh, "normals").asBuffer(false).count, p.count);
            // The mesh box is the box of its vertices as Assimp gives them.
            const auto range = expected.boxes.equal_range(mesh.displayName().buf());
            bool matched = false;
            const math::Pos3 lo = member(mesh, "bboxMin").asPos3(false);
            const math::Pos3 hi = member(mesh, "bboxMax").asPos3(false);
            for (auto it = range.first; it != range.second && !matched; ++it) {
                matched = true;
                for (int a = 0; a < 3; ++a)
                    matched = matched && lo[a] == it->second.first[a] && hi[a] == it->second.second[a];
            }
            EXPECT_TRUE(matched) << "box of " << mesh.displayName().buf();
        }
        EXPECT_EQ(points, expected.points);
        EXPECT_EQ(polygons, expected.polygons);

        std::vector<Node> below;
        descendants(scene.findNode("model"), below);
        EXPECT_EQ(uint64_t(std::count_if(below.begin(), below.end(), [](const Node& n) { return n.type() == "xform"; })),
                  expected.instanceXforms);
        EXPECT_EQ(scene.findNode("cameras").children(0).size(), expected.cameraRigs);
        EXPECT_EQ(presetsOf(scene), row.presets);
        EXPECT_EQ(count("fileTexture"), row.textures);
        ASSERT_TRUE(scene.camera());
        EXPECT_EQ(scene.camera().name() == "camera", row.defaultCamera);
    }
}

// Files without geometry give their cameras and nothing to draw: Assimp, left to itself, adds a
// placeholder mesh ("SkeletonMaterial") for the node hierarchy, which the file does not hold.
TEST_F(AssimpModels, FilesWithoutGeometryPlaceNoMesh) {
    const struct {
        const char* file;
        uint64_t cameraRigs;
    } rows[] = {{"Collada/cameras.dae", 3}, {"Collada/lights.dae", 0}};
    for (const auto& row : rows) {
        const std::string path = (kModels / row.file).string();
        SCOPED_TRACE(path);
        scene = Scene();
        ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
        ASSERT_EQ(import(path), 0);
        EXPECT_EQ(count("mesh"), 0u);
        EXPECT_EQ(count("quickMaterial"), 0u);
        std::vector<Node> placed;
        descendants(scene.findNode("model"), placed);
        EXPECT_TRUE(placed.empty());
        EXPECT_EQ(scene.findNode("cameras").children(0).size(), row.cameraRigs);
        EXPECT_EQ(readWithAssimp(path).cameraRigs, row.cameraRigs);
        // Without a camera of its own the scene gets the default one.
        ASSERT_TRUE(scene.camera());
        EXPECT_EQ(scene.camera().name() == "camera", row.cameraRigs == 0);
    }
}

}  // namespace
}  // namespace zr::kesto_sdk::test

namespace zr::kesto_sdk::test {
namespace {

// Files that Assimp itself cannot survive, with the importer's flags or without: it dies on the
// two RAW files (a segmentation fault inside its RAW reader) and asks for more memory than any
// machine has on OutOfMemory.off. Those faults are Assimp's, not the importer's.
const std::set<std::string> kFatalToAssimp = {"RAW/WithColor.raw", "RAW/WithTexture.raw", "invalid/OutOfMemory.off"};

// The package's files, sorted: every file of at most 512 KB and every third larger one (the
// large ones take long under the sanitizers and repeat the small ones' formats).
std::vector<fs::path> sweepFiles() {
    std::vector<fs::path> all;
    for (const auto& entry : fs::recursive_directory_iterator(kModels))
        if (entry.is_regular_file() && !kFatalToAssimp.count(fs::relative(entry.path(), kModels).string()))
            all.push_back(entry.path());
    std::sort(all.begin(), all.end());
    std::vector<fs::path> chosen;
    uint64_t large = 0;
    for (const fs::path& path : all)
        if (fs::file_size(path) <= 512 * 1024 || large++ % 3 == 0) chosen.push_back(path);
    return chosen;
}

// Every file imports, or Assimp refuses it and the importer says so with a failure code; the
// scene is usable afterwards either way (the sanitizers watch every step).
TEST_F(AssimpModels, SweepOverThePackage) {
    uint64_t imported = 0, refused = 0;
    const Scene definitions = scene;
    for (const fs::path& path : sweepFiles()) {
        SCOPED_TRACE(path.string());
        scene = definitions.clone();
        log.clear();
        logNewLine();
        const auto start = std::chrono::steady_clock::now();
        const int code = import(path.string());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds > 2.0) std::printf("sweep: %s took %.1f s\n", path.c_str(), seconds);
        if (code == 0) {
            ++imported;
            EXPECT_TRUE(result);
            EXPECT_TRUE(scene.camera());
        } else {
            ++refused;
            EXPECT_EQ(code, impl::kImportFailed);
            EXPECT_TRUE(logged(log, LogType::Error, "Assimp failed to read '"));
        }
        result = Node();
    }
    std::printf("sweep: %llu files imported, %llu refused by Assimp\n", (unsigned long long)imported,
                (unsigned long long)refused);
    EXPECT_GT(imported, 100u);
}

// Files Assimp refuses, from the package's own "invalid" folder.
TEST_F(AssimpModels, RefusedFilesGiveTheImportersError) {
    for (const char* name : {"invalid/empty.3ds", "invalid/malformed.obj", "invalid/empty.ply", "invalid/readme.txt"}) {
        const fs::path path = kModels / name;
        if (!fs::exists(path)) continue;
        SCOPED_TRACE(name);
        log.clear();
        logNewLine();
        const std::string shown = lexicalPath(path.string());
        EXPECT_EQ(import(path.string()), impl::kImportFailed);
        EXPECT_TRUE(logged(log, LogType::Error, "Assimp failed to read '" + shown + "': "));
        EXPECT_FALSE(result);
    }
}

}  // namespace
}  // namespace zr::kesto_sdk::test
