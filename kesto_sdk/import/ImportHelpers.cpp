#include "kesto_sdk/import/ImportHelpers.h"

#include <cmath>

#include "kesto_sdk/api/CameraNavigation.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Path.h"
#include "kesto_sdk/import/InputSlot.h"
#include "kesto_sdk/scene/EulerRotation.h"
#include "kesto_sdk/scene/HandleInputs.h"
#include "kesto_sdk/utils/CameraNavigation.h"

namespace zr::kesto_sdk::impl {

namespace {

using math::Mat4;
using math::Pos3;
using math::Vec3;

constexpr double kTiny = 1e-12;

// The default camera rig: a pinhole camera of 800 x 600 pixels with a sensor, a thin lens and
// a film response.
Node createDefaultCameraRig(Scene scene, const String& name, const String& label) {
    Node camera = scene.createNode("camera", name, label);
    if (!camera) return camera;
    inputNamed(camera, "pinhole") = true;
    inputNamed(camera, "resolution") = math::Vec2{800.0, 600.0};
    const Node sensor = scene.createNode("sensor", "", "");
    inputNamed(camera, "sensor") = sensor;
    inputNamed(camera, "lens") = scene.createNode("thinLens", "", "");
    const Node response = scene.createNode("cameraResponse", "", "");
    inputNamed(inputNamed(camera, "sensor").asNode(false), "tonemapping") = response;
    inputNamed(response, "model") = "AGFACHROME_RSX2_200CD";
    inputNamed(response, "exposureBias") = 0.5;
    inputNamed(response, "burn") = 100.0;
    return camera;
}

// The sphere around the world boxes of the meshes that `paths` end at (other paths are passed
// over): each mesh's "bboxMin"/"bboxMax" box, all eight corners transformed by its path.
BoundingSphere meshBounds(const PathVector& paths) {
    BoundingSphere sphere;
    Vec3 lo{0.0, 0.0, 0.0};
    Vec3 hi{0.0, 0.0, 0.0};
    InputSlot boxMin("bboxMin"), boxMax("bboxMax");
    for (const Path& path : paths) {
        const Node leaf = path.leaf();
        if (!leaf.isTypeOf("mesh")) continue;
        const Mat4 t = path.transform(0.0, uint64_t(-1));
        const Pos3 box[2] = {boxMin.of(leaf).asPos3(false), boxMax.of(leaf).asPos3(false)};
        // Every corner of the box: a rotated box reaches past its two transformed extremes.
        for (int corner = 0; corner < 8; ++corner) {
            const Pos3 p{box[corner & 1].x, box[(corner >> 1) & 1].y, box[(corner >> 2) & 1].z};
            const Pos3 q = math::transformPoint(t, p);
            for (int i = 0; i < 3; ++i) {
                if (!sphere.valid || q[i] < lo[i]) lo[i] = q[i];
                if (!sphere.valid || q[i] > hi[i]) hi[i] = q[i];
            }
            sphere.valid = true;
        }
    }
    sphere.centre = (lo + hi) * 0.5;
    sphere.radius = math::length(hi - lo) * 0.5;
    return sphere;
}

}  // namespace

Mat4 eulerRotationMat4(double x, double y, double z, const char* order) {
    const math::Mat3 r = eulerRotation(x, y, z, order);
    Mat4 m = Mat4::identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = r[i][j];
    return m;
}

Mat4 invertMatrix4(const Mat4& m) { return inverse4(m); }

Mat4 transposeMat4(const Mat4& m) { return math::transpose(m); }

BoundingSphere modelBounds(Scene scene) {
    // Only the paths that end at meshes are built: a large model holds many more xforms.
    return meshBounds(scene.world(true).paths("mesh", false));
}

Node findOrCreateNode(Scene scene, bool& found, const String& type, const String& name,
                      const String& displayName) {
    Node node = scene.findNode(name);
    if (node && node.type() == type) {
        found = true;
        return node;
    }
    found = false;
    return scene.createNode(type, name, displayName);
}

void parentToWorldKeepingPlacement(Scene scene, Node root) {
    const Node world = scene.world(true);
    root.parentTo(world);
    Input rootXform = firstStepXform(root);
    const Mat4 w = firstStepXform(world).asMat4(false);
    rootXform = rootXform.asMat4(false) * invertMatrix4(w);
}

void ensureDefaultEnvironment(Scene scene) {
    // A scene without a light or an emitter lights nothing: the walk of the state's
    // dependencies, long in a large scene, can only come to the sky then.
    if (!scene.nodes(StringVector{String("light"), String("emitter")}, false).empty()) {
        for (const Node& node : scene.stateDependencies(StringVector{String("xform"), String("light")}, false)) {
            if (node.isTypeOf("light")) return;
            if (node.isTypeOf("xform") && inputNamed(node, "material").asNode(false).isTypeOf("emitter")) return;
        }
    }
    const Node sky = scene.createNode("skyDome", "", "");
    inputNamed(scene.settings(true), "environment") = sky;
}

void setupDefaultCamera(Scene scene, const NodeVector& candidates) {
    if (scene.cameraPath()) return;
    // One walk of the world finds the first visible camera and the meshes that frame a new one:
    // a large model makes each walk long. The rig added below holds no mesh.
    const Node world = scene.world(false);
    const PathVector found = world ? world.paths(StringVector{String("camera"), String("mesh")}, false) : PathVector();
    for (const Path& path : found) {
        if (!path.leaf().isTypeOf("camera") || !path.visible()) continue;
        inputNamed(scene.settings(true), "camera") = path.leaf();
        if (scene.cameraPath()) return;
        break;
    }

    Node camera;
    String name("camera");
    String label("Camera");
    if (candidates.empty()) {
        camera = createDefaultCameraRig(scene, name, label);
    } else {
        camera = candidates.front();
        name = camera.name();
        label = camera.displayName();
    }
    if (!camera) return;

    Node outer = scene.createNode("xform", name + "_xf", label);
    Node inner = scene.createNode("xform", name + "_xfl", "local");
    camera.parentTo(inner);
    inner.parentTo(outer);
    // Looking down at the model from the front right: -110 degrees about X, -30 about Z.
    firstStepXform(outer) = eulerRotationMat4(-1.9198621771937625, 0.0, -0.5235987755982988, "xyz");
    outer.parentTo(scene.world(true));
    inputNamed(scene.settings(true), "camera") = camera;

    const BoundingSphere sphere = meshBounds(found);
    const Path path = scene.cameraPath();
    zoomExtents(path, sphere.centre, sphere.radius);

    const Node lens = inputNamed(camera, "lens").asNode(false);
    Input fStop = firstStepInput(lens, "fStop");
    if (fStop && std::abs(fStop.asReal(false)) < kTiny) fStop = 22.0;
    Input focusDist = firstStepInput(lens, "focusDist");
    if (focusDist && std::abs(focusDist.asReal(false)) < kTiny) {
        const Vec3& c = sphere.centre;
        if (std::abs(c.x) < kTiny && std::abs(c.y) < kTiny && std::abs(c.z) < kTiny) {
            focusDist = 10.0;
        } else {
            const Mat4 t = path.transform(0.0, uint64_t(-1));
            focusDist = math::length(Vec3{t[3][0], t[3][1], t[3][2]} - c);
        }
    }
}

const String& aiNameKey() {
    static const String key("aiName");
    return key;
}

}  // namespace zr::kesto_sdk::impl
