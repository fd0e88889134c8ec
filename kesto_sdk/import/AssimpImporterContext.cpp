// The model importer's context and run: the read with Assimp, the scene metadata, the root
// transform, the group nodes and the order of the translation passes. The model importer's
// files make the model import module (ModelModule.h), opened by the library on first use.

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "core/platform/DynamicLibrary.h"
#include "core/platform/Environment.h"
#include "core/platform/Log.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/import/AssimpValues.h"
#include "kesto_sdk/import/ImportDispatcher.h"
#include "kesto_sdk/import/ImportHelpers.h"
#include "kesto_sdk/import/AssimpImporter.h"
#include "kesto_sdk/modules/ModelModule.h"
#include "kesto_sdk/scene/HandleInputs.h"

namespace zr::kesto_sdk::impl {

namespace {

using math::Mat4;

Mat4 uniformScale(double s) {
    Mat4 m = Mat4::identity();
    m[0][0] = m[1][1] = m[2][2] = s;
    return m;
}

}  // namespace

ModelMetadata readModelMetadata(const aiMetadata* metadata) {
    ModelMetadata meta;
    metadataInt(metadata, "UpAxis", meta.upAxis);
    metadataInt(metadata, "UpAxisSign", meta.upAxisSign);
    metadataInt(metadata, "FrontAxis", meta.frontAxis);
    metadataInt(metadata, "FrontAxisSign", meta.frontAxisSign);
    float unitScaleFactor = 100.0f;
    metadataFloat(metadata, "UnitScaleFactor", unitScaleFactor);
    meta.unitScale = unitScaleFactor * 0.01f;
    meta.hasFilmWidth = metadataFloat(metadata, "FilmWidth", meta.filmWidth);
    meta.hasFilmHeight = metadataFloat(metadata, "FilmHeight", meta.filmHeight);
    meta.hasAspectWidth = metadataFloat(metadata, "AspectWidth", meta.aspectWidth);
    meta.hasAspectHeight = metadataFloat(metadata, "AspectHeight", meta.aspectHeight);
    meta.hasFocalLength = metadataFloat(metadata, "FocalLength", meta.focalLength);
    meta.hasFocusDistance = metadataFloat(metadata, "FocusDistance", meta.focusDistance);
    return meta;
}

Mat4 modelAxisMatrix(const ModelMetadata& meta, const String& ext) {
    Mat4 a = Mat4::identity();
    if (meta.upAxis == 2) return a;
    if (meta.upAxis == 1 && meta.upAxisSign == 1 && meta.frontAxis == 2 && meta.frontAxisSign == 1) {
        a[1][1] = 0.0, a[1][2] = 1.0;
        a[2][1] = -1.0, a[2][2] = 0.0;
        return a;
    }
    if ((ext.compareNoCase(".obj") == 0 || ext.compareNoCase(".stl") == 0) && meta.upAxis == ModelMetadata::kUnstated) {
        // The cosine of a quarter turn as double precision gives it, not 0.
        const double c = 6.123233995736766e-17;
        a[1][1] = c, a[1][2] = 1.0;
        a[2][1] = -1.0, a[2][2] = c;
    }
    return a;
}

unsigned int modelReadFlags(const String& canonicalPath) {
    unsigned int flags = aiProcess_GenSmoothNormals | aiProcess_RemoveRedundantMaterials | aiProcess_OptimizeMeshes;
    if (canonicalPath.endsWith(".dae", true)) flags |= aiProcess_FlipUVs;
    return flags;
}

void configureModelReader(Assimp::Importer& importer) {
    importer.SetPropertyBool(AI_CONFIG_IMPORT_NO_SKELETON_MESHES, true);
}

// ---- Naming ----

String AssimpImporter::hashText(uint64_t h) { return String::format(h, String::Dec).substring(0, 8); }

uint64_t AssimpImporter::combineHash(uint64_t seed, uint64_t h) {
    return seed ^ (h + 2654435769ull + (seed << 6) + (seed >> 2));
}

String AssimpImporter::nodeName(const String& shortId, const String& hash, const char* kind) {
    return String::format("ai%s_%s", shortId.buf(), kind) + hash;
}

// ---- Context ----

AssimpImporter::AssimpImporter(String sourcePath, Scene scene, Node& result, SceneProgress* progress, bool merge)
    : m_progress(progress),
      m_merge(merge),
      m_result(result),
      m_scene(scene),
      m_sourcePath(sourcePath),
      m_path(sourcePath, true) {
    m_dir = m_path.dir();
    m_name = m_path.file(false);
    m_ext = m_path.ext(true);
    const bool relative = os::getEnv("KESTO_IMPORT_RELATIVE") == "1";
    m_shortId = hashText(relative ? m_name.hash() : m_sourcePath.hash());
    m_optimizeMeshes = reinterpret_cast<OptimizeMeshes>(os::dlSym("EngineOptimizeMeshes", nullptr));
}

AssimpImporter::~AssimpImporter() = default;

void AssimpImporter::reportProgress(const String& message, double fraction) {
    if (m_progress) m_progress->onProgress(message, fraction);
}

int AssimpImporter::run() {
    const QuietScene quiet(m_scene);
    if (const int code = checkModelPath(m_sourcePath, m_path)) return code;

    Assimp::Importer importer;
    configureModelReader(importer);
    const String canonical = m_path.canonical();
    const unsigned int flags = modelReadFlags(canonical);
    auto failed = [&](const char* error) {
        logError("Assimp failed to read '%s': %s", canonical.buf(), error && *error ? error : "<no error specified>");
        return kImportFailed;
    };
    // Only C++ exceptions are caught: after a hardware fault inside Assimp the process is in no
    // state to go on.
    const aiScene* ai = nullptr;
    try {
        ai = importer.ReadFile(canonical.buf(), flags);
    } catch (...) {
        return kImportRaised;
    }
    if (!ai) return failed(importer.GetErrorString());
    // Assimp may answer a scene without nodes (a file holding only a camera, say).
    if (!ai->mRootNode) return failed("the file holds no node hierarchy");
    if (hasNonTriQuadFaces(ai, ai->mRootNode)) {
        // A failing step makes Assimp drop its scene: the old pointer is not touched again.
        try {
            ai = importer.ApplyPostProcessing(flags | aiProcess_Triangulate);
        } catch (...) {
            return kImportRaised;
        }
        if (!ai) return failed(importer.GetErrorString());
    }
    return translate(ai);
}

int AssimpImporter::translate(const aiScene* ai) {
    const QuietScene quiet(m_scene);
    if (!ai || !ai->mRootNode) return kImportFailed;
    m_ai = ai;
    m_meta = readModelMetadata(ai->mMetaData);
    const Mat4 rootXform = modelAxisMatrix(m_meta, m_ext) * uniformScale(m_meta.unitScale);

    reportProgress("Analyze model...", 0.0);
    analyze(ai->mRootNode);

    const String label = m_name + m_ext;
    Node root = m_scene.createNode("xform", label.toSimpleCID("unnamed"), label);
    m_result = root;
    m_cameras = m_scene.createNode("xform", "cameras", "cameras");
    m_model = m_scene.createNode("xform", "model", "model");
    m_cameras.parentTo(root);
    m_model.parentTo(root);
    firstStepXform(root) = rootXform;
    firstStepXform(m_model) = Mat4::identity();

    reportProgress("Import cameras...", 0.0);
    importCameras();
    reportProgress("Import meshes...", 0.0);
    importMeshes(ai->mRootNode);

    reportProgress("Optimize meshes...", 0.0);
    if (m_optimizeMeshes && !m_meshOrder.empty()) {
        std::vector<void*> nodes;
        nodes.reserve(m_meshOrder.size());
        for (const aiMesh* mesh : m_meshOrder) nodes.push_back(m_meshNodes[mesh].impl());
        if (!m_optimizeMeshes(nodes.data(), static_cast<unsigned int>(nodes.size())))
            logError("Failed to optimize meshes");
    }

    reportProgress("Import instances...", 0.0);
    int counter = 0;
    importInstances(ai->mRootNode, counter);

    if (!m_merge) place();
    m_ai = nullptr;
    return kImportOk;
}

// The import joins the world, keeping its own placement whatever the world's transform, and
// the scene gets what it needs to render: a beauty pass, light and a camera.
void AssimpImporter::place() {
    parentToWorldKeepingPlacement(m_scene, m_result);

    if (!m_scene.beautyPass()) inputNamed(m_scene.settings(true), "beautyPass") = m_scene.createNode("beautyPass", "", "");
    ensureDefaultEnvironment(m_scene);
    // Only cameras can be the active camera: the transforms of the rigs are no candidates.
    NodeVector candidates;
    for (const Node& node : m_cameras.children(-1))
        if (node.isTypeOf("camera")) candidates.push_back(node);
    setupDefaultCamera(m_scene, candidates);
}

}  // namespace zr::kesto_sdk::impl

namespace zr::kesto_sdk::impl {

namespace {

int importModel(const String& path, Scene scene, Node& result, SceneProgress* progress, bool merge) {
    AssimpImporter importer(path, scene, result, progress, merge);
    return importer.run();
}

const ModelModule kModelModuleTable{{kModuleVersion, uint32_t(sizeof(ModelModule))}, importModel};

}  // namespace

}  // namespace zr::kesto_sdk::impl

KESTO_MODULE_EXPORT const zr::kesto_sdk::impl::ModuleHeader* kestoModelModule() {
    return &zr::kesto_sdk::impl::kModelModuleTable.header;
}
