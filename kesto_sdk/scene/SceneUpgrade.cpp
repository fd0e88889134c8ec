// The upgrade of scenes read from files of older versions: one step per date at which the
// stored form of some node types changed, run from the oldest to the newest that the file's
// version does not pass. Each step works through the public handles, on the nodes the read
// brought in; the nodes a merging read found in the scene are left alone.

#include "kesto_sdk/scene/SceneUpgrade.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/values/DataType.h"
#include "kesto_sdk/nodes/MeshBuffers.h"
#include "kesto_sdk/scene/HandleInputs.h"
#include "kesto_sdk/scene/Scene.h"

namespace zr::kesto_sdk::impl {

namespace {

// The handles: the library's own input class of that name is not meant here.
using Input = kesto_sdk::Input;
using Node = kesto_sdk::Node;

// The nodes of `types` (and the types derived from them) that the read brought in, in node-list
// order, taken once when a step begins.
std::vector<Node> readNodes(const kesto_sdk::Scene& scene, StringVector types, const NodeSet& preexisting) {
    std::vector<Node> out;
    for (const Node& node : scene.nodes(types, false))
        if (!preexisting.count(node.impl())) out.push_back(node);
    return out;
}

std::vector<Node> readNodes(const kesto_sdk::Scene& scene, const char* type, const NodeSet& preexisting) {
    return readNodes(scene, StringVector{type}, preexisting);
}

bool hasText(const Input& input, const char* text, bool ignoreCase) {
    return input.asString(false).compare(String(text), ignoreCase) == 0;
}

// When `node` has an input `from` (any type): `to` takes its value and `from` goes.
void rename(Node node, const char* from, const char* to) {
    if (!node.hasInput(from)) return;
    node[to].set(node[from]);
    node.removeInput(from);
}

// The members of the old object input `object` move to the node's inputs: (new name, old name).
void moveMembers(Node node, const char* object, std::initializer_list<std::pair<const char*, const char*>> pairs) {
    if (!node.hasInput(object, AttrType::Object)) return;
    Input old = node[object];
    for (const auto& [to, from] : pairs)
        if (old.hasInput(from)) node[to].set(old[from]);
    node.removeInput(object);
}

// The bytes a buffer view spans from its data pointer: offset, then count elements at its stride.
uint64_t spannedBytes(const BufRef& view) {
    if (!view.ptr || view.count == 0) return 0;
    return view.offset + (view.count - 1) * view.effectiveStride() + dataTypeSize(view.type);
}

// ---- The steps, oldest first ----

void layersAndLens(kesto_sdk::Scene& scene, const NodeSet& pre) {
    for (Node material : readNodes(scene, "material", pre)) {
        if (!material.hasInput("layers", AttrType::Array)) continue;
        Input layers = material["layers"];
        if (layers.inputCount() > 0)
            if (Node first = layers[uint64_t(0)].asNode(false)) material["layer"].setNode(first);
        material.removeInput("layers");
    }
    for (Node layer : readNodes(scene, StringVector{"layer", "sheet"}, pre)) {
        moveMembers(layer, "surface",
                    {{"opacity", "opacity"}, {"roughness", "roughness"}, {"anisotropy", "anisotropy"},
                     {"rotation", "rotation"}, {"ior", "ior"}, {"thinFilm", "coating"}});
        moveMembers(layer, "medium",
                    {{"mediumOpacity", "opacity"}, {"transmittance", "transmittance"}, {"scattering", "scattering"}});
        if (layer.type() == "layer" && layer.hasInput("opacity", AttrType::Real)) rename(layer, "opacity", "surfaceOpacity");
    }
    for (Node surface : readNodes(scene, "surface", pre))
        if (surface.hasInput("coating", AttrType::Node)) rename(surface, "coating", "thinFilm");
    for (Node lens : readNodes(scene, "lens", pre)) {
        if (!lens.hasInput("diaphragm", AttrType::Object)) continue;
        Input diaphragm = lens["diaphragm"];
        Input aperture = inputNamed(lens, "aperture", AttrType::Object);
        for (uint64_t i = 0; i < diaphragm.inputCount(); ++i) {
            Input member = diaphragm.input(i);
            if (aperture.hasInput(member.name(), member.type())) aperture[member.name()].set(member);
        }
        lens.removeInput("diaphragm");
    }
}

void domesAndGround(kesto_sdk::Scene& scene, const NodeSet& pre) {
    for (const Node& dome : readNodes(scene, "imageDome", pre)) upgrade::upgradeDomeAngles(scene, dome);
    for (Node environment : readNodes(scene, "environment", pre))
        if (environment.hasInput("ground", AttrType::Bool)) rename(environment, "ground", "hemispherical");
}

void axisConvention(kesto_sdk::Scene& scene, const NodeSet& pre) {
    upgrade::bakeWorldAxes(scene, pre);
    upgrade::turnPathFrames(scene, pre);
    upgrade::turnSolarFrames(scene, pre);
    for (const Node& dome : readNodes(scene, "imageDome", pre)) upgrade::rebuildDomeRotation(dome);
    for (const Node& material : readNodes(scene, "material", pre)) {
        Input preview = inputNamed(material, "preview");
        preview.removeInput("xform");
        preview.removeInput("focusDist");
    }
    for (Node node : readNodes(scene, StringVector{"fileTexture", "imageDome"}, pre)) {
        if (!node.hasInput("path", AttrType::Node)) continue;
        const Node path = node["path"].asNode(false);
        for (const char* part : {"dir", "file", "ext"}) node[part].setString(inputNamed(path, part).asString(false));
        node.removeInput("path");
    }
    for (Node settings : readNodes(scene, "settings", pre))
        if (hasText(settings["priority"], "idle", true)) settings["priority"].setString("low");
}

void uvsAndTexforms(kesto_sdk::Scene& scene, const NodeSet& pre) {
    for (const Node& mesh : readNodes(scene, "mesh", pre)) {
        Input steps = inputNamed(mesh, "steps");
        for (uint64_t i = 0; i < steps.inputCount(); ++i) {
            Input uvs = inputNamed(steps[i], "uvs");
            const BufRef view = uvs.asBuffer(false);
            BufRef pairs{view.ptr, DataType::Vec2f, 0, view.stride, view.offset, false};
            const uint64_t size = dataTypeSize(view.type);
            pairs.count = unitCount(view, kUvUnit);
            if (!(view.type == DataType::Vec2f || (size == 8 && view.typeElemSize() == 4))) {
                pairs.offset = uint64_t(double(view.offset) * (double(size) * 0.125));
                pairs.stride = 8;
            }
            // The v of every pair is flipped in place, pair k at byte 8k + 4 from the data, never
            // past the bytes the view spans.
            const uint64_t flippable = std::min(pairs.count, spannedBytes(view) / 8);
            auto* bytes = static_cast<unsigned char*>(view.ptr);
            for (uint64_t k = 0; k < flippable; ++k) {
                float v;
                std::memcpy(&v, bytes + 8 * k + 4, sizeof v);
                v = 1.0f - v;
                std::memcpy(bytes + 8 * k + 4, &v, sizeof v);
            }
            if (uvs) uvs.setBuffer(pairs);
        }
    }
    for (Node texform : readNodes(scene, "texform", pre)) {
        if (texform.hasInput("repeatUV")) {
            texform.createInput("repeat", AttrType::Vec2);
            rename(texform, "repeatUV", "repeat");
        }
        // The current "rotate" is a real: the old value goes there.
        if (texform.hasInput("rotateUV")) rename(texform, "rotateUV", "rotate");
        if (texform.isTypeOf("mayaTexform")) texform["flipV"].setBool(true);
    }
}

void bumpStrength(kesto_sdk::Scene& scene, const NodeSet& pre) {
    for (Node map : readNodes(scene, StringVector{"bumpMap", "normalMap"}, pre)) {
        const double s = map["strength"].asReal(false);
        if (std::fabs(s) > 1.0) map["strength"].setReal(s * 0.01);
    }
}

void exposureAndSolver(kesto_sdk::Scene& scene, const NodeSet& pre) {
    for (Node camera : readNodes(scene, "camera", pre)) {
        const Node sensor = camera["sensor"].asNode(false);
        const double iso = inputNamed(sensor, "iso").asReal(false);
        const bool iso100 = iso >= 100.0 && iso < 101.0;  // truncated toward zero, it is 100
        if (hasText(camera["exposureMode"], "both", false) && !iso100)
            camera["exposureMode"].setString("aperture");
    }
    for (Node pass : readNodes(scene, "beautyPass", pre))
        if (hasText(pass["solver"], "apollo", false)) pass["solver"].setString("atlas");
}

void stopAtAndTonemapping(kesto_sdk::Scene& scene, const NodeSet& pre) {
    Node beauty = scene.beautyPass();
    if (beauty && !pre.count(beauty.impl())) {
        if (beauty.hasInput("solver") && hasText(beauty["solver"], "ares", false)) beauty["solver"].setString("zephra");
        if (beauty.hasInput("stopAt") && !hasText(beauty["stopAt"], "level", false))
            beauty["timeLimit"].setReal(beauty["targetTime"].asReal(false));
        if (beauty.hasInput("targetTime")) beauty.removeInput("targetTime");
        if (beauty.hasInput("stopAt")) beauty.removeInput("stopAt");
    }
    for (Node sensor : readNodes(scene, "sensor", pre)) {
        const Node tonemapping = sensor["tonemapping"].asNode(false);
        if (tonemapping.isTypeOf("filmic") && hasText(inputNamed(tonemapping, "type"), "aces", false))
            sensor["tonemapping"].setNode(scene.createNode("aces", String(), String()));
    }
}

void complexIorPaths(kesto_sdk::Scene& scene, const NodeSet& pre) {
    for (Node ior : readNodes(scene, "complexIor", pre)) {
        if (!ior.hasInput("path")) continue;
        const Node path = ior["path"].asNode(false);
        for (const char* part : {"dir", "file", "ext"})
            if (Input from = inputNamed(path, part)) ior[part].set(from);
        ior.removeInput("path");
    }
}

void trianglesToPolygons(kesto_sdk::Scene& scene, const NodeSet& pre) {
    for (Node mesh : readNodes(scene, "mesh", pre)) {
        if (!mesh.hasInput("triangles")) continue;
        const BufRef view = mesh["triangles"].asBuffer(false);
        // Triangles (a, b, c) at byte 12k become quads (a, b, c, c), never reading past the view.
        const uint64_t count = std::min(unitCount(view, MeshUnit{DataType::Vec3u, 12}), spannedBytes(view) / 12);
        std::vector<uint32_t> quads;
        quads.reserve(count * 4);
        const auto* bytes = static_cast<const unsigned char*>(view.ptr);
        for (uint64_t k = 0; k < count; ++k) {
            uint32_t abc[3];
            std::memcpy(abc, bytes + 12 * k, sizeof abc);
            quads.insert(quads.end(), {abc[0], abc[1], abc[2], abc[2]});
        }
        mesh["polygons"].setBuffer(BufRef{quads.data(), DataType::Vec4u, count, 16, 0, false});
        mesh.removeInput("triangles");
    }
}

void parallelProjection(kesto_sdk::Scene& scene, const NodeSet& pre) {
    for (Node camera : readNodes(scene, "camera", pre)) {
        if (!camera.hasInput("parallel")) continue;
        if (camera["parallel"].asBool(false)) camera["projection"].setString("parallel");
        camera.removeInput("parallel");
    }
}

void triplanarSpace(kesto_sdk::Scene& scene, const NodeSet& pre) {
    for (Node node : readNodes(scene, "triplanar", pre))
        if (hasText(node["space"], "object", true)) node["space"].setString("surface");
}

void textureSpaceAndScale(kesto_sdk::Scene& scene, const NodeSet& pre) {
    for (Node node : readNodes(scene, StringVector{"voronoi", "noise", "triplanar"}, pre)) {
        const String space = node["space"].asString(false);
        if (space == "world")
            node["space"].setString("uniform");
        else if (space == "static")
            node["space"].setString("world");
        upgrade::invertTextureScale(node);
        // A scale or frequency of 0 has no inverse: the scale stays as it was.
        if (node.isTypeOf("voronoi")) {
            const double scale = node["scale"].asReal(false);
            if (scale != 0.0) node["scale"].setReal(10.0 / scale);
        }
        if (node.isTypeOf("noise")) {
            double frequency = 1.0;
            if (node.hasInput("frequency")) {
                frequency = node["frequency"].asReal(false);
                node.removeInput("frequency");
            }
            if (frequency != 0.0) node["scale"].setReal(0.5 / frequency);
        }
    }
}

// The real value of input `name` when the node has it (any type), else `fallback`.
double realOr(const Node& node, const char* name, double fallback) {
    return node.hasInput(name) ? node[name].asReal(false) : fallback;
}

void flakesAndScratches(kesto_sdk::Scene& scene, const NodeSet& pre) {
    for (Node flakes : readNodes(scene, "flakes", pre)) {
        const double scale = realOr(flakes, "scale", 0.25);
        const double size = realOr(flakes, "size", 0.2);
        flakes["size"].setReal(size * scale);
        flakes["density"].setReal(size);
        if (flakes.hasInput("scale")) flakes.removeInput("scale");
        rename(flakes, "sizeVariation", "variation");
        rename(flakes, "normalStrength", "deviation");
    }
    for (Node scratches : readNodes(scene, "scratches", pre)) {
        const double frequency = realOr(scratches, "frequency", 0.5);
        const double thickness = realOr(scratches, "thickness", 0.5);
        const double a = 50.0 / frequency;
        // A frequency of 0 or below gives no length: scale and width stay as they were.
        if (frequency > 0.0) {
            scratches["scale"].setReal(std::sqrt(a));
            scratches["width"].setReal(a * thickness * 0.5);
        }
        if (scratches.hasInput("frequency")) scratches.removeInput("frequency");
        if (scratches.hasInput("thickness")) scratches.removeInput("thickness");
        scratches["projection"].setString("surface");
    }
    for (Node flags : readNodes(scene, "renderFlags", pre))
        if (flags.hasInput("boolean") && hasText(flags["boolean"], "subtractKeepUVs", false))
            flags["boolean"].setString("subtract");
}

// `input`'s colour with alpha := what `alpha` makes of it.
template <class Alpha>
void setAlpha(Input input, math::Rgba color, Alpha&& alpha) {
    color.a = alpha(color);
    input.setRgba(color);
}

void textureColours(kesto_sdk::Scene& scene, const NodeSet& pre) {
    for (Node texture : readNodes(scene, "fileTexture", pre)) {
        if (texture["strictAlpha"].asBool(false) && !texture["borderColor"].connected())
            texture["invert"].setBool(false);
        setAlpha(texture["borderColor"], texture["borderColor"].asRgba(false), [](const math::Rgba&) { return 0.0; });
    }
    const auto grey = [](const math::Rgba& c) { return (c.r + (c.g + c.b)) * 0.3333333333333333; };
    const auto greyAlphas = [&](const char* type, const char* first, const char* second) {
        for (Node node : readNodes(scene, type, pre)) {
            const math::Rgba a = node[first].asRgba(false);
            const math::Rgba b = node[second].asRgba(false);
            setAlpha(node[first], a, grey);
            setAlpha(node[second], b, grey);
        }
    };
    greyAlphas("checker", "color1", "color2");
    greyAlphas("grid", "color", "background");
    for (Node sky : readNodes(scene, "skyDome", pre))
        if (hasText(sky["lowerDome"], "ground", true)) sky["lowerDome"].setString("extend");
}

void passDenoise(kesto_sdk::Scene& scene, const NodeSet& pre) {
    for (Node pass : scene.allPasses()) {
        if (pre.count(pass.impl()) || !pass.hasInput("denoise", AttrType::Bool)) continue;
        if (pass["denoise"].asBool(false)) pass["denoiseImage"].setString("atEnd");
        pass.removeInput("denoise");
    }
}

void domeProjection(kesto_sdk::Scene& scene, const NodeSet&) {
    // Every image dome, those the scene had before the read included.
    for (Node dome : scene.nodes("imageDome", false)) {
        if (hasText(dome["projection"], "cameraFit", true))
            dome["projection"].setString("screenFit");
        else if (hasText(dome["projection"], "cameraStretch", true))
            dome["projection"].setString("screen");
    }
}

struct Step {
    uint64_t epoch;
    void (*run)(kesto_sdk::Scene&, const NodeSet&);
};

// The dates at which the stored form changed, oldest first. The first epoch is the version the
// text reader gives to files of the oldest header forms, and only those run its step.
constexpr uint64_t kOldestForm = 20181004;
const Step kSteps[] = {
    {kOldestForm, layersAndLens},        {20191122, domesAndGround},     {20200325, axisConvention},
    {20200427, uvsAndTexforms},          {20200520, bumpStrength},       {20200620, exposureAndSolver},
    {20210319, stopAtAndTonemapping},    {20211215, complexIorPaths},    {20220413, trianglesToPolygons},
    {20220609, parallelProjection},      {20221123, triplanarSpace},     {20221203, textureSpaceAndScale},
    {20221229, flakesAndScratches},      {20230411, textureColours},     {20240924, passDenoise},
    {20241014, domeProjection},
};

}  // namespace

void upgradeLegacyScene(kesto_sdk::Scene scene, uint64_t fileVersion, const NodeSet& preexisting) {
    for (const Step& step : kSteps) {
        const bool runs = step.epoch == kOldestForm ? fileVersion == kOldestForm : fileVersion <= step.epoch;
        if (runs) step.run(scene, preexisting);
    }
    if (auto* own = dynamic_cast<Scene*>(scene.impl())) own->setFileVersion(kCurrentFileVersion);
}

}  // namespace zr::kesto_sdk::impl
