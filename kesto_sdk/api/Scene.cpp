/*
 * Implements the Scene handle over the IScene interface. Construction, icon lookups, node removal
 * and scopes catch and log exceptions, so a failure there yields a null or empty result instead of
 * leaving the call. The camera helpers derive the rendered size and region from a camera node's
 * inputs. Most methods are forwarding bodies generated from the IScene operation list.
 */
#include "kesto_sdk/api/Scene.h"

#include <algorithm>
#include <utility>

#include "core/platform/Processors.h"
#include "kesto_sdk/api/Iterators.h"
#include "kesto_sdk/api/internal/HandleForwarding.h"
#include "kesto_sdk/api/internal/SceneScopes.h"
#include "kesto_sdk/icons/NodeIcons.h"
#include "kesto_sdk/icons/Svg.h"
#include "kesto_sdk/scene/CoreNodes.h"
#include "kesto_sdk/scene/HandleInputs.h"
#include "kesto_sdk/scene/Scene.h"
#include "kesto_sdk/utils/FilmFit.h"

namespace zr::kesto_sdk {

namespace {

// A new scene from the factory; null when it fails, so that nothing leaves the constructor.
interfaces::IScene* createScene() {
    try {
        return impl_createScene();
    } catch (...) {
        detail::logCaught("Scene");
        return nullptr;
    }
}

// A new scope holder, or null when it could not be made; the handle takes the first reference.
template <class Holder, class... Args>
RefCounted* openScope(const char* what, Args&&... args) {
    try {
        return new Holder(std::forward<Args>(args)...);
    } catch (...) {
        detail::logCaught(what);
        return nullptr;
    }
}

}  // namespace

// The handle is null whenever the factory throws or returns null; every forwarded operation tests
// for that.
Scene::Scene() : RefersTo(createScene()) {
    // The scene stays usable without the core nodes; the check only warns.
    try {
        impl::checkCoreNodesLinked();
    } catch (...) {
        detail::logCaught("Scene");
    }
}

int64_t Scene::instanceCount() { return impl_sceneInstanceCount(); }

String Scene::findSvg(String name) {
    try {
        return impl::findSvg(name);
    } catch (...) {
        detail::logCaught("Scene::findSvg");
        return String();
    }
}

StringVector Scene::svgIconNames() {
    try {
        return impl::svgIconNames();
    } catch (...) {
        detail::logCaught("Scene::svgIconNames");
        return StringVector();
    }
}

Svg Scene::renderSvg(String name, int width, int height, unsigned int background, bool bgr) {
    try {
        // The raster comes without references: the handle takes the first.
        return Svg(impl::renderSvg(name, width, height, background, bgr));
    } catch (...) {
        detail::logCaught("Scene::renderSvg");
        return Svg(nullptr);
    }
}

// With 8 logical processors: n = 0 gives 8, n = 3 gives 3, n = -2 gives 6, n = -8 gives 0 and n =
// -10 gives 1 (left would be -2).
uint64_t Scene::computeNumThreads(int64_t n) {
    const int64_t processors = os::numLogicalProcessors(-1);
    if (n >= 0) return n == 0 ? uint64_t(processors) : uint64_t(n);
    const int64_t left = processors + n;
    return left >= 0 ? uint64_t(left) : 1u;
}

// Each side is scaled by iprScaleFactor, rounded and raised to 32: a resolution of (1000, 20) at
// scale 0.5 becomes (500, 10), then (500, 32). renderedResolution then applies `full`.
math::VecT<2, unsigned int> Scene::resolution(Node camera, bool interactive, bool full) {
    if (!camera) return {0, 0};
    const double scale = iprScaleFactor(camera, interactive);
    const math::Vec2 asked = impl::inputNamed(camera, "resolution").asVec2(true);
    math::Vec2u pixels;
    for (int i = 0; i < 2; ++i) {
        // Below the smallest image the renderer makes, negative values included.
        const int32_t side = roundToInt32(asked[i] * scale);
        pixels[i] = side < 32 ? 32u : uint32_t(side);
    }
    return renderedResolution(pixels, full);
}

// Offset and size share the resolution's scale, and the image size comes from resolution() with
// the same flags, so both are in one pixel space.
math::RegionT<int> Scene::region(Node camera, bool interactive, bool full, bool constrain) {
    if (!camera) return {0, 0, 0, 0};
    Node regionNode = impl::inputNamed(camera, "region").asNode(false);
    if (!regionNode) return {0, 0, 0, 0};
    const double scale = iprScaleFactor(camera, interactive);
    const math::Vec2 offset = impl::inputNamed(regionNode, "offset").asVec2(true) * scale;
    const math::Vec2 size = impl::inputNamed(regionNode, "size").asVec2(true) * scale;
    const math::Vec2u image = resolution(camera, interactive, full);
    if (constrain) return constrainRegion(size, offset, math::Vec2{double(image.x), double(image.y)});
    // Unconstrained, a negative size is clamped to 0 but the offset is kept as it is: size (-5,
    // 100) at scale 2 gives (0, 200).
    return {roundToInt32(std::max(size.x, 0.0)), roundToInt32(std::max(size.y, 0.0)), roundToInt32(offset.x),
            roundToInt32(offset.y)};
}

// Expands every row of the IScene list into a body that tests m_ptr, forwards the call and answers
// the row's neutral value on a null handle or an exception.
#define ZR_OP ZR_DEFINE_HANDLE_OP
#define ZR_HANDLE_CLASS Scene
#define ZR_HANDLE_TARGET m_ptr
#include "kesto_sdk/api/ops/IScene.def"
#undef ZR_HANDLE_TARGET
#undef ZR_HANDLE_CLASS
#undef ZR_OP

Path Scene::cameraPath() const {
    Node node = camera();
    return node ? firstPathTo(node, false) : Path();
}

Path Scene::sunPath() const {
    Node node = sun();
    return node ? firstPathTo(node, false) : Path();
}

// The node list becomes a list of ids and goes to the String overload; m_ptr is tested first so a
// null scene builds no names.
StringVector Scene::removeNodes(NodeVector nodes) {
    if (!m_ptr) return StringVector();
    try {
        StringVector names;
        for (uint64_t i = 0; i < nodes.size(); ++i) names.push_back(nodes[i].id());
        return removeNodes(names);
    } catch (...) {
        detail::logCaught("removeNodes");
        return StringVector();
    }
}

bool Scene::lastReadSucceeded() const {
    // Only the library's own scene type records the read outcome; any other IScene implementation
    // answers false.
    const auto* scene = dynamic_cast<const impl::Scene*>(m_ptr);
    return scene && scene->lastReadSucceeded();
}

// openScope yields null when the holder cannot be made, leaving a null scope that records nothing.
Scene::UndoScope::UndoScope(Scene scene, String redoText, String undoText)
    : RefersTo(openScope<impl::UndoScope>("UndoScope", scene, redoText, undoText)) {}

Scene::EventScope::EventScope(Scene scene) : RefersTo(openScope<impl::EventScope>("EventScope", scene)) {}

Scene::DisableEvents::DisableEvents(Scene scene)
    : RefersTo(openScope<impl::DisableEvents>("DisableEvents", scene)) {}

}  // namespace zr::kesto_sdk
