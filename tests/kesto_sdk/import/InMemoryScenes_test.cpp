// The model importer over Assimp scenes built in memory: the metadata that Debian's Assimp
// never fills (film, focal length, aspect), axes and units, cameras, instancing, and meshes
// that Assimp would not hand over from a file (bad indices, no normals).

#include <assimp/scene.h>

#include <cmath>
#include <memory>

#include "kesto_sdk/import/AssimpImporter.h"
#include "tests/kesto_sdk/import/ImportTestSupport.h"

namespace zr::kesto_sdk::test {
namespace {

using math::Mat4;

// A triangle mesh over `vertices` points with the given faces (3 or 4 corners each).
aiMesh* makeMesh(const char* name, unsigned int vertices, std::vector<std::vector<unsigned int>> faces,
                 bool normals = true) {
    // The mesh is allocated with new and handed to the aiScene through setMeshes; the aiScene
    // destructor then deletes it along with its vertex, normal and face arrays, so the tests never
    // free anything by hand.
    auto* mesh = new aiMesh;
    mesh->mName = aiString(std::string(name));
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = vertices;
    mesh->mVertices = new aiVector3D[vertices];
    // Positions differ from point to point so each corner can be told apart: vertex 3, for
    // example, lands at (3, 1, 1).
    for (unsigned int v = 0; v < vertices; ++v) mesh->mVertices[v] = aiVector3D(float(v), float(v % 2), 1.0f);
    // With normals false, mNormals stays null as aiMesh builds it, which is the case the "flat"
    // mesh uses to be skipped.
    if (normals) {
        mesh->mNormals = new aiVector3D[vertices];
        for (unsigned int v = 0; v < vertices; ++v) mesh->mNormals[v] = aiVector3D(0, 0, 1);
    }
    // Face indices are copied as given and never checked against `vertices`, so a test can hand
    // the importer an index such as 7 on a three-point mesh.
    mesh->mNumFaces = static_cast<unsigned int>(faces.size());
    mesh->mFaces = new aiFace[faces.size()];
    for (size_t f = 0; f < faces.size(); ++f) {
        mesh->mFaces[f].mNumIndices = static_cast<unsigned int>(faces[f].size());
        mesh->mFaces[f].mIndices = new unsigned int[faces[f].size()];
        std::copy(faces[f].begin(), faces[f].end(), mesh->mFaces[f].mIndices);
    }
    return mesh;
}

// Mesh numbers index the scene's mMeshes array and are not checked here either, which lets node
// "c" point at mesh 9 of two.
aiNode* makeNode(const char* name, std::vector<unsigned int> meshes = {}) {
    auto* node = new aiNode(name);
    node->mNumMeshes = static_cast<unsigned int>(meshes.size());
    // An empty list leaves mMeshes null with mNumMeshes 0, a node that only groups its children.
    if (!meshes.empty()) {
        node->mMeshes = new unsigned int[meshes.size()];
        std::copy(meshes.begin(), meshes.end(), node->mMeshes);
    }
    return node;
}

// addChildren appends the child and sets its parent, after which the parent's destructor owns it.
void addChild(aiNode* parent, aiNode* child) { parent->addChildren(1, &child); }

// Called once per scene: a second call would replace mMeshes without freeing the first array.
void setMeshes(aiScene& scene, std::vector<aiMesh*> meshes) {
    scene.mNumMeshes = static_cast<unsigned int>(meshes.size());
    scene.mMeshes = new aiMesh*[meshes.size()];
    std::copy(meshes.begin(), meshes.end(), scene.mMeshes);
}

// Only the name is set; the importer pairs a camera with the node of the same name, so a camera
// whose name matches no node is the one skipped with a warning.
aiCamera* makeCamera(const char* name) {
    auto* camera = new aiCamera;
    camera->mName = aiString(std::string(name));
    return camera;
}

void setCameras(aiScene& scene, std::vector<aiCamera*> cameras) {
    scene.mNumCameras = static_cast<unsigned int>(cameras.size());
    scene.mCameras = new aiCamera*[cameras.size()];
    std::copy(cameras.begin(), cameras.end(), scene.mCameras);
}

// aiMatrix4x4 starts as the identity and is row-major, so the offset goes in the fourth column
// (a4, b4, c4).
aiMatrix4x4 translation(float x, float y, float z) {
    aiMatrix4x4 m;
    m.a4 = x, m.b4 = y, m.c4 = z;
    return m;
}

// Feeds the importer an aiScene built by hand instead of reading a file, so each test decides
// exactly what metadata, cameras and meshes Assimp would have produced.
class InMemoryScenes : public ImportTest {
protected:
    /// Runs the importer over `ai` as if it came from `path`.
    int translate(const aiScene& ai, const char* path = "/models/test.fbx", bool merge = false) {
        // A fresh importer per call, with no progress sink; `path` only feeds its extension and
        // ids, and nothing is read from disk.
        impl::AssimpImporter importer(path, scene, result, nullptr, merge);
        return importer.translate(&ai);
    }
    /// The rig made for the camera `label`: the camera node.
    Node cameraNamed(const char* label) { return labelled("camera", label); }
};

TEST_F(InMemoryScenes, FbxAxesAndUnitsGiveTheRootTransform) {
    aiScene ai;
    ai.mRootNode = makeNode("root");
    // Alloc reserves exactly five slots, and each Set fills the slot of its index, so every index
    // must be distinct and below the count.
    ai.mMetaData = aiMetadata::Alloc(5);
    ai.mMetaData->Set(0, "UpAxis", int32_t(1));
    ai.mMetaData->Set(1, "UpAxisSign", int32_t(1));
    ai.mMetaData->Set(2, "FrontAxis", int32_t(2));
    ai.mMetaData->Set(3, "FrontAxisSign", int32_t(1));
    ai.mMetaData->Set(4, "UnitScaleFactor", 2.54f);
    ASSERT_EQ(translate(ai), 0);
    const Mat4 root = impl::firstStepXform(result).asMat4(false);
    // The scale is 2.54 × 0.01 = 0.0254, taken as a float product and widened, so it carries the
    // rounding a float factor has; the expected matrix is that uniform scale with Y sent to Z and
    // Z to −Y.
    const double s = double(2.54f * 0.01f);
    const Mat4 expected{{{s, 0, 0, 0}, {0, 0, s, 0}, {0, -s, 0, 0}, {0, 0, 0, 1}}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(root[i][j], expected[i][j], 1e-9) << i << "," << j;
}

// readModelMetadata keeps a value only when its stored type is the one expected, leaving the
// defaults otherwise: the axis unstated and the unit scale 1.
TEST_F(InMemoryScenes, MetadataOfTheWrongTypeIsNotRead) {
    aiScene ai;
    ai.mRootNode = makeNode("root");
    ai.mMetaData = aiMetadata::Alloc(2);
    ai.mMetaData->Set(0, "UpAxis", 2.0f);              // a float, not an integer
    ai.mMetaData->Set(1, "UnitScaleFactor", int32_t(7));  // an integer, not a float
    const impl::ModelMetadata meta = impl::readModelMetadata(ai.mMetaData);
    EXPECT_EQ(meta.upAxis, impl::ModelMetadata::kUnstated);
    EXPECT_FLOAT_EQ(meta.unitScale, 1.0f);
    // A Z-up file is left as it is; a file that states nothing gets the quarter turn only
    // for OBJ and STL.
    impl::ModelMetadata zUp;
    zUp.upAxis = 2;
    // Even an OBJ keeps Y in place once its file states Z up.
    EXPECT_EQ(impl::modelAxisMatrix(zUp, ".obj")[1][1], 1.0);
    EXPECT_EQ(impl::modelAxisMatrix(impl::ModelMetadata(), ".fbx")[1][1], 1.0);
    // The uppercase ".STL" still gets the turn, so the extension is matched without regard to
    // case; [1][2] of 1 is the turn sending Y to Z.
    EXPECT_EQ(impl::modelAxisMatrix(impl::ModelMetadata(), ".STL")[1][2], 1.0);
}

// Three cameras but nodes for only the first two: camera 2 has no node to sit on. The film, aspect
// and focal values here are scene-wide and apply to every camera.
TEST_F(InMemoryScenes, CameraRigsFromSceneMetadata) {
    aiScene ai;
    ai.mRootNode = makeNode("root");
    aiNode* a = makeNode("A");
    a->mTransformation = translation(0, 0, 10);
    addChild(ai.mRootNode, a);
    aiNode* b = makeNode("B");
    addChild(ai.mRootNode, b);
    setCameras(ai, {makeCamera("A"), makeCamera("B"), makeCamera("nowhere")});
    ai.mMetaData = aiMetadata::Alloc(7);
    ai.mMetaData->Set(0, "UnitScaleFactor", 1.0f);
    ai.mMetaData->Set(1, "FilmWidth", 35.0f);
    ai.mMetaData->Set(2, "FilmHeight", 20.0f);
    ai.mMetaData->Set(3, "AspectWidth", 1280.0f);
    ai.mMetaData->Set(4, "AspectHeight", 720.0f);
    ai.mMetaData->Set(5, "FocalLength", 85.0f);
    ai.mMetaData->Set(6, "UpAxis", int32_t(2));
    ASSERT_EQ(translate(ai), 0);

    EXPECT_TRUE(logged(log, LogType::Warning, "Skipping camera 2: null camera node"));
    const Node cameras = scene.findNode("cameras");
    // Rigs sit under the "cameras" group in the order of the scene's camera array, not of the node
    // hierarchy.
    const NodeVector rigs = cameras.children(0);
    ASSERT_EQ(rigs.size(), 2u);
    EXPECT_EQ(rigs[0].displayName(), "A");
    EXPECT_EQ(rigs[1].displayName(), "B");

    const Node camera = cameraNamed("A");
    ASSERT_TRUE(camera);
    // The resolution comes from AspectWidth and AspectHeight, the sensor size from FilmWidth, and
    // the focal length from FocalLength.
    EXPECT_EQ(member(camera, "resolution").asVec2(false).x, 1280.0);
    EXPECT_EQ(member(camera, "resolution").asVec2(false).y, 720.0);
    const Node sensor = member(camera, "sensor").asNode(false);
    EXPECT_EQ(sensor.displayName(), "A Sensor");
    EXPECT_EQ(member(sensor, "size").asVec2(false).x, 35.0);
    const Node lens = member(camera, "lens").asNode(false);
    EXPECT_EQ(lens.displayName(), "A Lens");
    EXPECT_EQ(step(lens, "focalLen").asReal(false), 85.0);
    // 10 units from the origin at UnitScaleFactor 1: a focus distance of 0.1.
    EXPECT_NEAR(step(lens, "focusDist").asReal(false), 0.1, 1e-7);
    // The outer transform holds the node's world matrix, the inner one the identity here.
    const Node outer = rigs[0];
    // The offset of 10 set in the aiNode's fourth column comes back in row 3, column 2 of the
    // importer's matrix.
    EXPECT_EQ(impl::firstStepXform(outer).asMat4(false)[3][2], 10.0);
    // Rig names derive from the camera node's name: "_xform" for the outer transform and "_local"
    // for the inner one.
    EXPECT_EQ(outer.name(), camera.name() + "_xform");
    EXPECT_TRUE(scene.findNode(camera.name() + "_local"));
    // An imported camera is the scene's camera; no default rig is made.
    EXPECT_EQ(count("camera"), 2u);
    EXPECT_TRUE(scene.cameraPath());
}

// The per-node AspectW and AspectH give the resolution, while the scene states no film or lens, so
// the sensor width falls back to 36 and the focal length to 50.
TEST_F(InMemoryScenes, NodeAspectOverridesAndDefaultsFilmAndLens) {
    aiScene ai;
    ai.mRootNode = makeNode("root");
    aiNode* cam = makeNode("Cam");
    cam->mMetaData = aiMetadata::Alloc(2);
    cam->mMetaData->Set(0, "AspectW", 1920.0f);
    cam->mMetaData->Set(1, "AspectH", 1080.0f);
    addChild(ai.mRootNode, cam);
    setCameras(ai, {makeCamera("Cam")});
    ai.mMetaData = aiMetadata::Alloc(4);
    ai.mMetaData->Set(0, "UpAxis", int32_t(1));
    ai.mMetaData->Set(1, "UpAxisSign", int32_t(1));
    ai.mMetaData->Set(2, "FrontAxis", int32_t(2));
    ai.mMetaData->Set(3, "FrontAxisSign", int32_t(1));
    ASSERT_EQ(translate(ai), 0);
    const Node camera = cameraNamed("Cam");
    ASSERT_TRUE(camera);
    EXPECT_EQ(member(camera, "resolution").asVec2(false).x, 1920.0);
    EXPECT_EQ(member(member(camera, "sensor").asNode(false), "size").asVec2(false).x, 36.0);
    EXPECT_EQ(step(member(camera, "lens").asNode(false), "focalLen").asReal(false), 50.0);
    // The axis matrix of a Y-up, Z-front file sits on the inner transform.
    const Mat4 k = impl::firstStepXform(scene.findNode(camera.name() + "_local")).asMat4(false);
    EXPECT_EQ(k[0][2], 1.0);
    EXPECT_EQ(k[1][1], -1.0);
    EXPECT_EQ(k[2][0], 1.0);
}

TEST_F(InMemoryScenes, MeshesInstancesAndSubTransforms) {
    aiScene ai;
    // Mesh 0 is shared by two nodes, and mesh 1 carries a four-corner face although its primitive
    // type says triangle.
    setMeshes(ai, {makeMesh("shared", 3, {{0, 1, 2}}), makeMesh("first", 4, {{0, 1, 2, 3}}),
                   makeMesh("second", 3, {{2, 1, 0}})});
    ai.mRootNode = makeNode("root");
    aiNode* left = makeNode("left", {0});
    aiNode* right = makeNode("right", {0});
    aiNode* pair = makeNode("pair", {1, 2});
    right->mTransformation = translation(5, 0, 0);
    addChild(ai.mRootNode, left);
    addChild(ai.mRootNode, right);
    addChild(ai.mRootNode, pair);
    // Merging keeps the world, passes and default camera out of the picture, so only the model's
    // own nodes are counted.
    ASSERT_EQ(translate(ai, "/models/inst.fbx", true), 0);

    // Three mesh nodes for three aiMeshes: the shared mesh is one node under both transforms, not
    // a copy per user.
    EXPECT_EQ(count("mesh"), 3u);
    const Node shared = labelled("mesh", "shared");
    ASSERT_TRUE(shared);
    const Node leftXf = labelled("xform", "left");
    const Node rightXf = labelled("xform", "right");
    EXPECT_TRUE(leftXf.children(0).contains(shared));
    EXPECT_TRUE(rightXf.children(0).contains(shared));
    // The offset of 5 on "right" shows up in row 3, column 0.
    EXPECT_EQ(impl::firstStepXform(rightXf).asMat4(false)[3][0], 5.0);
    // Two meshes on one node: a sub-transform for each, named after the node.
    const Node pairXf = labelled("xform", "pair");
    const NodeVector subs = pairXf.children(0);
    ASSERT_EQ(subs.size(), 2u);
    // The inner names append the mesh's position on the node (0, 1) to the transform's name, and
    // the labels do the same with the node's label.
    EXPECT_EQ(subs[0].name(), pairXf.name() + "0");
    EXPECT_EQ(subs[1].name(), pairXf.name() + "1");
    EXPECT_EQ(subs[1].displayName(), "pair1");
    EXPECT_TRUE(subs[0].children(0).contains(labelled("mesh", "first")));
    // Names come from the file and the content, never from the label.
    EXPECT_TRUE(shared.name().startsWith(String("ai") + impl::AssimpImporter("/models/inst.fbx", scene, result, nullptr, true).shortId() + "_aiMesh"));
}

TEST_F(InMemoryScenes, BadMeshesAndFacesAreSkippedWithAWarning) {
    aiScene ai;
    // Mesh "indices" has one face reaching vertex 7 of 3; mesh "flat" has no normals.
    setMeshes(ai, {makeMesh("indices", 3, {{0, 1, 2}, {0, 1, 7}, {2, 1, 0}}),
                   makeMesh("flat", 3, {{0, 1, 2}}, false)});
    ai.mRootNode = makeNode("root");
    addChild(ai.mRootNode, makeNode("a", {0}));
    addChild(ai.mRootNode, makeNode("b", {1}));
    addChild(ai.mRootNode, makeNode("c", {9}));  // no such mesh
    // Every fault here is a warning: the import still answers 0.
    ASSERT_EQ(translate(ai, "/models/bad.fbx", true), 0);
    EXPECT_TRUE(logged(log, LogType::Warning, "Mesh 'flat' has no normals, skipping it."));
    EXPECT_TRUE(logged(log, LogType::Warning, "Mesh is null., skipping it."));
    EXPECT_TRUE(logged(log, LogType::Warning, "Mesh 'indices' has 1 faces whose vertex indices are out of range"));
    // Only "indices" survives: "flat" is dropped whole, and node "c"'s mesh 9 is past the end and
    // reported as a null mesh.
    ASSERT_EQ(count("mesh"), 1u);
    const Node mesh = labelled("mesh", "indices");
    // Three faces less the one out of range leaves 2 polygons.
    EXPECT_EQ(member(mesh, "polygons").asBuffer(false).count, 2u);
}

TEST_F(InMemoryScenes, DeepHierarchiesNeedNoDeepStack) {
    // 20000 nested nodes would risk the stack for a walk that recursed once per level, which is
    // what this test guards against.
    constexpr int kDepth = 20000;
    aiScene ai;
    setMeshes(ai, {makeMesh("leaf", 3, {{0, 1, 2}})});
    ai.mRootNode = makeNode("root");
    aiNode* tip = ai.mRootNode;
    for (int i = 0; i < kDepth; ++i) {
        // Only the last node, n19999, carries mesh 0; the others are pure groups.
        aiNode* child = makeNode(("n" + std::to_string(i)).c_str(), i + 1 == kDepth ? std::vector<unsigned int>{0} : std::vector<unsigned int>{});
        addChild(tip, child);
        tip = child;
    }
    ASSERT_EQ(translate(ai, "/models/deep.fbx", true), 0);
    EXPECT_EQ(count("xform"), uint64_t(kDepth) + 3);  // the chain, the root group, cameras, model
    EXPECT_TRUE(labelled("xform", "n19999").children(0).contains(labelled("mesh", "leaf")));
}

// A default aiScene has no root node; the importer answers kImportFailed and leaves `result` null.
TEST_F(InMemoryScenes, ANullRootIsAFailure) {
    aiScene ai;
    EXPECT_EQ(translate(ai), impl::kImportFailed);
    EXPECT_FALSE(result);
}

}  // namespace
}  // namespace zr::kesto_sdk::test
