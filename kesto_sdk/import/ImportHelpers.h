#pragma once

// What the importers of foreign scenes share: matrix utilities in the scene's row-vector
// convention, the bounds of what was imported, and the defaults an imported scene gets (a sky
// when nothing lights it, a camera framed on the model when it has none).

#include <vector>

#include "core/Api.h"
#include "core/values/BufRef.h"
#include "core/values/MathMat.h"
#include "core/values/MathVec.h"
#include "core/values/String.h"
#include "kesto_sdk/api/HandleVectors.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Scene.h"

namespace zr::kesto_sdk::impl {

// The handles are named in full: impl has a Scene and a Node of its own.

/// A view of `elements` as a buffer of `type` (a null pointer when empty), for an input to copy;
/// valid while the vector lives unchanged.
template <class T>
BufRef bufferOf(std::vector<T>& elements, DataType type) {
    BufRef view;
    view.ptr = elements.empty() ? nullptr : elements.data();
    view.type = type;
    view.count = elements.size();
    view.stride = sizeof(T);
    return view;
}

/// Undo recording and events of a scene off for the life of the scope; on the way out exactly
/// what was on is switched on again.
class ZR_API QuietScene {
public:
    explicit QuietScene(kesto_sdk::Scene scene)
        : m_scene(scene), m_undo(scene.undoEnabled()), m_events(scene.eventsEnabled()) {
        if (m_undo) m_scene.disableUndo();
        if (m_events) m_scene.disableEvents();
    }
    ~QuietScene() {
        if (m_undo) m_scene.enableUndo();
        if (m_events) m_scene.enableEvents();
    }
    QuietScene(const QuietScene&) = delete;
    QuietScene& operator=(const QuietScene&) = delete;

private:
    kesto_sdk::Scene m_scene;
    bool m_undo;
    bool m_events;
};

/// A sphere around imported geometry; `valid` is false when nothing was measured.
struct BoundingSphere {
    math::Vec3 centre{0.0, 0.0, 0.0};
    double radius = 0.0;
    bool valid = false;
};

/// The rotation by `x`, `y` and `z` radians about the X, Y and Z axes, as a 4 x 4 transform,
/// composed in `order` ("xzy", "yxz", "yzx", "zxy" or "zyx" exactly; anything else is "xyz").
ZR_API math::Mat4 eulerRotationMat4(double x, double y, double z, const char* order);
/// The inverse of `m` by cofactors; never fails: a determinant below 1e-12 in magnitude counts
/// as 1e-12.
ZR_API math::Mat4 invertMatrix4(const math::Mat4& m);
/// The transpose of `m`: turns a column-vector matrix (translation in the last column) into the
/// scene's row-vector form.
ZR_API math::Mat4 transposeMat4(const math::Mat4& m);

/// The sphere around the world boxes of every mesh reachable from the scene's world node: each
/// mesh's "bboxMin"/"bboxMax" box, all eight corners transformed by its path; invalid, centre 0
/// and radius 0 when there is no mesh.
ZR_API BoundingSphere modelBounds(kesto_sdk::Scene scene);

/// The scene's node `name` when it is of type `type` exactly (`found` true); otherwise a new
/// node of `type` that the scene names after `name`, made unique (`found` false).
ZR_API kesto_sdk::Node findOrCreateNode(kesto_sdk::Scene scene, bool& found, const String& type, const String& name,
                             const String& displayName);

/// Parents `root` to the scene's world node, its transform made relative to the world's so
/// that it keeps its placement.
ZR_API void parentToWorldKeepingPlacement(kesto_sdk::Scene scene, kesto_sdk::Node root);

/// Gives the scene a "skyDome" environment when nothing in its state lights it (no light, and
/// no transform whose material is an emitter).
ZR_API void ensureDefaultEnvironment(kesto_sdk::Scene scene);

/// Gives the scene an active camera when it has none: the first camera found under its world,
/// or else the first of `candidates`, or else a new default camera rig, placed under two
/// transforms below the world and framed on the imported meshes.
ZR_API void setupDefaultCamera(kesto_sdk::Scene scene, const kesto_sdk::NodeVector& candidates);

/// The name of the string member that the model importer puts in the metadata of an imported
/// material's "name" input: "aiName".
ZR_API const String& aiNameKey();

}  // namespace zr::kesto_sdk::impl
