#pragma once

// The USD importer: one read context per stage file, which opens the stage through the USD
// layer, analyses it, places the import's root, walks the prims into nodes, runs the stage's
// text-scene snippets and repairs texture paths. The driver lives in UsdImporter.cpp, the ".usdz"
// unpacking in UsdPackageUnpack.cpp, texture paths and overrides in UsdTexturePaths.cpp,
// snippets in UsdSnippets.cpp, render settings in UsdRenderSettings.cpp and the prim walk in
// UsdWalk.cpp.

#include <optional>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/Api.h"
#include "core/platform/Path.h"
#include "core/values/HashMap.h"
#include "core/values/MathColor.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "kesto_sdk/api/HandleVectors.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Observers.h"
#include "kesto_sdk/api/Output.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/import/InputSlot.h"
#include "kesto_sdk/import/UsdValues.h"
#include "usd/Diagnostics.h"
#include "usd/schema/XformCache.h"
#include "usd/stage/Stage.h"

namespace zr::kesto_sdk::impl {

/// The nodes a prim's text-scene snippet defined, filed by type. A copy shares the vectors'
/// nodes (handles).
struct ZR_API KsaSnippetResult {
    String text;
    NodeVector nodes;
    NodeVector materials;
    Node areaLight{nullptr};
    Node spotLight{nullptr};
    Node pointLight{nullptr};
    Node directionalLight{nullptr};
    Node emitter{nullptr};
    Node texture{nullptr};
    Node emitterProjector{nullptr};
    Node renderFlags{nullptr};
    Node xform{nullptr};
    Node subdivision{nullptr};
    Node displacementMap{nullptr};
    Node grass{nullptr};

    /// Replaces the whole record (the text too) by `list` filed by type: every node in nodes,
    /// materials in materials, subdivision, displacementMap and grass each in its slot, and
    /// then the first of areaLight, spotLight, pointLight, directionalLight, emitter, texture,
    /// emitterProjector, renderFlags, xform that the node is; a later node replaces an earlier.
    void applyOverrides(const NodeVector& list);
};

/// The file path a texture node should hold for an asset: its resolved path, where a member of
/// a package ("/d/pkg.usdz[tex/a.png]") becomes the package's path without extension joined
/// with the member's path ("/d/pkg/tex/a.png").
ZR_API String usdzInnerPath(const usd::AssetPath& asset);

/// Reads the USD stage file at `path` into `scene` (`merge`: adds to a scene that keeps its
/// nodes); `root` receives the import's root transform. 0 on success, 1 on failure (logged).
ZR_API int importUsd(String path, Scene scene, Node& root, SceneProgress* progress, bool merge);

/// The read context of one USD import.
class ZR_API UsdImporter {
public:
    UsdImporter(String path, Scene scene, Node& root, SceneProgress* progress, bool merge);
    ~UsdImporter();
    UsdImporter(const UsdImporter&) = delete;
    UsdImporter& operator=(const UsdImporter&) = delete;

    /// The whole read: 0, or 1 on failure. Undo recording and events of the scene are off
    /// meanwhile and restored on every way out.
    int read();

    // ---- Driver ----

    /// Counts the prim and its subtree for progress and collects the scene-wide snippets.
    void analyzePrim(const usd::Prim& prim);
    /// Logs "USD: <message>", prints the collected diagnostics, stops collecting; 1.
    int fail(const String& message);
    /// Prints the collected warnings and errors and empties the lists.
    void flushDiagnostics();
    /// The scene's node `name` of exactly `type` (`found` true when it exists), or a new one.
    Node findOrCreateNode(bool* found, const String& type, const String& name, const String& displayName);
    /// Hands `message` and `fraction` to the caller's progress sink, if any.
    void reportProgress(const String& message, double fraction);
    /// The stage's up axis, trimmed, is "Y" ignoring case.
    bool isYUp() const;
    /// A scene of the built-in definitions, created and loaded on the first call of the read.
    Scene definitionScene();

    // ---- Texture paths ----

    /// The file path a texture node should hold for `asset`: usdzInnerPath, except that members
    /// of the archive this read unpacked map into the folder it was unpacked to.
    String texturePathOf(const usd::AssetPath& asset) const;
    /// Repairs the path of an inputPath node whose file does not exist by searching `dirs` for
    /// it with the node's allowed extensions; logs what it found or that it found nothing.
    void resolveTexturePath(Node node, const StringVector& dirs);

    // ---- Snippets ----

    /// The node of `type` that the prim's snippet defined; null when none.
    Node readKsaNode(const usd::Prim& prim, const String& type);
    /// The snippet's text and the nodes of `types` it defined, filed by type.
    KsaSnippetResult readKsaNodes(const usd::Prim& prim, const StringVector& types);
    /// readKsaNodes of the prim's snippet `text` (readKsaAttribute), read by the caller: most
    /// prims have none, and the walk then skips the record.
    KsaSnippetResult readKsaNodes(const usd::Prim& prim, const StringVector& types, const String& text);
    /// Runs the scene-wide snippets `texts` on `scene` (`pre`: before the translation), each
    /// after its placeholder words are replaced; a snippet that would change the global or
    /// state node or an output path is refused whole.
    void applyProcessData(Scene scene, bool pre, const StringVector& texts);

    // ---- Render settings ----

    /// Reads the stage's render settings: the material binding purposes and the render camera.
    void readRenderSettings();

    // ---- Walk ----

    /// What the walk made for one prim: its holder (its xform node, or the parent) and shape.
    struct WalkResult {
        Node holder{nullptr};
        Node shape{nullptr};
    };
    /// Turns the prim and its subtree into nodes below `parent`.
    WalkResult walkPrim(Node inheritedMaterial, Node parent, const usd::Prim& prim, int depth = 0);
    /// Walks a point instancer's prototype; the node that holds it (its xform node, an identity
    /// xform node for a prototype without a transform of its own), or null when it made none.
    Node walkPrototype(Node inheritedMaterial, const usd::Prim& prototype);

    // ---- Materials ----

    /// The material prim bound to `prim`: the first valid binding for the material binding
    /// purposes, in order; invalid when there is none.
    usd::Prim boundMaterialOf(const usd::Prim& prim) const;
    /// Looks the material prim up in the material cache, reading it first when it has no entry;
    /// true, with `node` the cached node (which may be null), when the cache has the entry.
    bool cachedMaterialNode(const usd::Prim& materialPrim, Node& node);
    /// Turns the material prim into one material node, remembered in the material cache under
    /// its path key; null for a prim that is no material or gives none. `made`, when given, is
    /// set when the prim was a material the reader looked at.
    Node readMaterial(const usd::Prim& prim, bool* made = nullptr);
    /// The material node the snippet `text` of the material prim defines: its first new
    /// material, or the last new blend of materials; in the target scene (a copy of it when
    /// merging). Null when the snippet defines none.
    Node snippetMaterial(const usd::Prim& prim, const String& text);

    // ---- Shader networks ----

    /// The node the shader network at `shader` became (`inputName`: the input it feeds, empty
    /// for a material's surface); null when the shader is not translated. `material` is the
    /// material being read, `nodeGraph` the node graph the translation has entered (invalid
    /// before).
    Node translateShaderNetwork(const usd::Prim& material, const usd::Prim& nodeGraph, const usd::Prim& shader,
                                const String& inputName);
    /// A preview surface as a material node named `nodeName` and labelled `label`.
    Node readPreviewSurface(const usd::Prim& material, const usd::Prim& nodeGraph, const usd::Prim& shader,
                            const String& nodeName, const String& label);
    /// A texture shader as a "fileTexture", "normalMap" (feeding `inputName` "normal") or
    /// "bumpMap" ("displacement") named `nodeName`, with a "texform" for wrap modes its node
    /// cannot express.
    Node readUvTexture(const usd::Prim& material, const usd::Prim& nodeGraph, const usd::Prim& shader,
                       const String& inputName, const String& nodeName, const String& label);
    /// A 2D transform shader as a "texform" named `nodeName`; null for the identity.
    Node readTransform2d(const usd::Prim& material, const usd::Prim& nodeGraph, const usd::Prim& shader,
                         const String& nodeName, const String& label);
    /// What a spectral material takes over from its preview surface.
    struct SpectralSurface {
        math::Rgba diffuseColor{0.18, 0.18, 0.18, 1.0};
        ShaderInputLink diffuseColorLink;
        float roughness = 0.5f;
        ShaderInputLink roughnessLink;
        bool dispersion = false;
        float abbe = 59.0f;
    };
    /// The spectral "dielectric" or "conductor" (`type`, already trimmed and lower-cased) of a
    /// preview surface carrying measured data, named `nodeName`, with the nodes holding its
    /// spectra.
    Node readSpectralMaterial(const String& type, const usd::Prim& shader, const String& nodeName, const String& label,
                              const SpectralSurface& surface);

    // ---- State (read by the prim readers) ----

    using OptimizeMesh = bool (*)(void* node);
    OptimizeMesh optimizeMesh = nullptr;
    bool merge;
    double metersPerUnit = 1.0;
    String upAxis{"Z"};
    bool generatedByBlender = false;
    double primTotal = 0.0;
    double primsVisited = 0.0;
    SceneProgress* progress;
    String rootName;
    Node& rootSlot;
    Scene scene;
    Node hiddenLightFlags{nullptr}, visibleLightFlags{nullptr};
    Output lightMultiplier, lightMultiplierInverse;
    ds::HashMap<String, Node> materialCache;
    String inputPath;
    ::zr::Path inputFile;
    String directory, baseName, extension;
    std::shared_ptr<usd::Stage> stage;
    /// Local transforms during the walk.
    std::unique_ptr<usd::XformCache> xformCache;
    usd::Prim defaultPrim;
    usd::Prim renderSettings;
    usd::Time timeCode = usd::Time::earliest();
    std::vector<usd::Prim> renderProducts;
    StringVector renderCameraKeys;
    StringVector materialBindingPurposes;
    /// The built-in definitions, loaded on the first request (definitionScene()): a plain
    /// import needs them only for snippets.
    Scene definitions{nullptr};
    /// A copy of the definitions with a beauty pass, which a merging import reads into first.
    Scene scratchScene{nullptr};
    StringVector preProcessTexts;
    /// The camera nodes the readers translated: the candidates of the default camera.
    NodeVector cameras;
    StringVector postProcessTexts;

    /// The archive this read unpacked (canonical) and the folder it went to; empty otherwise.
    String unpackedArchive, unpackedDir;

    // ---- Prim readers ----
    // Each takes the prim's schema-reader arguments: `made` receives the node the reader
    // answers, `existed` (may be null) tells whether its own node existed before the call,
    // then the inherited material, the holder (the prim's xform node), the prim, its node name,
    // display name and path key. Each answers the node the walk links below the holder, or a
    // null node for an invalid prim.

#define KESTO_USD_PRIM_READER(name)                                                                       \
    Node name(Node& made, bool* existed, Node inheritedMaterial, Node holder, const usd::Prim& prim, \
              const String& nodeName, const String& displayName, const String& pathKey)
    /// A "cylinder" of the capsule's radius and height (its round ends are not kept).
    KESTO_USD_PRIM_READER(readCapsule);
    /// A "box" whose three sizes are the cube's size.
    KESTO_USD_PRIM_READER(readCube);
    /// A "cylinder" of the cylinder's radius and height.
    KESTO_USD_PRIM_READER(readCylinder);
    /// A "sphere" of the sphere's radius.
    KESTO_USD_PRIM_READER(readSphere);
    /// A "plane" (length by width) held by an xform "<name>_axis" that turns it to its axis;
    /// answers that xform.
    KESTO_USD_PRIM_READER(readPlane);
    /// The camera rig: "camera" with "thinLens" and "sensor", below "<name>_local" below
    /// "<name>_orient"; answers the orientation xform.
    KESTO_USD_PRIM_READER(readCamera);
    KESTO_USD_PRIM_READER(readDiskLight);
    KESTO_USD_PRIM_READER(readRectLight);
    KESTO_USD_PRIM_READER(readDistantLight);
    /// An "imageDome" (textured) or "colorDome", also the scene's environment unless merging.
    KESTO_USD_PRIM_READER(readDomeLight);
    /// An emissive "sphere", a "spotLight" or a "pointLight", by treatAsPoint and shaping.
    KESTO_USD_PRIM_READER(readSphereLight);
    /// A "mesh" of quads and triangles, one point, normal and set of texture coordinates per
    /// corner; null for invalid topology or no polygon.
    KESTO_USD_PRIM_READER(readMesh);
    /// An "instancer" of the instancer's matrices holding its prototypes' nodes (walked here);
    /// with several prototypes, one inner instancer per prototype with its own instances.
    KESTO_USD_PRIM_READER(readPointInstancer);
    /// The reader of the prim's schema, in the walk's order of schema tests; null when none.
    using PrimReader = Node (UsdImporter::*)(Node&, bool*, Node, Node, const usd::Prim&, const String&,
                                           const String&, const String&);
    static PrimReader primReaderFor(const usd::Prim& prim);
#undef KESTO_USD_PRIM_READER

    /// What the walk asks of a prim's typed schema, answered once per type name.
    struct PrimSchema {
        enum Is : uint32_t {
            Material = 1u << 0,
            Shader = 1u << 1,
            GeomSubset = 1u << 2,
            Xformable = 1u << 3,
            PointInstancer = 1u << 4,
            Xform = 1u << 5,
            Cone = 1u << 6,
            CylinderLight = 1u << 7,
        };
        uint32_t is = 0;
        PrimReader reader = nullptr;
        bool isA(Is type) const { return (is & type) != 0; }
    };
    /// The schema answers for the prim's type: prim.isA() of each kind and primReaderFor().
    PrimSchema primSchemaOf(const usd::Prim& prim);

    /// The light properties every light prim shares.
    struct LightApiValues {
        float intensity = 1.0f;
        math::Rgba color{1.0f, 1.0f, 1.0f, 1.0f};
        bool enableColorTemperature = false;
        float colorTemperature = 6500.0f;
    };
    /// The cone of a shaped light.
    struct ShapingApiValues {
        bool hasShapingApi = false;
        float coneAngle = 90.0f;
        float coneSoftness = 0.0f;
    };
    /// The prim's light properties at `time`; the defaults when it has no LightAPI.
    LightApiValues readLightApi(const usd::Prim& prim, usd::Time time) const;
    /// The prim's cone at `time`; hasShapingApi false and the defaults without ShapingAPI.
    ShapingApiValues readShapingApi(const usd::Prim& prim, usd::Time time) const;
    /// The shared renderFlags "hiddenLightFlags" (hidden to camera, reflection, refraction
    /// and indirect light), made and set on the first request of the read.
    Node hiddenLightFlagsNode();
    /// The shared renderFlags "hiddenSphereLightFlags" (hidden to camera, reflection and
    /// refraction).
    Node hiddenSphereLightFlagsNode();
    /// The output of the shared number "lightsMultiplier" that scales the lights' intensities.
    Output lightsMultiplierNode();
    /// The output of the shared number "directionalLightsMultiplier".
    Output directionalLightsMultiplierNode();

    /// The inputs the walk sets on every node it makes, by position after the first node.
    struct Slots {
        InputSlot children{"children"};
        InputSlot material{"material"};
        InputSlot renderFlags{"renderFlags"};
        InputSlot subdivision{"subdivision"};
        InputSlot polygons{"polygons"};
        InputSlot channels{"channels"};
        InputSlot boxMin{"bboxMin"};
        InputSlot boxMax{"bboxMax"};
        InputSlot displacement{"displacement"};
        InputSlot grass{"grass"};
        // The members of a mesh's subdivision object.
        InputSlot scheme{"scheme"};
        InputSlot level{"level"};
        InputSlot iprLevel{"iprLevel"};
        InputSlot boundaryInterpolation{"vtxBoundaryInterp"};
        InputSlot triangleSubdivision{"triSubdiv"};
        InputSlot faceVaryingInterpolation{"fvarLinearInterp"};
        InputSlot subdivisionOverride{"override"};
        FirstStepSlot xform{"xform"};
        FirstStepSlot points{"points"};
        FirstStepSlot normals{"normals"};
        FirstStepSlot uvs{"uvs"};
    } slots;
    /// The number of snippet texts parsed so far in the read: a snippet may edit definitions,
    /// so what was read from a definition before one ran is read again.
    uint64_t snippetsParsed = 0;
    /// The default texts of a mesh's subdivision members that the mapping compares with.
    struct SubdivisionTexts {
        String scheme, boundaryInterpolation, triangleSubdivision, faceVaryingInterpolation;
    };
    /// Those of a new mesh, as read when `snippetsParsed` had the value `parsedWhenRead` (none
    /// until a mesh is made).
    struct SubdivisionDefaults {
        std::optional<SubdivisionTexts> texts;
        uint64_t parsedWhenRead = 0;
    } subdivisionDefaults;
    /// The token attributes of the mesh reader: orientation and the subdivision rules.
    TokenAttrReader meshTokens;
    /// Parses a snippet into `scene` (see parseStageSnippet), counting it in `snippetsParsed`.
    bool parseSnippet(Scene scene, const String& text, const String& what, bool* refused = nullptr);

    /// A new holder whose subtree is being walked, with the parent it joins when the walk of the
    /// subtree ends; null `parent` once it has joined.
    struct PendingJoin {
        Node parent{nullptr};
        Node holder{nullptr};
    };
    /// The holders waiting to join, outermost first.
    std::vector<PendingJoin> pendingJoins;
    /// Holders join their parents when their subtrees are read, in stages without instancing and
    /// until a snippet is parsed: until then nothing the read makes can refer to a holder, so
    /// joining late gives every check for a cycle the answer it gives joining at once, and each
    /// of those checks ends at once on a holder that nothing refers to yet.
    bool lateJoins = false;
    /// Joins every waiting holder, outermost first, and holders join at once from then on.
    void joinPendingHolders();
    /// Joins the holder the walk left waiting at `at` (the last one), unless it has joined; none
    /// for SIZE_MAX.
    void joinPendingHolder(size_t at);

    /// The xforms holding the cameras of `cameras`, in the same order.
    NodeVector cameraHolders;
    Node hiddenSphereLightFlags{nullptr};
    Output directionalLightMultiplier;
    /// The point instancers whose prototypes are being walked: a prototype that reaches one of
    /// them again is a cycle and is not followed.
    std::vector<usd::Prim> instancersBeingRead;
    /// The shaders whose networks are being translated, outermost first: a connection that
    /// reaches one of them again is a cycle and is not followed.
    std::vector<usd::Prim> shadersBeingTranslated;

private:
    std::vector<std::pair<String, PrimSchema>> primSchemas_;
    /// The analysis met a point instancer or an instance.
    bool instancingSeen_ = false;
    /// Unpacks the ".usdz" input and sets the file to open; 0, or 1 on failure (logged).
    int unpackUsdz(String& fileToOpen);
    /// The folder the archive goes to, from the global node's usdzTempDir; empty (logged) when
    /// the text names a folder the read may not create or use.
    String usdzOutputDir(bool& refused);
    void placeRoot(Node root);
    void walkPrototypes();
    void finishPlainImport(Node root);
    StringVector textureSearchDirs(const NodeVector& before, const NodeVector& after, const String& openedFile) const;
    Scene snippetScene();

    usd::DiagnosticsDelegate diagnostics_;
    bool delegateInstalled_ = false;
    void removeDelegate();
};

}  // namespace zr::kesto_sdk::impl
