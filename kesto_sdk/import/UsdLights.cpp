// Light prims become light nodes: disk and rectangle lights area lights with an emissive
// material, distant lights directional lights, dome lights an image or colour dome that is
// also the scene's environment, and sphere lights an emissive sphere, a spot or a point light.
// The lights of one read share two render-flag nodes and two intensity multipliers.

#include <cfloat>
#include <cmath>

#include "core/platform/Log.h"
#include "kesto_sdk/import/UsdImporter.h"
#include "kesto_sdk/import/UsdValues.h"
#include "kesto_sdk/scene/HandleInputs.h"
#include "usd/schema/SchemaRegistry.h"

namespace zr::kesto_sdk::impl {

namespace {

using math::Mat4;
using math::Rgba;

// Light intensities and emitter energy are scaled by this value when generatedByBlender is set
// (see generatorFactor).
constexpr double kPi = 3.141592653589793;

// Logs one line per light read, and only when USD debugging is on, so every read method can call
// it without a check of its own.
void debugRead(const char* what, const String& displayName, const String& nodeName, const String& pathKey) {
    if (usd::isUsdDebug())
        logCustomTs("read %s %s (name: %s, usdpath: %s)", what, displayName.buf(), nodeName.buf(), pathKey.buf());
}

// The scale applied to light intensities and emitter energy. It is kPi when generatedByBlender is
// set and 1 otherwise, so an intensity of 10 becomes about 31.42 or stays 10.
double generatorFactor(const UsdImporter& reader) { return reader.generatedByBlender ? kPi : 1.0; }

// An intensity the normalising loops can bring below 100: an infinite one becomes the largest
// float, a NaN 0 (no light rather than a value no renderer can use).
float finiteIntensity(float x) {
    if (std::isnan(x)) return 0.0f;
    // Negative infinity keeps its sign. The loop in belowHundred only runs at 100 and above, so a
    // negative value passes through it unchanged.
    if (std::isinf(x)) return x > 0.0f ? FLT_MAX : -FLT_MAX;
    return x;
}

// Divides `x` by `step` until it is below 100, in single precision.
float belowHundred(float x, float step) {
    // The value is made finite first so the loop ends. FLT_MAX shrinks on each pass, while
    // infinity would stay infinite for ever.
    x = finiteIntensity(x);
    while (x >= 100.0f) x *= step;
    return x;
}

// Builds a row-major matrix in which entry [r][c] is the c-th value of the r-th list. Rows or
// entries that are not given keep their identity values.
Mat4 rows(std::initializer_list<std::initializer_list<double>> values) {
    Mat4 m = Mat4::identity();
    int r = 0;
    for (const auto& row : values) {
        int c = 0;
        for (double v : row) m[r][c++] = v;
        ++r;
    }
    return m;
}

// Turns the light's own frame 180 degrees about its X axis inside the holder's transform.
void flipAxis(Node holder) {
    // A missing holder, or a holder without a transform input, is left as it is.
    if (!holder) return;
    Input xform = firstStepXform(holder);
    if (!xform) return;
    // The flip is multiplied on the left of the current transform rather than replacing it, so the
    // holder's placement is kept. Applying it twice would cancel it, and each read path here calls
    // it at most once.
    xform = rows({{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}) * xform.asMat4();
}

void setRenderFlags(Node holder, const KsaSnippetResult& record, Node fallback) {
    // A render-flags node from the light's own snippet takes precedence. Otherwise the shared
    // fallback node is linked, so holders share one node rather than getting one each.
    if (holder) inputNamed(holder, "renderFlags") = record.renderFlags ? record.renderFlags : fallback;
}

// The "temperature" node feeding the light's colour, when the light enables it; its output.
Output temperatureFeed(UsdImporter& reader, const UsdImporter::LightApiValues& light, const String& nodeName,
                       const String& displayName, std::initializer_list<Input> colorInputs) {
    // A disabled temperature makes no node and returns an empty output. readAreaLight tests that
    // output before wiring the emitter.
    if (!light.enableColorTemperature) return Output();
    Node node = reader.findOrCreateNode(nullptr, "temperature", nodeName + "_t", displayName);
    // The value input takes the authored temperature, or 6500 when none is authored (see
    // readLightApi).
    inputNamed(node, "value") = double(light.colorTemperature);
    Output out = outputNamed(node, "outColor");
    // Every listed input is connected to the same node, so a colour dome's zenith and horizon
    // follow one temperature.
    for (Input input : colorInputs) input |= out;
    return out;
}

// The light's emissive material (the snippet's, or a new "<name>_mat" unless an emitter is
// inherited) set as the holder's material; true when this call created it.
bool emitterMaterial(UsdImporter& reader, KsaSnippetResult& record, Node inheritedMaterial, Node holder,
                     const usd::Prim& prim, const String& nodeName, const String& displayName) {
    bool created = false;
    // No emitter is made when the snippet brought one, or when the inherited material already is
    // an emitter. In the second case record.emitter stays empty and the holder's material is not
    // touched here.
    if (!record.emitter && !(inheritedMaterial && inheritedMaterial.isTypeOf("emitter"))) {
        Node emitter = reader.findOrCreateNode(nullptr, "emitter", nodeName + "_mat", displayName);
        record.emitter = emitter;
        inputNamed(emitter, "color") = colorAttrOr(prim.attr("inputs:color"), reader.timeCode, Rgba{1, 1, 1, 1});
        // The emitter reads the intensity itself with a default of 1000, unlike readLightApi's
        // default of 1. A light with no authored intensity therefore gets energy 1000, or about
        // 3141.6 with the kPi factor.
        const float intensity = attrValueOr(prim.attr("inputs:intensity"), reader.timeCode, 1000.0f);
        inputNamed(emitter, "energy") = generatorFactor(reader) * double(intensity);
        inputNamed(emitter, "unit") = "watts";
        created = true;
    }
    // This runs for a snippet's emitter as well as for a new one, so the holder takes the light's
    // emitter whenever there is one.
    if (record.emitter && holder) inputNamed(holder, "material") = record.emitter;
    // Callers connect the temperature only when this is true, so an emitter from a snippet keeps
    // its own colour wiring.
    return created;
}

// The colour, scaled intensity and shared multiplier every light node of the lights takes.
void setLightBasics(Node light, const UsdImporter::LightApiValues& values, double intensity, Output multiplier) {
    inputNamed(light, "color") = values.color;
    inputNamed(light, "intensity") = intensity;
    // The colour is set as a value and the multiplier as a connection. Every light linked to the
    // same multiplier output therefore follows that one node's value.
    inputNamed(light, "multiplier") |= multiplier;
}

}  // namespace

UsdImporter::LightApiValues UsdImporter::readLightApi(const usd::Prim& prim, usd::Time time) const {
    LightApiValues values;
    // Without LightAPI the default-constructed values are returned, and none of the attributes
    // below is read.
    if (!prim.hasApi(usd::ApiSchema::LightAPI)) return values;
    // Unauthored attributes fall back to intensity 1, white, temperature off and 6500.
    values.intensity = attrValueOr(prim.attr("inputs:intensity"), time, 1.0f);
    const usd::Float3 color = attrValueOr(prim.attr("inputs:color"), time, usd::Float3{1.0f, 1.0f, 1.0f});
    values.color = Rgba{double(color.x), double(color.y), double(color.z), 1.0};
    values.enableColorTemperature = attrValueOr(prim.attr("inputs:enableColorTemperature"), time, false);
    values.colorTemperature = attrValueOr(prim.attr("inputs:colorTemperature"), time, 6500.0f);
    return values;
}

UsdImporter::ShapingApiValues UsdImporter::readShapingApi(const usd::Prim& prim, usd::Time time) const {
    ShapingApiValues values;
    // Without the API, hasShapingApi stays false. That sends a sphere light down the
    // emissive-sphere path or the point-light path in readSphereLight.
    if (!prim.hasApi(usd::ApiSchema::ShapingAPI)) return values;
    values.hasShapingApi = true;
    // An unauthored cone angle of 0 falls below the 1e-5 threshold in readSphereLight, so the
    // light becomes a point light rather than a spot.
    values.coneAngle = attrValueOr(prim.attr("inputs:shaping:cone:angle"), time, 0.0f);
    values.coneSoftness = attrValueOr(prim.attr("inputs:shaping:cone:softness"), time, 0.0f);
    return values;
}

Node UsdImporter::hiddenLightFlagsNode() {
    // The node is created on the first request and kept in the member, so all lights of one read
    // link the same node.
    if (hiddenLightFlags) return hiddenLightFlags;
    hiddenLightFlags = findOrCreateNode(nullptr, "renderFlags", "hiddenLightFlags", String());
    // All four visibility flags are turned off: camera, reflection, refraction and indirect.
    for (const char* flag : {"visibleToCamera", "visibleInReflection", "visibleInRefraction", "visibleToIndirect"})
        inputNamed(hiddenLightFlags, flag) = false;
    return hiddenLightFlags;
}

Node UsdImporter::hiddenSphereLightFlagsNode() {
    if (hiddenSphereLightFlags) return hiddenSphereLightFlags;
    hiddenSphereLightFlags = findOrCreateNode(nullptr, "renderFlags", "hiddenSphereLightFlags", String());
    // visibleToIndirect is left at the node's default, so this node differs from
    // hiddenLightFlagsNode only in that flag.
    for (const char* flag : {"visibleToCamera", "visibleInReflection", "visibleInRefraction"})
        inputNamed(hiddenSphereLightFlags, flag) = false;
    return hiddenSphereLightFlags;
}

Output UsdImporter::lightsMultiplierNode() {
    if (lightMultiplier) return lightMultiplier;
    Node node = findOrCreateNode(nullptr, "number", "lightsMultiplier", String());
    Input value = inputNamed(node, "value");
    // The value is 200 when generatedByBlender is set, otherwise metersPerUnit times 100. With
    // metersPerUnit 0.01 the value is 1; with 1 it is 100.
    value = generatedByBlender ? 200.0 : metersPerUnit * 100.0;
    // The maximum is read back from the value just set and is 1000 times it: 200000 in the
    // generatedByBlender case, 1000 for metersPerUnit 0.01.
    inputNamed(node, "max") = 1000.0 * value.asReal();
    // The output is what gets cached, so later calls return it without looking the node up again.
    lightMultiplier = outputNamed(node, "outValue");
    return lightMultiplier;
}

Output UsdImporter::directionalLightsMultiplierNode() {
    if (directionalLightMultiplier) return directionalLightMultiplier;
    Node node = findOrCreateNode(nullptr, "number", "directionalLightsMultiplier", String());
    Input value = inputNamed(node, "value");
    // Directional lights use a fixed 0.5 whatever the units or source, with a maximum of 500.
    value = 0.5;
    inputNamed(node, "max") = 1000.0 * value.asReal();
    directionalLightMultiplier = outputNamed(node, "outValue");
    return directionalLightMultiplier;
}

namespace {

// Disk and rectangle lights: an area light of `shape` and size, its emitter, the holder's flip.
Node readAreaLight(UsdImporter& reader, Node& made, bool* existed, Node inheritedMaterial, Node holder,
                   const usd::Prim& prim, const String& nodeName, const String& displayName, bool disk) {
    // Asks the prim's snippet for these node types. Each type the snippet defines comes back set
    // in the record.
    KsaSnippetResult record = reader.readKsaNodes(
        prim, StringVector{String("areaLight"), String("emitter"), String("texture"), String("emitterProjector"),
                           String("renderFlags")});
    // A snippet area light is returned as it is. The holder is flipped and given flags, and
    // possibly a material, only when the snippet also brought those nodes. With neither, the
    // holder is left untouched.
    if (record.areaLight) {
        if (record.emitter && record.texture && record.emitterProjector && record.renderFlags) {
            flipAxis(holder);
            if (holder) inputNamed(holder, "renderFlags") = record.renderFlags;
            if (holder) inputNamed(holder, "material") = record.emitter;
        } else if (record.renderFlags) {
            flipAxis(holder);
            if (holder) inputNamed(holder, "renderFlags") = record.renderFlags;
        }
        return made = record.areaLight;
    }
    const UsdImporter::LightApiValues values = reader.readLightApi(prim, reader.timeCode);
    // `existed` is passed on only here, so it reports on the light node and stays unset when a
    // snippet supplies the light.
    Node light = reader.findOrCreateNode(existed, "areaLight", nodeName, displayName);
    record.areaLight = light;
    // The intensity is scaled by generatorFactor (50 becomes about 157.1 when generatedByBlender
    // is set) and linked to the shared lights multiplier.
    setLightBasics(light, values, generatorFactor(reader) * double(values.intensity), reader.lightsMultiplierNode());
    inputNamed(light, "shape") = disk ? "disk" : "rectangle";
    if (disk) {
        // A disk's size is its diameter on both axes: radius 0.5 gives 1 by 1, and the default
        // radius 1 gives 2 by 2.
        const double size = 2.0 * double(attrValueOr(prim.attr("inputs:radius"), reader.timeCode, 1.0f));
        inputNamed(light, "sizeX") = size;
        inputNamed(light, "sizeY") = size;
    } else {
        inputNamed(light, "sizeX") = double(attrValueOr(prim.attr("inputs:width"), reader.timeCode, 1.0f));
        inputNamed(light, "sizeY") = double(attrValueOr(prim.attr("inputs:height"), reader.timeCode, 1.0f));
    }
    // The temperature is set up before the emitter is made, so the same output can also feed the
    // emitter's colour below.
    const Output temperature = temperatureFeed(reader, values, nodeName, displayName, {inputNamed(light, "color")});
    // The emitter's colour is connected only when this call created the emitter and the
    // temperature is enabled.
    if (emitterMaterial(reader, record, inheritedMaterial, holder, prim, nodeName, displayName) && temperature)
        inputNamed(record.emitter, "color") |= temperature;
    // On this path the flip always runs exactly once, after all nodes exist.
    flipAxis(holder);
    setRenderFlags(holder, record, reader.hiddenLightFlagsNode());
    return made = light;
}

}  // namespace

Node UsdImporter::readDiskLight(Node& made, bool* existed, Node inheritedMaterial, Node holder, const usd::Prim& prim,
                              const String& nodeName, const String& displayName, const String& pathKey) {
    debugRead("disk light", displayName, nodeName, pathKey);
    return readAreaLight(*this, made, existed, inheritedMaterial, holder, prim, nodeName, displayName, true);
}

Node UsdImporter::readRectLight(Node& made, bool* existed, Node inheritedMaterial, Node holder, const usd::Prim& prim,
                              const String& nodeName, const String& displayName, const String& pathKey) {
    debugRead("rect light", displayName, nodeName, pathKey);
    return readAreaLight(*this, made, existed, inheritedMaterial, holder, prim, nodeName, displayName, false);
}

Node UsdImporter::readDistantLight(Node& made, bool* existed, Node, Node holder, const usd::Prim& prim,
                                 const String& nodeName, const String& displayName, const String& pathKey) {
    debugRead("distant light", displayName, nodeName, pathKey);
    KsaSnippetResult record = readKsaNodes(prim, StringVector{String("directionalLight"), String("renderFlags")});
    if (!record.directionalLight) {
        const LightApiValues values = readLightApi(prim, timeCode);
        Node light = findOrCreateNode(existed, "directionalLight", nodeName, displayName);
        record.directionalLight = light;
        // The authored angle, or its fallback, goes straight into the size input.
        const float angle = attrValueOr(prim.attr("inputs:angle"), timeCode, 0.53f);
        // The intensity is brought below 100 in steps of 0.1 and is not scaled by generatorFactor:
        // 25000 gives 25. It is linked to the directional multiplier, not the general one.
        setLightBasics(light, values, double(belowHundred(values.intensity, 0.1f)), directionalLightsMultiplierNode());
        inputNamed(light, "size") = double(angle);
        temperatureFeed(*this, values, nodeName, displayName, {inputNamed(light, "color")});
    }
    // The flip and the flags apply whether the light came from the snippet or was built here.
    flipAxis(holder);
    setRenderFlags(holder, record, hiddenLightFlagsNode());
    return made = record.directionalLight;
}

Node UsdImporter::readDomeLight(Node& made, bool* existed, Node, Node, const usd::Prim& prim, const String& nodeName,
                              const String& displayName, const String& pathKey) {
    debugRead("dome light", displayName, nodeName, pathKey);
    const LightApiValues values = readLightApi(prim, timeCode);
    // A non-empty texture path selects an image dome; an empty one selects a colour dome.
    const String path = texturePathOf(attrValueOr(prim.attr("inputs:texture:file"), timeCode));

    const double c = 6.123233995736766e-17;
    const Mat4 yUp = rows({{1, 0, 0, 0}, {0, c, 1, 0}, {0, -1, c, 0}, {0, 0, 0, 1}});
    // Without a transform cache, the dome is oriented as if it had no transform.
    const Mat4 world = xformCache ? xformCache->local(prim) * xformCache->parentToWorld(prim) : Mat4::identity();
    // For y-up stages the yUp turn is applied before the world transform when generatedByBlender
    // is not set. When it is set, the turn comes after the fixed turn below, so the two cases
    // compose in different orders.
    Mat4 a = isYUp() && !generatedByBlender ? yUp : Mat4::identity();
    a = world * a;
    // This fixed turn is applied to every dome, on the left of the result so far.
    a = rows({{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}) * a;
    if (isYUp() && generatedByBlender) a = yUp * a;
    // When generatedByBlender is set, one more axis permutation is applied, chosen by whether the
    // stage is y-up.
    if (generatedByBlender)
        a = (isYUp() ? rows({{0, 0, 1, 0}, {0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}})
                     : rows({{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}})) *
            a;

    // The intensity is brought below 100 in steps of 0.01: 2000 gives 20, and 50 stays 50. Domes
    // use neither generatorFactor nor a shared multiplier.
    const double multiplier = double(belowHundred(values.intensity, 0.01f));
    Node dome(nullptr);
    if (!path.isEmpty()) {
        dome = findOrCreateNode(existed, "imageDome", nodeName, displayName);
        inputNamed(dome, "multiplier") = multiplier;
        math::Mat3 orientation;
        // Only the upper-left 3 by 3 of the composed matrix is kept, so any translation in the
        // world transform is dropped.
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col) orientation[r][col] = a[r][col];
        inputNamed(dome, "xform") = orientation;
        dome.setPath(path);
    } else {
        dome = findOrCreateNode(existed, "colorDome", nodeName, displayName);
        inputNamed(dome, "multiplier") = multiplier;
        // A colour dome uses the light colour for both zenith and horizon, and does not use the
        // orientation computed above.
        inputNamed(dome, "zenith") = values.color;
        inputNamed(dome, "horizon") = values.color;
        temperatureFeed(*this, values, nodeName, displayName, {inputNamed(dome, "zenith"), inputNamed(dome, "horizon")});
    }
    // The dome becomes the scene's environment only when not merging. With several dome lights,
    // the last one read is the one left set.
    if (!merge) inputNamed(scene.settings(true), "environment") = dome;
    return made = dome;
}

Node UsdImporter::readSphereLight(Node& made, bool* existed, Node inheritedMaterial, Node holder, const usd::Prim& prim,
                                const String& nodeName, const String& displayName, const String& pathKey) {
    debugRead("sphere light", displayName, nodeName, pathKey);
    const LightApiValues values = readLightApi(prim, timeCode);
    const ShapingApiValues shaping = readShapingApi(prim, timeCode);
    // treatAsPoint defaults to false, so a plain sphere light without ShapingAPI becomes an
    // emissive sphere.
    const bool treatAsPoint = attrValueOr(prim.attr("treatAsPoint"), timeCode, false);

    if (!treatAsPoint && !shaping.hasShapingApi) {
        Node sphere = findOrCreateNode(existed, "sphere", nodeName, displayName);
        // The default radius is 0.5. The LightAPI intensity is not used on this path; brightness
        // comes only from the emitter's energy.
        inputNamed(sphere, "radius") = double(attrValueOr(prim.attr("inputs:radius"), timeCode, 0.5f));
        KsaSnippetResult record = readKsaNodes(prim, StringVector{String("emitter"), String("renderFlags")});
        // The sphere is not flipped, and the hidden-sphere flags keep it visible to indirect rays.
        if (emitterMaterial(*this, record, inheritedMaterial, holder, prim, nodeName, displayName))
            temperatureFeed(*this, values, nodeName, displayName, {inputNamed(record.emitter, "color")});
        setRenderFlags(holder, record, hiddenSphereLightFlagsNode());
        return made = sphere;
    }

    // A cone angle that is not a number fails every comparison and gives a point light.
    const bool spot = shaping.hasShapingApi && std::fabs(shaping.coneAngle) >= 1e-5f && shaping.coneAngle != 180.0f;
    // A cone angle of 30 gives a spot. An angle of 0 or 180, or no ShapingAPI, falls through to a
    // point light, and this also holds when treatAsPoint is set.
    if (spot) {
        KsaSnippetResult record = readKsaNodes(prim, StringVector{String("spotLight"), String("renderFlags")});
        if (!record.spotLight) {
            Node light = findOrCreateNode(existed, "spotLight", nodeName, displayName);
            record.spotLight = light;
            setLightBasics(light, values, generatorFactor(*this) * double(values.intensity), lightsMultiplierNode());
            inputNamed(light, "radius") = 0.0;
            // The aperture is twice the cone angle: 30 gives 60.
            inputNamed(light, "aperture") = double(2.0f * shaping.coneAngle);
            // A softness of 0.2 gives a penumbra of -3. The radius is fixed at 0 for every spot.
            inputNamed(light, "penumbra") = double(-15.0f * shaping.coneSoftness);
            temperatureFeed(*this, values, nodeName, displayName, {inputNamed(light, "color")});
        }
        flipAxis(holder);
        setRenderFlags(holder, record, hiddenLightFlagsNode());
        return made = record.spotLight;
    }

    KsaSnippetResult record = readKsaNodes(prim, StringVector{String("pointLight"), String("renderFlags")});
    if (!record.pointLight) {
        Node light = findOrCreateNode(existed, "pointLight", nodeName, displayName);
        record.pointLight = light;
        setLightBasics(light, values, generatorFactor(*this) * double(values.intensity), lightsMultiplierNode());
        temperatureFeed(*this, values, nodeName, displayName, {inputNamed(light, "color")});
    }
    // Point lights are not flipped; only spots, distant lights and area lights are.
    setRenderFlags(holder, record, hiddenLightFlagsNode());
    return made = record.pointLight;
}

}  // namespace zr::kesto_sdk::impl
