// A short tour of kesto_sdk for host developers.
//
// It uses only what an outside host has: the installed headers (one include) and the CMake
// package (find_package(kesto_sdk), see CMakeLists.txt beside this file). Run it with
// tools/run-example. The tour:
//
//   1. creates a scene and loads the built-in node types;
//   2. builds a small render scene: camera, lens, sensor, light, two shapes under a transform,
//      and a material whose colour comes from a texture;
//   3. writes typed values and reads them back;
//   4. watches the scene's events while it edits inside an undo group, then undoes and redoes;
//   5. walks the scene paths of the shapes and prints a node hash before and after an edit;
//   6. shows how the library refuses an operation and says why;
//   7. releases everything and checks that no library object is left alive.
//
// The library never throws across its interface. A call that cannot be carried out answers a
// neutral value (a null handle, false, 0, an empty text) and, where it has something to say,
// writes a line to the library's log. The tour does the same: when a step gets nothing back it
// says so and goes on. It exits with 1 only when results contradict each other (a write that
// reports success but reads back another value, a refused operation that goes through, objects
// still alive at the end).

#include <kesto_sdk/api/kesto_sdk.h>

#include <cinttypes>
#include <cstdio>

// The SDK lives in zr::kesto_sdk; texts, math values and logging come from the core, in zr.
using namespace zr::kesto_sdk;
using zr::LogType;
using zr::String;
using zr::StringVector;
namespace math = zr::math;

namespace {

int failures = 0;

// A contradiction: the library answered something it should not have.
void fail(const char* what) {
    std::printf("  FAILED: %s\n", what);
    ++failures;
}

// A step that got nothing back (a null handle or false where a result was expected).
void missing(const char* what) { std::printf("  (%s: nothing came back, the tour goes on)\n", what); }

String text(const math::Rgba& c) {
    return String("(") + String::format(c.r, 2) + ", " + String::format(c.g, 2) + ", " + String::format(c.b, 2) +
           ", " + String::format(c.a, 2) + ")";
}

// A 4 x 4 transform as its four rows; row 3 holds the translation.
String text(const math::Mat4& m) {
    String out;
    for (int r = 0; r < 4; ++r) {
        out += r ? " | " : "[";
        for (int c = 0; c < 4; ++c) out += (c ? String(" ") : String()) + String::format(m[r][c], 2);
    }
    return out + "]";
}

// ---- How a host sees the library's messages ---------------------------------------------------

// The library reports warnings and errors as log lines. A host subscribes a callback and calls
// flushStartupMessages(): from then on every line goes to the subscribers (until then they go to
// standard output). The callback is called on the thread that logs, with no library lock held.
void onLogLine(void* /*context*/, LogType type, const char* line) {
    const char* kind = type == LogType::Error ? "error" : type == LogType::Warning ? "warning" : "info";
    if (type == LogType::Progress) return;  // progress lines are for progress bars
    std::printf("  [library %s] %s\n", kind, line);
}

// ---- Watching a scene -----------------------------------------------------------------------

// A scene observer overrides the events it wants; the others do nothing. Handles arrive by value,
// so an observer may keep them.
struct PrintingObserver : SceneObserver {
    void onNodeAdded(Node node) override { std::printf("  event: node added: %s\n", node.name().buf()); }
    void onNodeRemoved(Node node) override { std::printf("  event: node removed: %s\n", node.name().buf()); }
    void onInputChanged(Input input) override {
        std::printf("  event: input changed: %s = %s\n", input.path().buf(), input.valueToString().buf());
    }
    void onInputConnected(Input input) override {
        std::printf("  event: input connected: %s <- %s\n", input.path().buf(), input.output().path().buf());
    }
    void onBeginUndoGroup() override { std::printf("  event: undo group begins\n"); }
    void onEndUndoGroup() override { std::printf("  event: undo group ends\n"); }
};

// ---- 1. A scene and its node types ----------------------------------------------------------

void showNodeTypes(Scene& scene) {
    // Node types come from definitions. "load-core-nodes-only" loads the built-in set (and
    // nothing from the user's node directory).
    if (!scene.loadDefs("load-core-nodes-only")) missing("loadDefs(\"load-core-nodes-only\")");
    std::printf("  %" PRIu64 " node types loaded\n", scene.defCount());

    // Every type falls in one of a fixed list of categories.
    StringVector categories = scene.defCategories();
    if (categories.empty()) missing("defCategories()");
    for (const String& category : categories) {
        NodeVector types = scene.defs(category);
        String names;
        for (uint64_t i = 0; i < types.size() && i < 4; ++i) names += String(i ? ", " : "") + types[i].type();
        if (types.size() > 4) names += ", ...";
        std::printf("  %-12s %3" PRIu64 " types%s%s\n", category.buf(), types.size(), names.isEmpty() ? "" : ": ",
                    names.buf());
    }
}

// ---- 2. A small render scene ------------------------------------------------------------------

struct RenderScene {
    Node camera, lens, sensor, light, props, ball, crate, material, checker;
};

// Creates a node of a built-in type; a null handle when the scene cannot (the tour goes on).
Node create(Scene& scene, const char* type, const char* name) {
    Node node = scene.createNode(type, name);
    if (!node) missing((String("createNode(\"") + type + "\")").buf());
    return node;
}

// Stores a node in a node input (a "node reference"): the camera's lens, the settings' camera...
void refer(const Node& owner, const char* input, const Node& target) {
    if (!owner || !target) return;
    if (!owner[input].set(target)) missing((owner.name() + "." + input + " = " + target.name()).buf());
}

RenderScene buildScene(Scene& scene) {
    std::printf("\n== 2. A small render scene\n");
    RenderScene s;

    // A camera looks through a lens onto a sensor; both are nodes of their own, referred to by
    // the camera's node inputs "lens" and "sensor".
    s.camera = create(scene, "camera", "camera");
    s.lens = create(scene, "thinLens", "lens");
    s.sensor = create(scene, "sensor", "sensor");
    refer(s.camera, "lens", s.lens);
    refer(s.camera, "sensor", s.sensor);
    // The render settings name the camera that renders the scene.
    refer(scene.settings(true), "camera", s.camera);

    s.light = create(scene, "pointLight", "lamp");

    // A texture's outputs connect to inputs of compatible types: here the checker's colour
    // becomes the material's colour.
    s.checker = create(scene, "checker", "checker");
    s.material = create(scene, "quickMaterial", "paint");
    if (s.material && s.checker) {
        Input color = s.material["color"];
        if (color.connect(s.checker.output("outColor")))
            std::printf("  %s is connected to %s\n", color.path().buf(), color.output().path().buf());
        else
            missing("connecting paint.color to checker.outColor");
    }

    // The scene hierarchy: the world transform holds the camera, the light and a transform
    // "props", which holds two shapes (and, from step 3 on, hands its material down to them).
    s.props = create(scene, "xform", "props");
    s.ball = create(scene, "sphere", "ball");
    s.crate = create(scene, "box", "crate");
    Node world = scene.world(true);
    for (Node child : {s.camera, s.light, s.props})
        if (child && !child.parentTo(world)) missing((String("parenting ") + child.name() + " to the world").buf());
    for (Node child : {s.ball, s.crate})
        if (child && !child.parentTo(s.props)) missing((String("parenting ") + child.name() + " to props").buf());
    // A transform is a list of motion steps; one step places "props" 2 units up and 5 away.
    if (s.props) {
        math::Mat4 place = math::Mat4::identity();
        place[3][1] = 2.0;
        place[3][2] = -5.0;
        Input step = s.props["steps"].appendElement();
        if (!step || !step["xform"].set(place)) missing("setting the transform of props");
    }

    std::printf("  the scene holds %" PRIu64 " nodes: %s\n", scene.nodeCount(),
                scene.nodeNames(String()).join(", ").buf());
    if (scene.camera() != s.camera) missing("scene.camera() as the settings name it");
    return s;
}

// ---- 3. Typed values ----------------------------------------------------------------------------

// Each input has a type; set() stores a value of a compatible type and answers whether it did,
// and asReal(), asRgba(), asString(), asNode()... read it back.
void typedValues(const RenderScene& s) {
    std::printf("\n== 3. Typed values\n");
    if (!s.light || !s.material || !s.props) {
        missing("the nodes of step 2");
        return;
    }

    Input intensity = s.light["intensity"];
    if (intensity.set(25.0)) {
        std::printf("  lamp.intensity  (real)   = %s\n", String::format(intensity.asReal(), 2).buf());
        if (intensity.asReal() != 25.0) fail("lamp.intensity does not read back 25");
    } else {
        missing("writing a real");
    }

    Input color = s.light["color"];
    const math::Rgba warm{1.0, 0.8, 0.6, 1.0};
    if (color.set(warm)) {
        math::Rgba back = color.asRgba();
        std::printf("  lamp.color      (rgba)   = %s\n", text(back).buf());
        if (back.r != warm.r || back.g != warm.g || back.b != warm.b || back.a != warm.a)
            fail("lamp.color does not read back what was written");
    } else {
        missing("writing a colour");
    }

    // "type" is a text input with a list of allowed values.
    Input kind = s.material["type"];
    if (kind.set("plastic")) {
        std::printf("  paint.type      (string) = %s\n", kind.asString().buf());
        if (kind.asString() != "plastic") fail("paint.type does not read back \"plastic\"");
    } else {
        missing("writing a text");
    }

    // A node input refers to another node; the handle read back refers to the same object.
    Input material = s.props["material"];
    if (material.set(s.material)) {
        Node assigned = material.asNode();
        std::printf("  props.material  (node)   = %s\n", assigned ? assigned.name().buf() : "(none)");
        if (assigned != s.material) fail("props.material does not refer to paint");
    } else {
        missing("writing a node reference");
    }
}

// ---- 4. Events, undo and redo ---------------------------------------------------------------

void eventsAndUndo(Scene& scene, const RenderScene& s) {
    std::printf("\n== 4. Events, undo and redo\n");
    if (!s.light) {
        missing("the lamp");
        return;
    }
    PrintingObserver observer;
    if (!scene.subscribe(&observer)) missing("subscribing an observer");

    // Undo recording is off in a new scene; a host switches it on once the scene is set up.
    scene.enableUndo();
    Input intensity = s.light["intensity"];
    const double before = intensity.asReal();
    {
        // Every change made while the scope lives becomes one undo step.
        Scene::UndoScope group(scene, "Brighten the lamp", "Brighten the lamp");
        intensity.set(40.0);
        s.light["color"].set(math::Rgba{1.0, 1.0, 1.0, 1.0});
    }
    const double edited = intensity.asReal();
    std::printf("  after the edit: lamp.intensity = %s, undo list: [%s]\n", String::format(edited, 2).buf(),
                scene.undoList().join(", ").buf());

    if (scene.undo()) {
        std::printf("  after undo:     lamp.intensity = %s, redo list: [%s]\n",
                    String::format(intensity.asReal(), 2).buf(), scene.redoList().join(", ").buf());
        if (intensity.asReal() != before) fail("undo did not restore lamp.intensity");
        if (scene.redo()) {
            std::printf("  after redo:     lamp.intensity = %s\n", String::format(intensity.asReal(), 2).buf());
            if (intensity.asReal() != edited) fail("redo did not bring the edit back");
        } else {
            fail("redo refused right after an undo");
        }
    } else {
        missing("undo");
    }

    // An observer must be unsubscribed before it goes away.
    scene.unsubscribe(&observer);
}

// ---- 5. Scene paths and hashes ----------------------------------------------------------------

void pathsAndHashes(Scene& scene, const RenderScene& s) {
    std::printf("\n== 5. Scene paths and hashes\n");
    // A node may be placed several times; each placement is a path from the world node down to
    // it. The path composes the transforms along the way and finds the material that applies.
    PathVector paths = scene.paths("geometry");
    if (paths.empty()) missing("scene.paths(\"geometry\")");
    for (const Path& path : paths) {
        Node material = path.material();
        std::printf("  %s  material %s\n    world transform %s\n", path.path().buf(),
                    material ? material.name().buf() : "(none)", text(path.transform()).buf());
    }

    // A node's hash sums up its values and those of the nodes it depends on: a renderer compares
    // hashes to find what changed.
    if (!s.ball) {
        missing("the ball");
        return;
    }
    const uint64_t before = s.ball.hash();
    s.ball["radius"].set(0.75);
    const uint64_t after = s.ball.hash();
    std::printf("  ball hash %016" PRIx64 ", after radius = 0.75: %016" PRIx64 "\n", before, after);
    if (before == 0) missing("a node hash");
}

// ---- 6. Refused operations ----------------------------------------------------------------------

// Operations that cannot be carried out answer false, and the library says why in its log (the
// "[library ...]" lines below come from onLogLine).
void refusedOperations(Scene& scene, const RenderScene& s) {
    std::printf("\n== 6. Refused operations\n");
    if (s.camera && s.checker) {
        // A text input cannot take a colour.
        bool connected = s.camera["projection"].connect(s.checker.output("outColor"));
        std::printf("  connect camera.projection to checker.outColor: %s\n", connected ? "done" : "refused");
        if (connected) fail("a text input took a colour output");
    }
    if (s.lens) {
        // The active camera's lens is protected: it cannot be removed while the camera uses it.
        bool removed = scene.removeNode(s.lens);
        std::printf("  remove the active camera's lens: %s\n", removed ? "done" : "refused");
        if (removed) fail("the active camera's lens was removed");
    }
}

// ---- The tour ---------------------------------------------------------------------------------

void tour() {
    std::printf("\n== 1. A scene and its node types\n");
    // Scene() makes a new empty scene (Scene(nullptr) is a null handle).
    Scene scene;
    if (!scene) {
        missing("creating a scene");
        return;
    }

    showNodeTypes(scene);
    RenderScene s = buildScene(scene);
    typedValues(s);
    eventsAndUndo(scene, s);
    pathsAndHashes(scene, s);
    refusedOperations(scene, s);
    // Leaving this function releases every handle: the scene goes with its last handle, and
    // its nodes with it.
}

}  // namespace

int main() {
    static int logContext;  // identifies this subscriber
    zr::subscribeLog(&logContext, onLogLine);
    zr::flushStartupMessages();

    std::printf("kesto_sdk %s\n", zr::zrCoreVersion().toString().buf());
    tour();

    std::printf("\n== 7. Everything released\n");
    const int64_t counts[] = {Scene::instanceCount(), Node::instanceCount(), Input::instanceCount(),
                              Output::instanceCount(), impl_pathInstanceCount()};
    std::printf("  live objects: scenes %" PRId64 ", nodes %" PRId64 ", inputs %" PRId64 ", outputs %" PRId64
                ", paths %" PRId64 "\n",
                counts[0], counts[1], counts[2], counts[3], counts[4]);
    for (int64_t count : counts)
        if (count != 0) {
            fail("library objects are still alive");
            break;
        }

    zr::unsubscribeLog(&logContext);
    std::printf("tour %s\n", failures ? "failed" : "done");
    return failures ? 1 : 0;
}
