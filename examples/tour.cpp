// A short tour of kesto_sdk for host developers.
//
// It uses only what an outside host has: the installed headers (one include) and the CMake
// package (find_package(kesto_sdk), see CMakeLists.txt beside this file). Run it with
// tools/run-example. The tour:
//
//   1. creates a scene and loads the built-in node types;
//   2. builds a small render scene: a camera with its lens and sensor, a light, two shapes under
//      a transform, and a material whose colour comes from a texture;
//   3. writes typed values and reads them back;
//   4. watches the scene's events while it edits inside an undo group, then undoes and redoes;
//   5. walks the scene paths of the shapes and prints a node hash before and after an edit;
//   6. shows how the library refuses an operation and says why;
//   6a. draws the icon of a node it built and writes it to a PNG file;
//   6b. saves the scene in each of its file forms and reads every file back into a new scene,
//      and imports a text fragment as one undo step;
//   6c. reads a model file of its own making into a new scene;
//   6d. writes the help page of the node types it used;
//   6e. reads a USD stage of its own making into a new scene;
//   7. releases everything and checks that no library object is left alive.
//
// The library never throws across its interface. A call that cannot be carried out answers a
// neutral value (a null handle, false, 0, an empty text) and, where it has something to say,
// writes a line to the library's log. The tour does the same: when a step gets nothing back it
// says so and goes on. It exits with 1 only when results contradict each other (a write that
// reports success but reads back another value, a refused operation that goes through, objects
// still alive at the end).

#include <kesto_sdk/api/kesto_sdk.h>

#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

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

// A step that got nothing back (a null handle, or false where a result was expected).
void skipped(const String& what) { std::printf("  (skipped: %s)\n", what.buf()); }

String text(double x) { return String::format(x, 2); }

String text(const math::Rgba& c) {
    return String("(") + text(c.r) + ", " + text(c.g) + ", " + text(c.b) + ", " + text(c.a) + ")";
}

// A 4 x 4 transform as its four rows; row 3 holds the translation.
String text(const math::Mat4& m) {
    String out("[");
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out += String(c ? " " : r ? " | " : "") + text(m[r][c]);
    return out + "]";
}

// ---- How a host sees the library's messages ---------------------------------------------------

// The library reports warnings and errors as log lines. A host subscribes a callback and calls
// flushStartupMessages(): from then on every line goes to the subscribers (until then lines go
// to standard output). The callback runs on the thread that logs, with no library lock held.
void onLogLine(void* /*context*/, LogType type, const char* line) {
    if (type == LogType::Progress) return;  // progress lines are meant for progress bars
    const char* kind = type == LogType::Error ? "error" : type == LogType::Warning ? "warning" : "info";
    std::printf("  [library %s] %s\n", kind, line);
}

// ---- Watching a scene -------------------------------------------------------------------------

// A scene observer overrides the events it wants; the others do nothing. Handles arrive by
// value, so an observer may keep them.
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

// ---- Finding inputs ---------------------------------------------------------------------------

// The input `name` of a node (or the member `name` of an object input) when it exists with
// value type `type` (AttrType::Null: any type); a null handle otherwise. `node[name]` alone is
// enough where the input is sure to exist, but for a name the node's type lacks it logs an error
// and adds an ad hoc input of no type: hasInput() asks without changing anything.
template <class Owner>
Input inputOf(const Owner& owner, const char* name, AttrType type) {
    if (owner.hasInput(name, type)) return owner[name];
    skipped(String("no input '") + name + "' of that type on " + (owner ? owner.name() : String("a missing node")));
    return Input();
}

// ---- 1. A scene and its node types ------------------------------------------------------------

void showNodeTypes(Scene& scene) {
    // Node types come from definitions. "load-core-nodes-only" loads the built-in set (and
    // nothing from the user's node directory).
    if (!scene.loadDefs("load-core-nodes-only")) skipped("loadDefs(\"load-core-nodes-only\") answered false");
    std::printf("  %" PRIu64 " node types loaded\n", scene.defCount());

    // Every type falls in one of a fixed list of categories; defs() lists the definitions of one
    // category as nodes of their own.
    StringVector categories = scene.defCategories();
    if (categories.empty()) skipped("defCategories() is empty");
    for (const String& category : categories) {
        NodeVector types = scene.defs(category);
        String names;
        for (uint64_t i = 0; i < types.size() && i < 4; ++i) names += String(i ? ", " : ": ") + types[i].type();
        if (types.size() > 4) names += ", ...";
        std::printf("  %-12s %3" PRIu64 " types%s\n", category.buf(), types.size(), names.buf());
    }
}

// ---- 2. A small render scene ------------------------------------------------------------------

struct RenderScene {
    Node camera, lens, sensor, light, props, ball, crate, material, checker;
};

// Creates a node of a built-in type; a null handle when the scene cannot.
Node create(Scene& scene, const char* type, const char* name) {
    Node node = scene.createNode(type, name);
    if (!node) skipped(String("createNode(\"") + type + "\") gave no node");
    return node;
}

// Stores `target` in the node input `input` of `owner`: a node reference.
void refer(const Node& owner, const char* input, const Node& target) {
    if (!owner || !target) return;
    Input reference = inputOf(owner, input, AttrType::Node);
    if (reference && !reference.set(target)) skipped(owner.name() + "." + input + " did not take " + target.name());
}

// Places `child` below the transform `parent`.
void place(Node child, const Node& parent) {
    if (child && parent && !child.parentTo(parent))
        skipped(child.name() + " could not be placed below " + parent.name());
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
    // The render settings name the camera that renders the scene. settings(true) and
    // world(true) create the scene's settings node and world transform when it has none (with
    // the "global" and "state" nodes that hold them).
    Node settings = scene.settings(true);
    if (!settings) skipped("scene.settings(true) gave no node");
    refer(settings, "camera", s.camera);
    if (s.camera && scene.camera() != s.camera) skipped("scene.camera() is not the camera the settings name");

    s.light = create(scene, "pointLight", "lamp");

    // An output of a texture connects to an input of a compatible type: the checker's colour
    // becomes the material's colour.
    s.checker = create(scene, "checker", "checker");
    s.material = create(scene, "quickMaterial", "paint");
    if (s.material && s.checker) {
        Input color = inputOf(s.material, "color", AttrType::Rgba);
        Output checkerColor = s.checker.output("outColor");
        if (color && checkerColor) {
            if (color.connect(checkerColor))
                std::printf("  %s is connected to %s\n", color.path().buf(), color.output().path().buf());
            else
                skipped("paint.color was not connected to checker.outColor");
        }
    }

    // The scene hierarchy: below the world transform sit the camera, the light and a transform
    // "props" that holds two shapes (from step 3 on it also hands its material down to them).
    s.props = create(scene, "xform", "props");
    s.ball = create(scene, "sphere", "ball");
    s.crate = create(scene, "box", "crate");
    Node world = scene.world(true);
    if (!world) skipped("scene.world(true) gave no node");
    place(s.camera, world);
    place(s.light, world);
    place(s.props, world);
    place(s.ball, s.props);
    place(s.crate, s.props);

    // A transform holds a list of motion steps, each with a time and a matrix; a new transform
    // has one step, at time 0. Its matrix moves "props" by (0, 2, -5): matrices take row vectors,
    // so the translation is row 3 (the scene's up axis is Z).
    if (Input steps = inputOf(s.props, "steps", AttrType::Array)) {
        math::Mat4 matrix = math::Mat4::identity();
        matrix[3][1] = 2.0;
        matrix[3][2] = -5.0;
        Input step = steps.inputCount() > 0 ? steps[uint64_t(0)] : steps.appendElement();
        Input xform = step ? inputOf(step, "xform", AttrType::Mat4) : Input();
        if (xform && !xform.set(matrix)) skipped("props.steps[0].xform did not take the matrix");
    }

    std::printf("  the scene holds %" PRIu64 " nodes: %s\n", scene.nodeCount(),
                scene.nodeNames(String()).join(", ").buf());
    return s;
}

// ---- 3. Typed values --------------------------------------------------------------------------

// Each input has a value type. set() stores a value of a compatible type and answers whether it
// did; asReal(), asRgba(), asString(), asNode()... read the value back.
void typedValues(const RenderScene& s) {
    std::printf("\n== 3. Typed values\n");

    if (Input intensity = inputOf(s.light, "intensity", AttrType::Real)) {
        if (intensity.set(25.0)) {
            std::printf("  lamp.intensity  (real)   = %s\n", text(intensity.asReal()).buf());
            if (intensity.asReal() != 25.0) fail("lamp.intensity does not read back 25");
        } else {
            skipped("lamp.intensity did not take a real");
        }
    }

    if (Input color = inputOf(s.light, "color", AttrType::Rgba)) {
        const math::Rgba warm{1.0, 0.8, 0.6, 1.0};
        if (color.set(warm)) {
            math::Rgba back = color.asRgba();
            std::printf("  lamp.color      (rgba)   = %s\n", text(back).buf());
            if (back.r != warm.r || back.g != warm.g || back.b != warm.b || back.a != warm.a)
                fail("lamp.color does not read back what was written");
        } else {
            skipped("lamp.color did not take a colour");
        }
    }

    // "type" is a text input whose value comes from a list of choices.
    if (Input kind = inputOf(s.material, "type", AttrType::String)) {
        if (kind.set("plastic")) {
            std::printf("  paint.type      (string) = %s\n", kind.asString().buf());
            if (kind.asString() != "plastic") fail("paint.type does not read back \"plastic\"");
        } else {
            skipped("paint.type did not take a text");
        }
    }

    // A node input refers to another node; the handle read back refers to the same object.
    if (Input material = inputOf(s.props, "material", AttrType::Node); material && s.material) {
        if (material.set(s.material)) {
            Node assigned = material.asNode();
            std::printf("  props.material  (node)   = %s\n", assigned ? assigned.name().buf() : "(none)");
            if (assigned != s.material) fail("props.material does not refer to paint");
        } else {
            skipped("props.material did not take a node");
        }
    }
}

// ---- 4. Events, undo and redo -----------------------------------------------------------------

void eventsAndUndo(Scene& scene, const RenderScene& s) {
    std::printf("\n== 4. Events, undo and redo\n");
    Input intensity = inputOf(s.light, "intensity", AttrType::Real);
    Input color = inputOf(s.light, "color", AttrType::Rgba);
    if (!intensity || !color) return;

    PrintingObserver observer;
    if (!scene.subscribe(&observer)) skipped("the scene took no observer");

    // A new scene records no undo steps; a host switches recording on once the scene is set up.
    scene.enableUndo();
    const double before = intensity.asReal();
    {
        // Every change made while the scope lives becomes one undo step.
        Scene::UndoScope group(scene, "Brighten the lamp", "Brighten the lamp");
        intensity.set(40.0);
        color.set(math::Rgba{1.0, 1.0, 1.0, 1.0});
    }
    const double edited = intensity.asReal();
    std::printf("  after the edit: lamp.intensity = %s, undo list: [%s]\n", text(edited).buf(),
                scene.undoList().join(", ").buf());

    if (scene.undo()) {
        std::printf("  after undo:     lamp.intensity = %s, redo list: [%s]\n", text(intensity.asReal()).buf(),
                    scene.redoList().join(", ").buf());
        if (intensity.asReal() != before) fail("undo did not restore lamp.intensity");
        if (scene.redo()) {
            std::printf("  after redo:     lamp.intensity = %s\n", text(intensity.asReal()).buf());
            if (intensity.asReal() != edited) fail("redo did not bring the edit back");
        } else {
            fail("redo refused right after an undo");
        }
    } else {
        skipped("undo() answered false");
    }

    // An observer is unsubscribed before it goes away.
    scene.unsubscribe(&observer);
}

// ---- 5. Scene paths and hashes ----------------------------------------------------------------

void pathsAndHashes(Scene& scene, const RenderScene& s) {
    std::printf("\n== 5. Scene paths and hashes\n");
    // A node may be placed several times; each placement is a path from the world node down to
    // it. A path composes the transforms along the way and finds the material that applies.
    PathVector paths = scene.paths("geometry");
    if (paths.empty()) skipped("scene.paths(\"geometry\") found no path");
    for (const Path& path : paths) {
        Node material = path.material();
        std::printf("  %s  material %s\n    world transform %s\n", path.path().buf(),
                    material ? material.name().buf() : "(none)", text(path.transform()).buf());
    }

    // A node's hash sums up its values and those of the nodes it depends on: a renderer compares
    // hashes to find what changed.
    Input radius = inputOf(s.ball, "radius", AttrType::Real);
    if (!radius) return;
    const uint64_t before = s.ball.hash();
    if (!radius.set(0.75)) skipped("ball.radius did not take a real");
    const uint64_t after = s.ball.hash();
    std::printf("  ball hash %016" PRIx64 ", after radius = 0.75: %016" PRIx64 "\n", before, after);
    if (before == 0)
        skipped("the node hash is 0");
    else if (before == after)
        fail("the ball's hash did not change with its radius");
}

// ---- 6. Refused operations --------------------------------------------------------------------

// An operation that cannot be carried out answers false, and the library says why in its log
// (the "[library ...]" lines, printed by onLogLine).
void refusedOperations(Scene& scene, const RenderScene& s) {
    std::printf("\n== 6. Refused operations\n");

    // A text input cannot take a colour.
    Input projection = inputOf(s.camera, "projection", AttrType::String);
    Output checkerColor = s.checker.output("outColor");
    if (projection && checkerColor) {
        bool connected = projection.connect(checkerColor);
        std::printf("  connect camera.projection to checker.outColor: %s\n", connected ? "done" : "refused");
        if (connected) fail("a text input took a colour output");
    }

    // The lens of the active camera is protected: it stays while the camera uses it.
    Input lens = inputOf(s.camera, "lens", AttrType::Node);
    if (s.lens && scene.camera() == s.camera && lens.asNode() == s.lens) {
        bool removed = scene.removeNode(s.lens);
        std::printf("  remove the active camera's lens: %s\n", removed ? "done" : "refused");
        if (removed) fail("the active camera's lens was removed");
    } else {
        skipped("the scene has no active camera with a lens");
    }
}

// ---- 6b. Saving and reading back ---------------------------------------------------------------

// write() chooses the form by the name: ".ksa" is text (the form people read, diff and write by
// hand), ".ksz" a zip of the binary form with the files the scene uses, anything else binary.
// read() tells the forms apart by their content. Every form keeps every value, so each file
// reads back into the same scene.
void saveAndReadBack(Scene& scene) {
    std::printf("\n== 6b. Saving and reading back\n");
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kesto_tour_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const char* ext : {".ksa", ".ksx", ".ksz"}) {
        const String path = (dir / (std::string("tour") + ext)).string().c_str();
        if (!scene.write(path)) {
            skipped(String("the scene could not be written to ") + path);
            continue;
        }
        Scene copy;
        copy.loadDefs("load-core-nodes-only");
        // read() answers the world node even when a file fails part-way; lastReadSucceeded()
        // tells whether all of it was read.
        if (!copy.read(path) || !copy.lastReadSucceeded()) {
            skipped(String("the saved scene did not read back from ") + path);
            continue;
        }
        const bool same = copy.hash() == scene.hash();
        std::printf("  %s: %" PRIu64 " nodes saved, read back into a new scene: hashes %s\n", ext,
                    scene.nodeCount(), same ? "agree" : "differ");
        if (!same) fail("a scene read back from its file differs");
    }
    std::filesystem::remove_all(dir);

    // A text fragment comes in as one undo step, with names of its own where they are taken.
    const uint64_t before = scene.nodeCount();
    const Node imported = scene.import("global global:\n.states[0] = state;\nstate state:\n.world = world;\n"
                                       "xform world:\n.children[0] = ball;\nsphere ball:\n.radius = 0.25;\n");
    if (!imported) {
        skipped("the fragment was not imported");
        return;
    }
    const StringVector undo = scene.undoList();
    std::printf("  imported a fragment: %" PRIu64 " nodes added, undo list: [%s]\n", scene.nodeCount() - before,
                undo.size() ? undo[0].buf() : "");
    scene.undo();
    std::printf("  after undo: %" PRIu64 " nodes, as before the import\n", scene.nodeCount());
    if (scene.nodeCount() != before) fail("undoing the import left nodes behind");
}

// ---- 6a. A node's icon -------------------------------------------------------------------------

// Every node type has an SVG icon (its own, or one of its bases'); a node draws it into an 8-bit
// raster of any size, which can be written to a PNG file.
void nodeIcon(const RenderScene& s) {
    std::printf("\n== 6a. A node's icon\n");
    if (!s.light) return skipped("the scene has no light");
    // bgr = true keeps the pixels in R, G, B, A order; 0 leaves the background transparent.
    Svg icon = s.light.renderSvg(64, 64, 0u, true);
    if (!icon.ok()) return skipped(String("the light's icon did not render: ") + icon.status());
    std::error_code error;
    const std::filesystem::path dir = std::filesystem::temp_directory_path(error);
    const String path((dir / "kesto_tour_light.png").string().c_str());
    const bool written = icon.write(path);
    std::printf("  %s icon %d x %d %s %s\n", s.light.name().buf(), icon.xres(), icon.yres(),
                written ? "written to" : "could not be written to", path.buf());
}

// ---- 6d. Help pages of the node types used -----------------------------------------------------

// A node type documents itself as HTML: its icon, help, inputs with types and defaults (and the
// enumeration values that carry help of their own), and outputs. htmlHelp(true) gives a whole
// page (style sheet included), htmlHelp(false) the section alone; Scene::writeHtmlHelp writes the
// page of every type into the user folder. Here the sections of the types the tour used go into
// one page of their own. (The API reference's "Node types" section lists every enumeration value.)
void helpPages(Scene& scene) {
    std::printf("\n== 6d. Help pages of the node types used\n");
    StringVector types;
    for (const Node& node : scene.nodes(String(), false))
        if (!types.contains(node.type())) types.push_back(node.type());
    if (types.size() == 0) return skipped("the scene holds no nodes");
    const String end("</body></html>");
    String page = scene.findDef(types[0]).htmlHelp(true, "auto");
    if (!page.endsWith(end)) return skipped(String("no help page for ") + types[0]);
    page = page.left(page.len() - end.len());
    for (uint64_t i = 1; i < types.size(); ++i) page += scene.findDef(types[i]).htmlHelp(false, "auto");
    page += end;
    std::error_code error;
    const std::filesystem::path path = std::filesystem::temp_directory_path(error) / "kesto_tour_help.html";
    const bool written = static_cast<bool>(std::ofstream(path, std::ios::binary) << page.buf());
    std::printf("  help page of %" PRIu64 " node types %s %s\n", types.size(),
                written ? "written to" : "could not be written to", path.c_str());
}

// ---- 6c. Importing a model file ----------------------------------------------------------------

// A model file of our own: a unit crate of six quads with one material.
const char* kCrateObj =
    "mtllib crate.mtl\n"
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
    "o crate\nusemtl wood\n"
    "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";
const char* kCrateMtl = "newmtl wood\nKd 0.6 0.4 0.2\n";

// Model files (".obj", ".fbx", ".dae", ".3ds", ".stl", ".blend") are read like scene files: the
// scene's read hands them to the model importer. The import makes a root
// transform named after the file, with "cameras" and "model" below it, a "mesh" node per mesh
// and a "quickMaterial" per material, and gives the scene a camera, a sky and a beauty pass.
void importModel() {
    std::printf("\n== 6c. Importing a model file\n");
    Scene scene;
    if (!scene || !scene.loadDefs("load-core-nodes-only")) {
        skipped("no scene with the built-in node types");
        return;
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kesto_tour_model";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "crate.obj") << kCrateObj;
    std::ofstream(dir / "crate.mtl") << kCrateMtl;

    const Node root = scene.read(String((dir / "crate.obj").c_str()));
    const bool read = root && scene.lastReadSucceeded();
    std::printf("  imported crate.obj: %s, root %s\n", read ? "read" : "failed", root ? root.displayName().buf() : "(none)");
    for (const Node& mesh : scene.nodes(String("mesh"), false)) {
        const uint64_t points = mesh["steps"][uint64_t(0)]["points"].asBuffer().count;
        const uint64_t polygons = mesh["polygons"].asBuffer().count;
        std::printf("  mesh %s: %" PRIu64 " points, %" PRIu64 " polygons\n", mesh.displayName().buf(), points, polygons);
    }
    for (const Node& material : scene.nodes(String("quickMaterial"), false))
        std::printf("  material %s: %s\n", material.displayName().buf(), material["type"].asString().buf());
    std::printf("  camera %s, environment %s\n", scene.camera().name().buf(), scene.environment().type().buf());
    if (!read) skipped("the model file was not imported");
    std::filesystem::remove_all(dir);
}

// ---- 6e. Importing a USD stage -----------------------------------------------------------------

// USD stages (".usda", ".usd", ".usdz") are read the same way: prims become xform nodes holding
// their shapes, meshes, cameras and lights.
const char* const kUsdStage = R"(#usda 1.0
(
    upAxis = "Z"
    metersPerUnit = 1
)
def Xform "Set" {
    def Cube "Crate" { double size = 2 }
    def Mesh "Floor" {
        point3f[] points = [(-5, -5, 0), (5, -5, 0), (5, 5, 0), (-5, 5, 0)]
        int[] faceVertexCounts = [4]
        int[] faceVertexIndices = [0, 1, 2, 3]
    }
    def Camera "Shot" { float focalLength = 35 }
    def RectLight "Key" { float inputs:width = 2
                          float inputs:height = 1 }
    def DomeLight "Sky" { }
}
)";

void importUsdStage() {
    std::printf("\n== 6e. Importing a USD stage\n");
    Scene scene;
    if (!scene || !scene.loadDefs("load-core-nodes-only")) {
        skipped("no scene with the built-in node types");
        return;
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kesto_tour_usd";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "set.usda") << kUsdStage;
    const Node root = scene.read(String((dir / "set.usda").c_str()));
    const bool read = root && scene.lastReadSucceeded();
    std::printf("  imported set.usda: %s, root %s\n", read ? "read" : "failed", root ? root.displayName().buf() : "(none)");
    for (const char* type : {"box", "mesh", "camera", "areaLight", "colorDome"})
        for (const Node& node : scene.nodes(String(type), false))
            std::printf("  %s %s\n", type, node.displayName().buf());
    std::printf("  environment %s\n", scene.environment().type().buf());
    if (!read) skipped("the USD stage was not imported");
    std::filesystem::remove_all(dir);
}

// ---- The tour ---------------------------------------------------------------------------------

void tour() {
    std::printf("\n== 1. A scene and its node types\n");
    // Scene() makes a new empty scene (Scene(nullptr) is a null handle).
    Scene scene;
    if (!scene) {
        skipped("no scene could be created");
        return;
    }

    showNodeTypes(scene);
    RenderScene s = buildScene(scene);
    typedValues(s);
    eventsAndUndo(scene, s);
    pathsAndHashes(scene, s);
    refusedOperations(scene, s);
    nodeIcon(s);
    saveAndReadBack(scene);
    importModel();
    helpPages(scene);
    importUsdStage();
    // Leaving this function releases every handle: the scene goes with its last handle, and its
    // nodes with it.
}

}  // namespace

int main() {
    static int logContext;  // identifies this subscriber
    zr::subscribeLog(&logContext, onLogLine);
    zr::flushStartupMessages();

    std::printf("kesto_sdk %s\n", zr::zrCoreVersion().toString().buf());
    tour();

    // Every library object counts its live instances.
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
