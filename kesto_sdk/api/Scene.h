#pragma once

#include "kesto_sdk/api/HandleVectors.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/LibInfo.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Observers.h"
#include "kesto_sdk/api/OpList.h"
#include "kesto_sdk/api/Path.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk {

namespace interfaces {

/// The scene: its nodes, definitions, libraries, undo log, events and files. Lists come back as
/// iterators holding one reference for the caller, firstPathTo's path likewise, clone() as a new
/// scene without references; every other object is borrowed.
class ZR_API IScene : public IRefCounted {
public:
#define ZR_OP ZR_DECLARE_INTERFACE_OP
#include "kesto_sdk/api/ops/IScene.def"
#undef ZR_OP
};

}  // namespace interfaces

/// Handle of a scene. On a null handle every method answers its neutral value: empty or null,
/// except id() and undoLimit() -1, numThreads() the number of logical processors, axisSystem()
/// the identity, scale() (1, 1, 1), ocioConfig() "OCIO", colorSpace() "sRGB" and
/// applyOcioConfig() "Cannot apply OCIO config.".
///
/// Note that the default constructor creates a scene: write Scene(nullptr) for a null handle.
///
/// Messages (errors, warnings) of every scene go to the library's one process-wide log channel
/// (core/platform/Log.h): a message that repeats the previous one is dropped, and messages wait
/// on standard output until the host calls zr::flushStartupMessages() to hand them to its
/// subscribers.
///
/// Threads: separate scenes may be used from separate threads at once; within one scene the
/// structural operations (nodes, definitions, undo, events) are serialised by the scene, but
/// input values carry no lock: the host serialises the reads and writes of one scene's inputs.
class ZR_API Scene : public RefersTo<interfaces::IScene> {
public:
    class UndoScope;
    class EventScope;
    class DisableEvents;

    using RefersTo::RefersTo;
    /// A new empty scene; null when the scene could not be created. Logs the warning "Core node
    /// implementations are not linked." when the process holds no module exporting
    /// `kestoCoreNodesLinked` (the core node types' callbacks, which a render engine links in);
    /// a host that only builds, reads and writes scenes does not need them.
    Scene();
    Scene(const Scene&) = default;
    Scene(Scene&&) = default;
    Scene& operator=(const Scene&) = default;
    Scene& operator=(Scene&&) = default;
    ~Scene() override = default;

    /// The number of live scene objects.
    static int64_t instanceCount();
    /// The render thread count for a requested count `n`: 0 asks for every logical processor,
    /// a positive `n` is taken as it is, a negative `n` leaves that many processors free (at
    /// least 1 thread, except that leaving all of them free gives 0).
    static uint64_t computeNumThreads(int64_t n);
    /// The pixel size of the image `camera` renders: its "resolution", scaled by the interactive
    /// scale when `interactive` is set, each side at least 32, and reduced to about 1920 x 1080
    /// pixels unless `full` is set. (0, 0) for a null camera.
    static math::VecT<2, unsigned int> resolution(Node camera, bool interactive, bool full);
    /// The region of the image `camera` renders, from its "region" node, scaled as the
    /// resolution; with `constrain` clipped to the image. All zero without a region node.
    static math::RegionT<int> region(Node camera, bool interactive, bool full, bool constrain);
    /// The SVG text of the icon `name` (a core icon of exactly that name, else the node icon
    /// whose name matches ignoring case and a "_svg" or ".svg" suffix); empty when none.
    static String findSvg(String name);
    /// The names of every icon: the node icons in byte order, then the core icons.
    static StringVector svgIconNames();
    /// A new raster of the icon `name` at `width` by `height` (at least 10 by 10) over
    /// `background` (0xRRGGBBAA), in the byte order `bgr` asks (as Svg::render()); not ok, with an
    /// empty status, when there is no such icon.
    static Svg renderSvg(String name, int width, int height, unsigned int background = 0u, bool bgr = false);

#define ZR_OP ZR_DECLARE_HANDLE_OP
#include "kesto_sdk/api/ops/IScene.def"
#undef ZR_OP

    /// The first path from the world node to the active camera; null without a camera.
    Path cameraPath() const;
    /// The first path from the world node to the sun; null without a sun.
    Path sunPath() const;
    /// Removes the nodes of the list (a null element stands for an empty name); the names removed.
    StringVector removeNodes(NodeVector nodes);
    /// True when the latest read(), import() or parse() of this scene took in all of its input;
    /// false after a file or text that failed part-way (its messages are logged, and what was
    /// read up to the failure stays in the scene: read() answers the world node all the same).
    /// False for a null handle.
    bool lastReadSucceeded() const;
};

// The three scopes are handles of one holder each: copies (and moves, which copy) share the
// holder, whose closing action runs once, when the last copy goes.

/// Opens an undo group on a scene for as long as the scope lives: the changes made meanwhile
/// become one undo step, which the scene lists as `undoText` in its undo list and, once undone,
/// as `redoText` in its redo list. A default-constructed scope, or one over a null scene,
/// records nothing.
class ZR_API Scene::UndoScope : public RefersTo<RefCounted> {
public:
    UndoScope() = default;
    /// Opens an undo group on `scene`, closed as `undoText` / `redoText` when the last copy goes.
    UndoScope(Scene scene, String redoText, String undoText);
};

/// Opens an event group on a scene for as long as the scope lives.
class ZR_API Scene::EventScope : public RefersTo<RefCounted> {
public:
    EventScope() = default;
    /// Opens an event group on `scene`, closed when the last copy goes.
    explicit EventScope(Scene scene);
};

/// Switches a scene's observer calls off for as long as the scope lives.
class ZR_API Scene::DisableEvents : public RefersTo<RefCounted> {
public:
    DisableEvents() = default;
    /// Switches the observer calls of `scene` off until the last copy goes.
    explicit DisableEvents(Scene scene);
};

}  // namespace zr::kesto_sdk

/// A new empty scene holding no reference yet (the first handle takes it); null on failure.
extern "C" ZR_API zr::kesto_sdk::interfaces::IScene* impl_createScene();
/// The number of live scene objects.
extern "C" ZR_API int64_t impl_sceneInstanceCount();
