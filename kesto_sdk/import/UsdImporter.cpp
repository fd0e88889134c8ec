// The USD import driver: open the stage, analyse it, place the import's root, walk the prims,
// finish a plain import, run the snippets and repair texture paths.

#include "kesto_sdk/import/UsdImporter.h"

#include <unordered_set>

#include "core/platform/DynamicLibrary.h"
#include "core/platform/Log.h"
#include "core/values/Time.h"
#include "kesto_sdk/import/ImportHelpers.h"
#include "kesto_sdk/import/UsdNaming.h"
#include "kesto_sdk/import/UsdSnippets.h"
#include "usd/schema/SchemaRegistry.h"
#include "kesto_sdk/scene/HandleInputs.h"
#include "kesto_sdk/scene/SceneReserve.h"

namespace zr::kesto_sdk::impl {

namespace {

using FilePath = ::zr::Path;
using math::Mat4;

// Nesting deeper than this is not read: a stage is outside input and its prims are walked
// recursively.
constexpr int kMaxPrimDepth = 512;

// A custom data value as a boolean, when it is one or a number.
bool castsToBool(const usd::Value& value, bool& out) {
    // The comma expression stores the converted value and then answers true. Bool is tried first,
    // then the integer, double and float types, with any nonzero number counting as true. A value
    // of any other type answers false and leaves `out` unchanged.
    if (const bool* b = value.get<bool>()) return out = *b, true;
    if (const int32_t* i = value.get<int32_t>()) return out = *i != 0, true;
    if (const int64_t* i = value.get<int64_t>()) return out = *i != 0, true;
    if (const uint32_t* u = value.get<uint32_t>()) return out = *u != 0, true;
    if (const double* d = value.get<double>()) return out = *d != 0.0, true;
    if (const float* f = value.get<float>()) return out = *f != 0.0f, true;
    return false;
}

// Membership is decided by identity of impl(), not by name, using a linear scan. textureSearchDirs
// calls this once per node, so the cost grows with the product of the two list sizes.
bool holds(const NodeVector& list, const Node& node) {
    for (const Node& n : list)
        if (n.impl() == node.impl()) return true;
    return false;
}

}  // namespace

// Any exception thrown by construction or by read() is logged and turned into 1. When the reader
// unwinds, its destructor still removes the diagnostics sink.
int importUsd(String path, Scene scene, Node& root, SceneProgress* progress, bool merge) {
    try {
        UsdImporter reader(path, scene, root, progress, merge);
        return reader.read();
    } catch (const std::exception& e) {
        logError("USD: Reading %s failed: %s", path.buf(), e.what());
    } catch (...) {
        logError("USD: Reading %s failed.", path.buf());
    }
    return 1;
}

UsdImporter::UsdImporter(String path, Scene target, Node& root, SceneProgress* sink, bool mergeInto)
    : merge(mergeInto),
      progress(sink),
      rootSlot(root),
      scene(target),
      inputPath(path),
      inputFile(path, true) {
    // The pointer stays null whenever the symbol lookup answers null.
    optimizeMesh = reinterpret_cast<OptimizeMesh>(os::dlSym("EngineOptimizeMesh", nullptr));
    directory = inputFile.dir();
    baseName = inputFile.file(false);
    // The extension keeps its leading dot, because read() compares it case-insensitively with
    // ".abc" and ".usdz".
    extension = inputFile.ext(true);
}

UsdImporter::~UsdImporter() { removeDelegate(); }

// The flag makes removal idempotent. fail(), the end of read() and the destructor all call this,
// but the sink leaves the global diagnostics only once.
void UsdImporter::removeDelegate() {
    if (!delegateInstalled_) return;
    usd::Diagnostics::global().removeSink(&diagnostics_);
    delegateInstalled_ = false;
}

void UsdImporter::flushDiagnostics() { diagnostics_.flush(); }

// The error is logged first and the collected diagnostics are flushed after it, so they print
// below the message. The sink is removed only after that flush.
int UsdImporter::fail(const String& message) {
    logError("USD: %s", message.buf());
    flushDiagnostics();
    removeDelegate();
    return 1;
}

Node UsdImporter::findOrCreateNode(bool* found, const String& type, const String& name, const String& displayName) {
    bool existed = false;
    // A display name equal to the name is passed as empty, so such nodes get no separate label.
    Node node = impl::findOrCreateNode(scene, existed, type, name, name == displayName ? String() : displayName);
    if (found) *found = existed;
    return node;
}

Scene UsdImporter::definitionScene() {
    // The scene is made and loaded only on the first call. Later calls, including the clone made
    // when merging, reuse the same scene.
    if (!definitions) {
        definitions = Scene();
        definitions.loadDefs(String());
    }
    return definitions;
}

// For example, " y " counts as Y up and "Z" does not.
bool UsdImporter::isYUp() const { return upAxis.trim().compareNoCase("Y") == 0; }

int UsdImporter::read() {
    // The guard is held for the whole read, so the scene is restored on every return path,
    // including exceptions.
    const QuietScene quiet(scene);
    // These checks return before the sink is installed, so they need neither fail() nor removal.
    if (inputPath.isEmpty()) {
        logError("USD: %s", "Path is empty.");
        return 1;
    }
    if (!inputFile.isFile()) {
        logError("USD: Path does not exist: %s", inputFile.normalized().buf());
        return 1;
    }

    // Alembic caches reach the USD importer by their extension, but no Alembic reader exists
    // here: say so instead of letting the stage fail on an unknown format.
    if (extension.compareNoCase(".abc") == 0) {
        logError("USD: Alembic files are not supported by this build: %s", inputFile.normalized().buf());
        return 1;
    }

    usd::Diagnostics& manager = usd::Diagnostics::global();
    manager.setQuiet(!usd::isUsdDebug());
    // From here on, every way out has to remove the sink again, either through fail(),
    // removeDelegate() or the destructor.
    manager.addSink(&diagnostics_);
    delegateInstalled_ = true;

    String fileToOpen = inputFile.canonical();
    // unpackUsdz may redirect fileToOpen to the unpacked stage file. Its failure is already
    // logged, and the destructor removes the sink.
    if (extension.compareNoCase(".usdz") == 0 && unpackUsdz(fileToOpen) != 0) return 1;

    reportProgress("USD: open model", 0.0);
    stage = usd::Stage::open(fileToOpen, manager);
    if (!stage) return fail(String::format("Failed to create stage for %s.", fileToOpen.buf()));
    if (!stage->pseudoRoot().valid())
        return fail(String::format("Stage opened but no pseudoroot found for %s.", fileToOpen.buf()));
    // Diagnostics from opening the stage are printed before analysis begins.
    flushDiagnostics();
    const sys::Time timer;

    reportProgress("USD: Analyze model", 0.0);
    // primTotal accumulates over the prototypes and the pseudo-root and later serves as the
    // denominator for progress.
    for (const usd::Prim& prototype : stage->prototypes()) analyzePrim(prototype);
    analyzePrim(stage->pseudoRoot());

    // When merging, pre-process snippets run on a clone of the definitions that has its own beauty
    // pass, so they do not touch the target scene.
    if (merge) scratchScene = definitionScene().clone();
    if (scratchScene) {
        const Node pass = scratchScene.createNode("beautyPass", "", "");
        inputNamed(scratchScene.settings(true), "beautyPass") = pass;
    }
    Scene snippetTarget = merge ? scratchScene : scene;
    // This snapshot of the inputPath nodes lets textureSearchDirs take folders only from nodes
    // created after this point.
    const NodeVector pathsBefore = snippetTarget.nodes("inputPath", true);
    applyProcessData(snippetTarget, true, preProcessTexts);
    if (!merge) inputNamed(scene.settings(true), "beautyPass") = scene.createNode("beautyPass", "", "");

    // These values are reset to their defaults before readRenderSettings. Render settings are
    // therefore read with Z up and one meter per unit, and the stage's own values are set only
    // afterwards.
    xformCache = std::make_unique<usd::XformCache>(usd::Time::earliest());
    reportProgress("USD: flatten model", 0.0);
    timeCode = usd::Time::earliest();
    metersPerUnit = 1.0;
    upAxis = "Z";
    generatedByBlender = false;
    defaultPrim = usd::Prim();
    readRenderSettings();

    const String label = inputFile.file(true);
    // The root is named after the file name, with "unnamed" as a fallback. rootName also prefixes
    // the "<root>_prototypes" group.
    Node root = scene.createNode("xform", label.toSimpleCID("unnamed"), label);
    rootSlot = root;
    rootName = root.name();

    upAxis = stage->upAxis().trim();
    metersPerUnit = stage->metersPerUnit();
    defaultPrim = stage->defaultPrim();
    bool blender = false;
    // Only the default prim's custom data can set the Blender flag. A value that is neither
    // boolean nor numeric leaves it false.
    if (defaultPrim.valid() && castsToBool(defaultPrim.customData("Blender:generated"), blender))
        generatedByBlender = blender;
    // This must follow the assignments of upAxis and metersPerUnit, because placeRoot reads both.
    placeRoot(root);

    // The walk makes about one node per prim, named after the prim's path below the root's name.
    reserveNodes(scene, stage->primCount(), true);
    // Prototypes are walked before the main tree. lateJoins is decided afterwards, from whether
    // the analysis saw instancing and whether the stage has prototypes, and joinPendingHolders
    // then attaches every waiting holder, outermost first.
    walkPrototypes();
    lateJoins = !instancingSeen_ && stage->prototypes().empty();
    walkPrim(Node(nullptr), root, stage->pseudoRoot());
    joinPendingHolders();
    // The stage and the transform cache are released here, because texture repair works only on
    // nodes.
    stage->unloadAll();
    xformCache.reset();

    // A merging import skips parenting to the world, scene defaults and post-process snippets.
    if (!merge) finishPlainImport(root);

    const NodeVector pathsAfter = snippetTarget.nodes("inputPath", true);
    const StringVector dirs = textureSearchDirs(pathsBefore, pathsAfter, fileToOpen);
    // Every inputPath node is checked, including nodes that existed before this read.
    for (const Node& node : pathsAfter) resolveTexturePath(node, dirs);

    removeDelegate();
    logInfo("USD: Read %s in %s.", fileToOpen.buf(), timer.elapsedToString().buf());
    return 0;
}

// Children and instancer targets are pushed in reverse, so they pop in their original order.
// Subtrees of materials, shaders and geometry subsets are skipped and not counted, and prims past
// kMaxPrimDepth are skipped with a warning.
void UsdImporter::analyzePrim(const usd::Prim& prim) {
    // Depth first with an explicit stack: nesting and instancer prototypes are outside input.
    struct Item {
        usd::Prim prim;
        int depth;
    };
    std::vector<Item> pending{{prim, 0}};
    // The set is local to one call, so an instancer reached from separate calls, such as from each
    // prototype, is followed again.
    std::unordered_set<std::string> instancersSeen;
    while (!pending.empty()) {
        const Item item = pending.back();
        pending.pop_back();
        const usd::Prim& p = item.prim;
        if (!isImportablePrim(p)) continue;
        const PrimSchema schema = primSchemaOf(p);
        if (schema.isA(PrimSchema::Material) || schema.isA(PrimSchema::Shader) || schema.isA(PrimSchema::GeomSubset))
            continue;
        if (item.depth > kMaxPrimDepth) {
            logWarning("USD: Prims nested deeper than %d levels are not read: %s", kMaxPrimDepth, p.path().text().buf());
            continue;
        }
        if (schema.isA(PrimSchema::PointInstancer)) {
            instancingSeen_ = true;
            // An instancer's prototypes are counted once, however often they are targeted.
            if (!instancersSeen.insert(p.path().text().buf()).second) continue;
            std::vector<usd::Path> targets;
            if (p.rel("prototypes").targets(targets)) {
                for (auto it = targets.rbegin(); it != targets.rend(); ++it)
                    pending.push_back({p.stage()->primAt(*it), item.depth + 1});
            }
            continue;
        }
        // Instances are not counted and not descended into.
        if (p.prototype().valid()) {
            instancingSeen_ = true;
            continue;
        }
        if (schema.isA(PrimSchema::Xform)) {
            // Names are compared ignoring case. A matching xform still counts and its children are
            // still walked.
            static const String preName("kesto_preprocess_data"), postName("kesto_postprocess_data");
            const String name = primNodeName(p);
            if (name.compareNoCase(preName) == 0) preProcessTexts.push_back(readKsaAttribute(p));
            else if (name.compareNoCase(postName) == 0) postProcessTexts.push_back(readKsaAttribute(p));
        }
        primTotal += 1.0;
        const std::vector<usd::Prim> children = p.children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back({*it, item.depth + 1});
    }
}

// The root's first-step transform is a uniform scale of metersPerUnit times, for Y-up stages, a
// quarter turn about X in rows 1 and 2. For example, 0.01 meters per unit turns 100 units into 1
// m. Because the scale is uniform, s * r equals r * s.
void UsdImporter::placeRoot(Node root) {
    Mat4 r = Mat4::identity();
    if (isYUp()) {
        // The cosine of a quarter turn in double precision, as the rotation computes it.
        const double c = 6.123233995736766e-17;
        r[1][1] = c, r[1][2] = 1.0;
        r[2][1] = -1.0, r[2][2] = c;
    }
    Mat4 s = Mat4::identity();
    s[0][0] = s[1][1] = s[2][2] = metersPerUnit;
    firstStepXform(root) = s * r;
}

// The group is hidden through its visibility input. Each prototype gets its own holder and is
// walked without an inherited material.
void UsdImporter::walkPrototypes() {
    const std::vector<usd::Prim> prototypes = stage->prototypes();
    if (prototypes.empty()) return;
    Node group = scene.createNode("xform", rootName + "_prototypes", "Prototypes");
    inputNamed(group, "visibility") = "hidden";
    for (const usd::Prim& prototype : prototypes) {
        Node holder = scene.createNode("xform", primNodeName(prototype), "");
        holder.parentTo(group);
        walkPrim(Node(nullptr), holder, prototype);
    }
}

// The order matters here: the root is parented to the world keeping its placement, any missing
// beauty pass or environment is added, the default camera is chosen from cameras, and post-process
// snippets run last on the finished scene.
void UsdImporter::finishPlainImport(Node root) {
    parentToWorldKeepingPlacement(scene, root);
    if (!scene.beautyPass()) inputNamed(scene.settings(true), "beautyPass") = scene.createNode("beautyPass", "", "");
    if (!scene.environment()) ensureDefaultEnvironment(scene);
    setupDefaultCamera(scene, cameras);
    applyProcessData(scene, false, postProcessTexts);
}

// Existing "dir" folders of new inputPath nodes come first in the list, normalized and without
// duplicates. After them come the opened file's folder and unpackedDir, each joined with "", "res"
// and "textures", with no existence check.
StringVector UsdImporter::textureSearchDirs(const NodeVector& before, const NodeVector& after,
                                          const String& openedFile) const {
    StringVector dirs;
    for (const Node& node : after) {
        if (holds(before, node)) continue;
        const Input dirInput = inputNamed(node, "dir");
        // A node without a "dir" input gives an empty text and is skipped.
        const String dir = FilePath::normalize(dirInput ? dirInput.asString(false) : String());
        if (!dir.isEmpty() && !dirs.contains(dir) && FilePath::isDir(dir, true)) dirs.push_back(dir);
    }
    const String opened = FilePath::dir(openedFile, true);
    // The folder this read unpacked to holds what an opened package refers to.
    for (const String& base : {opened, unpackedDir}) {
        if (base.isEmpty()) continue;
        for (const char* sub : {"", "res", "textures"}) {
            const String dir = FilePath::join(base, sub);
            if (!dirs.contains(dir)) dirs.push_back(dir);
        }
    }
    return dirs;
}

}  // namespace zr::kesto_sdk::impl
