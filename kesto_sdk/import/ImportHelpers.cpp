#include "kesto_sdk/import/ImportHelpers.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>
#include <vector>

#include "kesto_sdk/api/CameraNavigation.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Path.h"
#include "kesto_sdk/import/InputSlot.h"
#include "kesto_sdk/nodes/NodeTypeTests.h"
#include "kesto_sdk/nodes/Path.h"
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

// The sphere around mesh world boxes, grown one mesh at a time: each mesh's "bboxMin"/"bboxMax"
// box, all eight corners transformed by the matrix that places it.
class MeshBoundsGrower {
public:
    void add(const Mat4& t, const Node& mesh) {
        const Pos3 box[2] = {boxMin_.of(mesh).asPos3(false), boxMax_.of(mesh).asPos3(false)};
        // Every corner of the box: a rotated box reaches past its two transformed extremes.
        for (int corner = 0; corner < 8; ++corner) {
            const Pos3 p{box[corner & 1].x, box[(corner >> 1) & 1].y, box[(corner >> 2) & 1].z};
            const Pos3 q = math::transformPoint(t, p);
            for (int i = 0; i < 3; ++i) {
                if (!sphere_.valid || q[i] < lo_[i]) lo_[i] = q[i];
                if (!sphere_.valid || q[i] > hi_[i]) hi_[i] = q[i];
            }
            sphere_.valid = true;
        }
    }
    BoundingSphere sphere() const {
        BoundingSphere sphere = sphere_;
        sphere.centre = (lo_ + hi_) * 0.5;
        sphere.radius = math::length(hi_ - lo_) * 0.5;
        return sphere;
    }

private:
    BoundingSphere sphere_;
    Vec3 lo_{0.0, 0.0, 0.0};
    Vec3 hi_{0.0, 0.0, 0.0};
    InputSlot boxMin_{"bboxMin"}, boxMax_{"bboxMax"};
};

// The sphere around the world boxes of the meshes that `paths` end at (other paths are passed
// over), each placed by its path.
BoundingSphere meshBounds(const PathVector& paths) {
    MeshBoundsGrower bounds;
    for (const kesto_sdk::Path& path : paths) {
        const Node leaf = path.leaf();
        if (leaf.isTypeOf("mesh")) bounds.add(path.transform(0.0, uint64_t(-1)), leaf);
    }
    return bounds.sphere();
}

// The input `name` of a node or an object input, as hasInput(name) and input(name) find it,
// found by its position after the first lookup (as InputSlot does for handles): the walk of the
// world reads the same few inputs of every xform. The position answers only when the input there
// has exactly the name, which no other input has (names are unique ignoring case); anything else
// is looked up through the interface.
class MemberSlot {
public:
    explicit MemberSlot(const char* name) : name_(name) {}

    interfaces::IInput* of(interfaces::IInputContainer* owner) {
        if (!owner) return nullptr;
        if (known_ && position_ < owner->inputCount())
            if (interfaces::IInput* at = owner->input(position_); at && at->name() == name_) return at;
        interfaces::IInput* found = owner->hasInput(name_, AttrType::Null) ? owner->input(name_) : nullptr;
        known_ = false;
        if (!found || found->name() != name_) return found;
        const uint64_t count = owner->inputCount();
        for (uint64_t i = 0; i < count && !known_; ++i)
            if (owner->input(i) == found) position_ = i, known_ = true;
        return found;
    }

private:
    String name_;
    uint64_t position_ = 0;
    bool known_ = false;
};

// `above` with `node`'s own placement at time 0 multiplied in, as a path's transform takes it:
// an xform's (`xform`) one motion step; `above` itself for a node that places nothing. Nothing
// for an xform with several steps, which a path picks between.
class Placement {
public:
    std::optional<Mat4> below(const Mat4& above, interfaces::INode* node, bool xform) {
        if (!xform) return above;
        interfaces::IInput* steps = steps_.of(node);
        const uint64_t count = steps ? steps->inputCount() : 0;
        if (count == 0) return above;
        if (count > 1) return std::nullopt;
        Mat4 m = Mat4::identity();
        interfaces::IInput* step = steps->input(uint64_t(0));
        interfaces::IInput* member = step ? matrix_.of(step) : nullptr;
        if (!member || !member->asMat4(m, true, nullptr)) m = Mat4::identity();
        return math::multiply(above, m);
    }

private:
    MemberSlot steps_{"steps"}, matrix_{"xform"};
};

// The nodes that the xform's "children" array refers to, in order, as xformChildren finds them.
class ChildrenReader {
public:
    template <class Visit>
    void each(interfaces::INode* xform, Visit visit) {
        interfaces::IInput* list = children_.of(xform);
        if (!list || list->type() != AttrType::Array || !list->isArray(AttrType::Node)) return;
        const uint64_t count = list->inputCount();
        for (uint64_t i = 0; i < count; ++i) {
            interfaces::IInput* element = list->input(i);
            interfaces::INode* child = nullptr;
            if (element && element->asNode(child, false, nullptr) && child) visit(child);
        }
    }

private:
    MemberSlot children_{"children"};
};

// The bounds that meshBounds gives for the world's paths to cameras and meshes, in one walk in
// the same order that carries each xform's placement down instead of building a path per
// node. Nothing when the walk meets a camera, a cycle or an xform with several motion steps:
// the path walk answers those.
std::optional<BoundingSphere> meshBoundsWithoutCameras(const Node& world) {
    MeshBoundsGrower bounds;
    interfaces::INode* root = world.impl();
    if (!root || !isXform(root)) return bounds.sphere();
    Placement placement;
    ChildrenReader children;
    const std::optional<Mat4> rootPlacement = placement.below(Mat4::identity(), root, true);
    if (!rootPlacement) return std::nullopt;
    static const String camera("camera"), mesh("mesh");
    // Depth first from a stack of nodes still to visit, each with the length of the chain of
    // xforms above it; `chain` and `placements` hold that chain and each link's placement.
    struct Pending {
        interfaces::INode* node;
        size_t depth;
    };
    std::vector<interfaces::INode*> chain{root};
    std::unordered_set<interfaces::INode*> onChain{root};
    std::vector<Mat4> placements{*rootPlacement};
    std::vector<Pending> pending;
    const auto pushChildrenOf = [&](interfaces::INode* xform) {
        // Pushed in order, then turned around: the first child is visited first.
        const size_t first = pending.size();
        children.each(xform, [&](interfaces::INode* child) { pending.push_back({child, chain.size()}); });
        std::reverse(pending.begin() + ptrdiff_t(first), pending.end());
    };
    pushChildrenOf(root);
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        while (chain.size() > next.depth) {
            onChain.erase(chain.back());
            chain.pop_back();
        }
        placements.resize(next.depth);
        interfaces::INode* node = next.node;
        const bool xform = isXform(node);
        if (xform && onChain.contains(node)) return std::nullopt;
        const std::optional<Mat4> placed = placement.below(placements.back(), node, xform);
        if (!placed) return std::nullopt;
        // Asked without copies of the names: the walk asks every node.
        if (isOfType(node, camera)) return std::nullopt;
        if (isOfType(node, mesh)) bounds.add(*placed, Node(node));
        if (xform) {
            chain.push_back(node);
            onChain.insert(node);
            placements.push_back(*placed);
            pushChildrenOf(node);
        }
    }
    return bounds.sphere();
}

// The camera's first path from the world when the rig `outer` > `inner` > `camera` was just
// hung last below a world that reached no camera before: the rig's own chain, without the
// walk of the whole world that finding it costs. The walk answers when a link is missing.
kesto_sdk::Path newRigPath(const Scene& scene, const Node& world, const Node& outer, const Node& inner,
                           const Node& camera) {
    const auto holds = [](const Node& xform, const Node& child) {
        const std::vector<interfaces::INode*> children = xformChildren(xform.impl());
        return std::find(children.begin(), children.end(), child.impl()) != children.end();
    };
    if (!world || !isXform(world.impl()) || !camera || !holds(inner, camera) || !holds(outer, inner) ||
        !holds(world, outer))
        return scene.cameraPath();
    interfaces::INode* const chain[] = {world.impl(), outer.impl(), inner.impl(), camera.impl()};
    auto* path = new Path(chain);
    kesto_sdk::Path handle(path);
    path->decRef();  // the handle holds the one reference
    return handle;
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
    // Without a camera under the world, the meshes' placements are all the walk is for.
    const std::optional<BoundingSphere> cheapBounds = meshBoundsWithoutCameras(world);
    const PathVector found = world && !cheapBounds
                                 ? world.paths(StringVector{String("camera"), String("mesh")}, false)
                                 : PathVector();
    for (const kesto_sdk::Path& path : found) {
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

    const BoundingSphere sphere = cheapBounds ? *cheapBounds : meshBounds(found);
    const kesto_sdk::Path path =
        cheapBounds ? newRigPath(scene, scene.world(false), outer, inner, camera) : scene.cameraPath();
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
