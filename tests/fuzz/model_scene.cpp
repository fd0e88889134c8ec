// The model importer over Assimp scenes built in memory from the input (Assimp's own parsers
// are not fuzzed: their faults are not ours): meshes with any counts, faces with any indices,
// NaN and huge coordinates, material properties of any type and length, node trees naming any
// mesh, cameras, and scene and node metadata of any type. Contracts: the import succeeds; every
// polygon of every mesh node names a point of its mesh; every node made is released with the
// scene.

#include <assimp/scene.h>

#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/import/AssimpImporter.h"
#include "kesto_sdk/scene/HandleInputs.h"

// Debian's Assimp is not built with the sanitizers; what it keeps until exit is not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libassimp.so\n"; }

namespace {

using namespace zr::kesto_sdk;
using zr::String;
using Bytes = zr::fuzz::Input;

// Reads four bytes with the first as the most significant and copies the bits into a float, so any
// pattern can come out: NaN, infinities, denormals and huge values as well as plain numbers.
float anyFloat(Bytes& in) {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits = bits << 8 | in.byte();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// A name taken from at most 12 input bytes.
aiString anyName(Bytes& in) { return aiString(in.text(12)); }

// The array is made with new[] and handed to the mesh, so it is freed when the test deletes the
// aiScene.
aiVector3D* anyVectors(Bytes& in, unsigned int count) {
    auto* v = new aiVector3D[count];
    for (unsigned int i = 0; i < count; ++i) v[i] = aiVector3D(anyFloat(in), anyFloat(in), anyFloat(in));
    return v;
}

// A first byte of 0 leaves a null slot in the scene's mesh list. The material index may run up to
// 5 while at most 4 materials exist, and the vertex count (0..24) is set even when no position
// array is made, so a mesh may claim vertices it lacks.
aiMesh* anyMesh(Bytes& in) {
    if (in.byte() == 0) return nullptr;
    auto* mesh = new aiMesh;
    mesh->mName = anyName(in);
    mesh->mPrimitiveTypes = in.byte() & 0xF;
    mesh->mMaterialIndex = static_cast<unsigned int>(in.number(5));
    const auto vertices = static_cast<unsigned int>(in.number(24));
    const uint8_t parts = in.byte();
    mesh->mNumVertices = vertices;
    // Bits 1, 2 and 4 of `parts` choose positions, normals and the first texture-coordinate set;
    // with zero vertices none is made.
    if (vertices && (parts & 1)) mesh->mVertices = anyVectors(in, vertices);
    if (vertices && (parts & 2)) mesh->mNormals = anyVectors(in, vertices);
    if (vertices && (parts & 4)) mesh->mTextureCoords[0] = anyVectors(in, vertices);
    // Up to 12 faces of 0..6 corners each; an index is either 0..30, which passes the largest
    // vertex count, or any 32-bit value, as a low bit decides.
    const auto faces = static_cast<unsigned int>(in.number(12));
    mesh->mNumFaces = faces;
    if (faces) {
        mesh->mFaces = new aiFace[faces];
        for (unsigned int f = 0; f < faces; ++f) {
            const auto corners = static_cast<unsigned int>(in.number(6));
            mesh->mFaces[f].mNumIndices = corners;
            if (corners) {
                mesh->mFaces[f].mIndices = new unsigned int[corners];
                for (unsigned int c = 0; c < corners; ++c)
                    mesh->mFaces[f].mIndices[c] = static_cast<unsigned int>(in.number(in.byte() & 1 ? 0xFFFFFFFFu : 30));
            }
        }
    }
    return mesh;
}

// number(7) picks any of these eight keys.
const char* const kMaterialKeys[] = {"?mat.name", "$clr.diffuse", "$clr.specular", "$mat.opacity",
                                     "$mat.shininess", "$mat.shadingm", "$tex.file", "$mat.other"};

// Up to 8 properties, each with bytes unrelated to its declared type; the type number runs from 1
// to 5.
aiMaterial* anyMaterial(Bytes& in) {
    if (in.byte() == 0) return nullptr;
    auto* material = new aiMaterial;
    const uint64_t properties = in.number(8);
    for (uint64_t p = 0; p < properties; ++p) {
        const char* key = kMaterialKeys[in.number(7)];
        const std::string bytes = in.text(24);
        const unsigned int type = 1 + static_cast<unsigned int>(in.number(4));  // float .. buffer
        // Only the texture-file key gets a semantic, 0..2; every other key uses 0.
        const unsigned int semantic = std::strcmp(key, "$tex.file") == 0 ? static_cast<unsigned int>(in.number(2)) : 0;
        // Empty text adds no property, so a material can hold fewer than were drawn, or none.
        if (!bytes.empty())
            material->AddBinaryProperty(bytes.data(), static_cast<unsigned int>(bytes.size()), key, semantic, 0,
                                        static_cast<aiPropertyTypeInfo>(type));
    }
    return material;
}

// number(12) picks any of these 13 keys; each entry draws its key on its own, so keys can repeat
// within one metadata set.
const char* const kMetadataKeys[] = {"UpAxis", "UpAxisSign", "FrontAxis", "FrontAxisSign", "UnitScaleFactor",
                                     "FilmWidth", "FilmHeight", "AspectWidth", "AspectHeight", "FocalLength",
                                     "FocusDistance", "AspectW", "AspectH"};

// A count of 0 gives a null pointer, a scene or node without metadata. Values are an int from -3
// to 3, a float of any bits, or a bool.
aiMetadata* anyMetadata(Bytes& in) {
    const auto count = static_cast<unsigned int>(in.number(8));
    if (count == 0) return nullptr;
    aiMetadata* metadata = aiMetadata::Alloc(count);
    for (unsigned int i = 0; i < count; ++i) {
        const std::string key = kMetadataKeys[in.number(12)];
        switch (in.byte() % 3) {
            case 0: metadata->Set(i, key, int32_t(int64_t(in.number(6)) - 3)); break;
            case 1: metadata->Set(i, key, anyFloat(in)); break;
            default: metadata->Set(i, key, bool(in.byte() & 1)); break;
        }
    }
    return metadata;
}

// Meshes 0..4 and materials 0..3, any of them null; one camera slot per name, each null or named
// after it, so nodes below can share a camera's name.
aiScene* anyScene(Bytes& in, const std::vector<aiString>& cameraNames) {
    auto* scene = new aiScene;
    scene->mNumMeshes = static_cast<unsigned int>(in.number(4));
    if (scene->mNumMeshes) {
        scene->mMeshes = new aiMesh*[scene->mNumMeshes];
        for (unsigned int m = 0; m < scene->mNumMeshes; ++m) scene->mMeshes[m] = anyMesh(in);
    }
    scene->mNumMaterials = static_cast<unsigned int>(in.number(3));
    if (scene->mNumMaterials) {
        scene->mMaterials = new aiMaterial*[scene->mNumMaterials];
        for (unsigned int m = 0; m < scene->mNumMaterials; ++m) scene->mMaterials[m] = anyMaterial(in);
    }
    scene->mNumCameras = static_cast<unsigned int>(cameraNames.size());
    if (!cameraNames.empty()) {
        scene->mCameras = new aiCamera*[cameraNames.size()];
        for (size_t c = 0; c < cameraNames.size(); ++c) {
            scene->mCameras[c] = in.byte() == 0 ? nullptr : new aiCamera;
            if (scene->mCameras[c]) scene->mCameras[c]->mName = cameraNames[c];
        }
    }
    scene->mMetaData = anyMetadata(in);

    // A tree: each node below a node made before it.
    const auto count = static_cast<unsigned int>(1 + in.number(11));
    // `nodes` keeps creation order; `children[i]` collects the nodes hung below node i.
    std::vector<aiNode*> nodes;
    std::vector<std::vector<aiNode*>> children(count);
    for (unsigned int i = 0; i < count; ++i) {
        auto* node = new aiNode;
        const uint8_t choice = in.byte();
        // With bit 1 set and cameras present, the node takes a camera's name, an index kept within
        // the list; otherwise it gets an arbitrary name.
        node->mName = (choice & 1) && !cameraNames.empty() ? cameraNames[in.number(cameraNames.size() - 1)] : anyName(in);
        // Bit 2 fills all 16 matrix entries with arbitrary floats; without it the node keeps
        // aiNode's identity transform.
        if (choice & 2)
            for (unsigned int r = 0; r < 4; ++r)
                for (unsigned int c = 0; c < 4; ++c) node->mTransformation[r][c] = anyFloat(in);
        // Up to 3 mesh references, each 0..mNumMeshes+1, so up to two past the last mesh, or
        // pointing into a null slot.
        node->mNumMeshes = static_cast<unsigned int>(in.number(3));
        if (node->mNumMeshes) {
            node->mMeshes = new unsigned int[node->mNumMeshes];
            for (unsigned int k = 0; k < node->mNumMeshes; ++k)
                node->mMeshes[k] = static_cast<unsigned int>(in.number(scene->mNumMeshes + 1));
        }
        if (choice & 4) node->mMetaData = anyMetadata(in);
        // Node i hangs below one of nodes 0..i-1, so the links form a tree rooted at node 0 with
        // no cycles; node 0 gets no parent.
        if (i > 0) children[in.number(i - 1)].push_back(node);
        nodes.push_back(node);
    }
    // Children are attached only once every node exists, one addChildren call per parent.
    for (unsigned int i = 0; i < count; ++i)
        if (!children[i].empty()) nodes[i]->addChildren(static_cast<unsigned int>(children[i].size()), children[i].data());
    scene->mRootNode = nodes[0];
    return scene;
}

// The definitions every input starts from, loaded once.
Scene& definitions() {
    // Loaded once per process and cloned per input, so its nodes already exist before the node
    // count is taken.
    static Scene scene = [] {
        Scene s;
        s.loadDefs("load-core-nodes-only");
        return s;
    }();
    return scene;
}

// Each polygon element is read as four corner indices, and each must be below the point count of
// the mesh node's first step.
void checkMeshes(Scene& scene) {
    for (const Node& mesh : scene.nodes(String("mesh"), false)) {
        const zr::BufRef polygons = impl::inputNamed(mesh, "polygons").asBuffer(false);
        const zr::BufRef points = impl::firstStepInput(mesh, "points").asBuffer(false);
        for (uint64_t p = 0; p < polygons.count; ++p) {
            const auto* corners = static_cast<const uint32_t*>(polygons.element(p));
            for (int c = 0; c < 4; ++c) KESTO_FUZZ_CHECK(corners[c] < points.count);
        }
    }
}

// number(3) picks any of the four paths, so the importer sees each extension.
const char* const kPaths[] = {"/fuzz/model.obj", "/fuzz/model.fbx", "/fuzz/model.stl", "/fuzz/model.dae"};

}  // namespace

// Input order: path, merge bit, camera count 0..3, camera names, then the scene itself.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zr::fuzz::begin();
    Bytes in(data, size);
    definitions();
    const int64_t nodesBefore = impl_nodeInstanceCount();
    {
        Scene scene = definitions().clone();
        const char* path = kPaths[in.number(3)];
        const bool merge = in.byte() & 1;
        std::vector<aiString> cameraNames(in.number(3));
        for (aiString& name : cameraNames) name = anyName(in);
        aiScene* ai = anyScene(in, cameraNames);
        Node result;
        {
            impl::AssimpImporter importer(path, scene, result, nullptr, merge);
            KESTO_FUZZ_CHECK(importer.translate(ai) == 0);
        }
        // Deleting the aiScene frees its meshes, materials, cameras, metadata and the node tree
        // below the root.
        delete ai;
        KESTO_FUZZ_CHECK(result);
        checkMeshes(scene);
    }
    // Runs after the scene's scope has closed, so every node the import made must be gone by then.
    KESTO_FUZZ_CHECK(impl_nodeInstanceCount() == nodesBefore);
    return 0;
}
