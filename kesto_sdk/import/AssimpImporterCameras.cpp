// The model importer's cameras: each Assimp camera becomes a rig under the import's "cameras"
// group (two transforms, a camera, a sensor and a thin lens), placed by the node that bears the
// camera's name, with film, resolution and lens values from the file's metadata.

#include <assimp/scene.h>

#include "core/platform/Log.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/import/AssimpValues.h"
#include "kesto_sdk/import/ImportHelpers.h"
#include "kesto_sdk/import/AssimpImporter.h"
#include "kesto_sdk/scene/HandleInputs.h"

namespace zr::kesto_sdk::impl {

namespace {

using math::Mat4;

// The node's world matrix: its own matrix first, then each parent's up to the root.
Mat4 worldMatrix(const aiNode* node) {
    // Assimp's matrices are transposed so that translation lands in row 3, where the focus
    // distance reads it.
    Mat4 w = Mat4::identity();
    for (const aiNode* n = node; n; n = n->mParent) w = w * transposeMat4(toMat4(n->mTransformation));
    return w;
}

}  // namespace

void AssimpImporter::importCameras() {
    // A file without cameras makes no rigs.
    if (!m_ai->mCameras) return;
    const ModelMetadata& meta = m_meta;
    for (unsigned int i = 0; i < m_ai->mNumCameras; ++i) {
        const aiCamera* camera = m_ai->mCameras[i];
        if (!camera) {
            logWarning("Skipping camera %d: null %s", int(i), "camera");
            continue;
        }
        // The rig is placed by the node whose name matches the camera's, and a camera with no such
        // node is skipped.
        const aiNode* cameraNode = m_ai->mRootNode->FindNode(camera->mName);
        if (!cameraNode) {
            logWarning("Skipping camera %d: null %s", int(i), "camera node");
            continue;
        }

        const String label = nameOr(camera->mName, "aiNode");
        // The base name comes only from the short id and the camera name, so the same file gives
        // the same names on each import. The suffixes tell the five nodes apart.
        const String base =
            nodeName(m_shortId, hashText(combineHash(0, textOf(camera->mName).hash())), "aiNode");
        Node outer = m_scene.createNode("xform", base + "_xform", label);
        Node inner = m_scene.createNode("xform", base + "_local", "local");
        Node cam = m_scene.createNode("camera", base, label);
        const Node sensor = m_scene.createNode("sensor", base + "_sensor", label + " Sensor");
        const Node lens = m_scene.createNode("thinLens", base + "_lens", label + " Lens");
        // The sensor and lens are inputs of the camera, not children; only the transforms and the
        // camera hang under the cameras group.
        inputNamed(cam, "sensor") = sensor;
        inputNamed(cam, "lens") = lens;
        outer.parentTo(m_cameras);
        inner.parentTo(outer);
        cam.parentTo(inner);

        const Mat4 w = worldMatrix(cameraNode);
        Mat4 k = Mat4::identity();
        const bool zUpFrontY = meta.upAxis == 2 && meta.upAxisSign == 1 && meta.frontAxis == 1 && meta.frontAxisSign == -1;
        const bool yUpFrontZ = meta.upAxis == 1 && meta.upAxisSign == 1 && meta.frontAxis == 2 && meta.frontAxisSign == 1;
        // For files stating Z-up with front −Y, or Y-up with front +Z, the inner transform swaps X
        // and Z and negates Y; otherwise it is the identity.
        if (zUpFrontY || yUpFrontZ) k = Mat4{{{0, 0, 1, 0}, {0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}};
        firstStepXform(outer) = w;
        firstStepXform(inner) = k;
        const Mat4 kw = k * w;
        // This is the camera's distance from the origin, for example 5 for a camera at (3, 4, 0).
        // It is used as the focus when the file states no focus distance.
        const double distance = math::length(math::Vec3{kw[3][0], kw[3][1], kw[3][2]});

        if (meta.hasAspectWidth && meta.hasAspectHeight)
            inputNamed(cam, "resolution") = math::Vec2{meta.aspectWidth, meta.aspectHeight};
        if (meta.hasFilmWidth && meta.hasFilmHeight)
            inputNamed(sensor, "size") = math::Vec2{meta.filmWidth, meta.filmHeight};
        if (meta.hasFocalLength) firstStepInput(lens, "focalLen") = double(meta.focalLength);
        // focusDist is always set and scaled by the unit: with UnitScaleFactor 1, a distance of 5
        // becomes 0.05.
        firstStepInput(lens, "focusDist") =
            double(meta.unitScale) * (meta.hasFocusDistance ? double(meta.focusDistance) : distance);

        float aspectW = 0.0f, aspectH = 0.0f;
        // AspectW and AspectH on the camera's own node are applied last, so they override the
        // scene-wide resolution. They also give 36 by 24 film and a 50 focal length where the
        // scene metadata stated none.
        if (metadataFloat(cameraNode->mMetaData, "AspectW", aspectW) && metadataFloat(cameraNode->mMetaData, "AspectH", aspectH)) {
            inputNamed(cam, "resolution") = math::Vec2{aspectW, aspectH};
            if (!(meta.hasFilmWidth && meta.hasFilmHeight)) inputNamed(sensor, "size") = math::Vec2{36.0, 24.0};
            if (!meta.hasFocalLength) firstStepInput(lens, "focalLen") = 50.0;
        }
    }
}

}  // namespace zr::kesto_sdk::impl
