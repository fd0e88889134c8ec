#pragma once

// The importer of 3D model files (OBJ, FBX, DAE, 3DS, STL, BLEND and whatever else Assimp
// reads): one context per file, which reads the file with Assimp and rebuilds it as scene nodes
// through the public handles. Context and run in AssimpImporterContext.cpp, meshes and instances
// in AssimpImporterMeshes.cpp, materials in AssimpImporterMaterials.cpp, cameras in
// AssimpImporterCameras.cpp.

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Api.h"
#include "core/platform/Path.h"
#include "core/values/MathMat.h"
#include "core/values/String.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Observers.h"
#include "kesto_sdk/api/Scene.h"

struct aiScene;
struct aiNode;
struct aiMesh;
struct aiMaterial;
struct aiMetadata;
namespace Assimp {
class Importer;
}

namespace zr::kesto_sdk::impl {

/// What a model file states about itself in its scene metadata. A value whose flag is false
/// was not stated (or not with the expected type) and is not used.
struct ModelMetadata {
    static constexpr int32_t kUnstated = 2147483647;
    int32_t upAxis = kUnstated;
    int32_t upAxisSign = kUnstated;
    int32_t frontAxis = kUnstated;
    int32_t frontAxisSign = kUnstated;
    float unitScale = 1.0f;
    float filmWidth = 36.0f, filmHeight = 24.0f;
    float aspectWidth = 640.0f, aspectHeight = 480.0f;
    float focalLength = 50.0f, focusDistance = 6.0f;
    bool hasFilmWidth = false, hasFilmHeight = false;
    bool hasAspectWidth = false, hasAspectHeight = false;
    bool hasFocalLength = false, hasFocusDistance = false;
};

/// Reads the axis keys ("UpAxis", "UpAxisSign", "FrontAxis", "FrontAxisSign", 32-bit integers),
/// "UnitScaleFactor" (a float, 100 when absent, times 0.01) and the camera keys ("FilmWidth",
/// "FilmHeight", "AspectWidth", "AspectHeight", "FocalLength", "FocusDistance", floats) of
/// `metadata`; the defaults for a null block.
ZR_API ModelMetadata readModelMetadata(const aiMetadata* metadata);

/// The matrix that takes the model's axes to the scene's Z-up frame: the identity for Z-up
/// files, a quarter turn about X for Y-up files (also for ".obj" and ".stl" files, `ext` with
/// its dot, that state no axes).
ZR_API math::Mat4 modelAxisMatrix(const ModelMetadata& metadata, const String& ext);

/// The post-processing flags a read of `canonicalPath` asks of Assimp: smooth normals,
/// redundant-material removal and mesh optimisation, with flipped UVs for ".dae" files.
ZR_API unsigned int modelReadFlags(const String& canonicalPath);

/// Sets the properties a model read asks of Assimp: no placeholder mesh for a file without
/// geometry (Assimp would otherwise draw its bone hierarchy as a mesh the file does not hold).
ZR_API void configureModelReader(Assimp::Importer& importer);

/// The import of one model file into a scene. Made, run once and destroyed by the dispatcher.
class ZR_API AssimpImporter {
public:
    /// Fills the path fields, the short id and the host's mesh optimiser; touches neither the
    /// file nor the scene.
    AssimpImporter(String sourcePath, Scene scene, Node& result, SceneProgress* progress, bool merge);
    ~AssimpImporter();
    AssimpImporter(const AssimpImporter&) = delete;
    AssimpImporter& operator=(const AssimpImporter&) = delete;

    /// Reads the file and builds its nodes: 0 on success; 1 when the path is empty, the file is
    /// missing or Assimp cannot read it; 2 when the read raised an exception. Undo recording
    /// and events of the scene are off meanwhile and restored on every way out.
    int run();

    /// Builds the nodes of an Assimp scene already read (everything `run` does after the read),
    /// with the scene's undo and events off meanwhile; 0, or 1 for a null scene or root node.
    /// `run` calls it; tests and fuzzing hand it scenes made in memory.
    int translate(const aiScene* scene);

    // ---- Naming of imported nodes ----

    /// The first 8 characters of the decimal text of `h`.
    static String hashText(uint64_t h);
    /// `seed` combined with `h` (the usual golden-ratio mix).
    static uint64_t combineHash(uint64_t seed, uint64_t h);
    /// "ai" + shortId + "_" + kind + hash; the label stays out of the name.
    static String nodeName(const String& shortId, const String& hash, const char* kind);
    /// The context's short id: 8 decimal digits of the hash of the path (or of the file name
    /// without extension when KESTO_IMPORT_RELATIVE is "1").
    const String& shortId() const { return m_shortId; }

    // ---- Mesh checks (also used before the triangulation pass) ----

    /// Empty when `mesh` is usable (triangles or polygons, faces, vertices, normals) with only
    /// 3- or 4-sided faces; otherwise why not, prefixed by "Mesh '<label>'".
    static String describeMeshProblem(const aiMesh* mesh, const String& label);
    /// True when a usable mesh of `node` or below has a face of other than 3 or 4 corners.
    static bool hasNonTriQuadFaces(const aiScene* scene, const aiNode* node);

private:
    // Passes over the Assimp node tree (AssimpImporterMeshes.cpp).
    // The tree walks visit nodes in pre-order without recursion.
    void analyze(const aiNode* root);
    void importMeshes(const aiNode* root);
    void importMesh(const aiMesh* mesh, uint32_t& made);
    void importInstances(const aiNode* root, int& counter);
    Node importInstance(const aiNode* node, const Node& parent, int& counter);
    const aiMesh* meshAt(const aiNode* node, unsigned int k) const;
    String meshContentHash(const aiMesh* mesh) const;
    String nodeContentHash(const aiNode* node) const;
    bool isPlaced(const aiMesh* mesh) const;

    // Materials (AssimpImporterMaterials.cpp).
    Node importMaterial(const aiMesh* mesh);
    Node findMaterialNode(const String& name);
    static String materialContentHash(const aiMaterial* material, const String& name);

    // Cameras (AssimpImporterCameras.cpp).
    void importCameras();

    void reportProgress(const String& message, double fraction);
    void place();

    SceneProgress* m_progress;
    bool m_merge;
    Node& m_result;
    Scene m_scene;
    Node m_cameras, m_model;
    String m_sourcePath;
    ::zr::Path m_path;
    String m_dir, m_name, m_ext;
    String m_shortId;
    using OptimizeMeshes = bool (*)(void** nodes, unsigned int count);
    OptimizeMeshes m_optimizeMeshes = nullptr;

    ModelMetadata m_meta;
    const aiScene* m_ai = nullptr;
    uint32_t m_meshCount = 0;
    uint32_t m_nodeCount = 0;
    // Keyed by address and compared by key: each Assimp object maps to the node made for it.
    std::unordered_map<const aiMesh*, Node> m_meshNodes;
    std::vector<const aiMesh*> m_meshOrder;  // meshes in the order their nodes were made
    std::unordered_set<const aiMesh*> m_skippedMeshes;
    std::unordered_map<const aiMaterial*, Node> m_materialNodes;
    // Material nodes of the scene by their "aiName" tag; filled on first use.
    std::unordered_map<std::string, Node> m_taggedMaterials;
    bool m_taggedMaterialsRead = false;
};

}  // namespace zr::kesto_sdk::impl
