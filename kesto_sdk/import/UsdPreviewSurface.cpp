// Preview surfaces of the USD import: a UsdPreviewSurface shader becomes an uber, quick, PBR or
// emitter material node, or a spectral one when it carries measured data. Our own custom
// attributes ("kesto:type" and friends) pick the node type and fill what the preview surface
// has no input for.

#include <cmath>
#include <string>

#include "core/platform/Log.h"
#include "kesto_sdk/import/UsdImporter.h"
#include "kesto_sdk/scene/HandleInputs.h"
#include "usd/Diagnostics.h"

namespace zr::kesto_sdk::impl {

namespace {

using math::Rgba;

// The preview surface's inputs, each with the link its connection gave.
struct SurfaceInputs {
    float kestoOpacity = 1.0f;
    ShaderInputLink kestoOpacityLink;
    // The 0.18 grey default has a channel mean of 0.18, above the 0.11 limit of the thin-glass
    // test, so a surface needs an authored dark diffuse colour to count as thin glass.
    Rgba diffuseColor{0.18, 0.18, 0.18, 1.0};
    ShaderInputLink diffuseColorLink;
    Rgba emissiveColor{0.0, 0.0, 0.0, 1.0};
    ShaderInputLink emissiveColorLink;
    int useSpecularWorkflow = 0;
    ShaderInputLink useSpecularWorkflowLink;
    Rgba specularColor{0.0, 0.0, 0.0, 1.0};
    ShaderInputLink specularColorLink;
    float metallic = 0.0f;
    ShaderInputLink metallicLink;
    // At the default 0.5 the thin-glass test, which needs roughness below 0.1, fails; the quick
    // and uber nodes get 100 × 0.5 = 50.
    float roughness = 0.5f;
    ShaderInputLink roughnessLink;
    float clearcoat = 0.0f;
    ShaderInputLink clearcoatLink;
    // Used only when a clearcoat applies: 0.01 becomes 100 × 0.01 = 1 on specular.roughness.
    float clearcoatRoughness = 0.01f;
    ShaderInputLink clearcoatRoughnessLink;
    float opacity = 1.0f;
    ShaderInputLink opacityLink;
    // A threshold near zero (the default) means no scalarOp threshold node is made for the uber
    // node.
    float opacityThreshold = 0.0f;
    ShaderInputLink opacityThresholdLink;
    // The default 1.5 lies inside the 1.4–1.6 window of the thin-glass test, so an unauthored ior
    // never blocks it.
    float ior = 1.5f;
    ShaderInputLink iorLink;
    math::Vec3 normal{0.0, 0.0, 1.0};
    ShaderInputLink normalLink;
    float displacement = 0.0f;
    ShaderInputLink displacementLink;
    float occlusion = 1.0f;
    ShaderInputLink occlusionLink;
};

// Our custom attributes of the shader prim.
struct CustomAttributes {
    // Dispersion and abbe feed both the spectral surface and the uber node's transmission inputs.
    bool dispersion = false;
    float abbe = 59.0f;
    String type;
    String pbrPath;
    // Words here are stored lower-cased by customWord, so the quick node's enumerated inputs are
    // matched through setWord.
    String quickType{"diffuse"};
    String quickGemType{"diamond"};
    float quickSpecularity = 0.5f;
    float quickTranslucence = 0.25f;
    float quickAnisotropy = 0.05f;
    float quickRotation = 0.0f;
    float quickDepth = 3.0f;
    String quickEmitterUnit{"lumen"};
    float quickEmitterEnergy = 1000.0f;
    // Empty by default; only a non-empty spectrum makes the extra "spd" node.
    usd::Array<usd::Float2> quickEmitterSpd;
    // "dielectric" or "conductor" here sends the shader to the spectral reader before any other
    // type test.
    String sgType;
};

// A text attribute, read as a token, trimmed and lower-cased.
String customWord(const usd::Prim& shader, const char* name, usd::Time time, const char* fallback) {
    // With an empty fallback an unauthored word stays empty and matches none of the type tests, so
    // the shader falls through to the uber node.
    return attrValueOr(customShaderAttr(shader, name), time, usd::Token{String(fallback)}).text.trim().toLower(true);
}

CustomAttributes readCustomAttributes(const usd::Prim& shader, usd::Time time) {
    CustomAttributes c;
    // Read as an integer: any nonzero value turns dispersion on.
    c.dispersion = customShaderValue<int32_t>(shader, "kesto:dispersion", time, 0) != 0;
    c.abbe = customShaderValue(shader, "kesto:abbe", time, 59.0f);
    c.type = customWord(shader, "kesto:type", time, "");
    // A path keeps its case: file names are case-sensitive here.
    c.pbrPath = attrValueOr(customShaderAttr(shader, "kesto:pbr:path"), time, usd::Token{}).text.trim();
    c.quickType = customWord(shader, "kesto:quick:type", time, "diffuse");
    c.quickGemType = customWord(shader, "kesto:quick:gemType", time, "diamond");
    c.quickSpecularity = customShaderValue(shader, "kesto:quick:specularity", time, 0.5f);
    c.quickTranslucence = customShaderValue(shader, "kesto:quick:translucence", time, 0.25f);
    c.quickAnisotropy = customShaderValue(shader, "kesto:quick:anisotropy", time, 0.05f);
    c.quickRotation = customShaderValue(shader, "kesto:quick:rotation", time, 0.0f);
    c.quickDepth = customShaderValue(shader, "kesto:quick:depth", time, 3.0f);
    c.quickEmitterUnit = customWord(shader, "kesto:quick:emitterUnit", time, "lumen");
    c.quickEmitterEnergy = customShaderValue(shader, "kesto:quick:emitterEnergy", time, 1000.0f);
    c.quickEmitterSpd = customShaderValue(shader, "kesto:quick:emitterSpd", time, usd::Array<usd::Float2>());
    c.sgType = customWord(shader, "sg:type", time, "");
    return c;
}

// Sets the input at `path` (a member path such as "base.color") and connects it to `source`,
// or disconnects it when there is no source. Inputs the node type lacks are left alone.
template <class T>
void setWired(const Node& node, const char* path, const T& value, const Output& source) {
    Input input = node.findInput(path);
    // A missing input is skipped, so one call sequence serves node types with different inputs.
    if (!input) return;
    input = value;
    input |= source;
}

template <class T>
void setValue(const Node& node, const char* path, const T& value) {
    Input input = node.findInput(path);
    if (input) input = value;
}

// Our words are read lower-cased so that any spelling matches: an enumerated input is set to
// the item that matches ignoring case, in the enumeration's own spelling ("archGlass").
void setWord(const Node& node, const char* path, const String& word) {
    Input input = node.findInput(path);
    if (!input) return;
    // Word "archglass" finds the item "archGlass" and stores that spelling; a word with no item is
    // stored as it came.
    const EnumItem item = input.findEnumItem(word);
    input = item ? item.strValue() : word;
}

void disconnectInput(const Node& node, const char* path) { connectOrDisconnect(node.findInput(path), Output()); }

// The quick material's emission spectrum as a table: a header with the unit, then one
// wavelength and value per line.
String spdTable(const usd::Array<usd::Float2>& pairs, const String& unit) {
    // Row count equals the pair count; an empty array gives only the header, but the caller makes
    // the table only for a non-empty array.
    String text = String("wl\t") + unit;
    for (size_t i = 0; i < pairs.size(); ++i)
        text += String("\n") + String::format(pairs[i].x) + String("\t") + String::format(pairs[i].y);
    return text;
}

}  // namespace

Node UsdImporter::readPreviewSurface(const usd::Prim& material, const usd::Prim& nodeGraph, const usd::Prim& shader,
                                   const String& nodeName, const String& label) {
    // Inputs are read, and their networks translated, in one fixed order.
    SurfaceInputs in;
    // `value` is generic so one lambda reads colours, floats, ints and vectors; each call also
    // stores the link the connection gave.
    auto read = [&](const char* name, auto& value, ShaderInputLink& link) {
        link = readShaderInput(*this, material, nodeGraph, shader, String(name), value);
    };
    read("kesto:opacity", in.kestoOpacity, in.kestoOpacityLink);
    read("diffuseColor", in.diffuseColor, in.diffuseColorLink);
    read("emissiveColor", in.emissiveColor, in.emissiveColorLink);
    read("useSpecularWorkflow", in.useSpecularWorkflow, in.useSpecularWorkflowLink);
    read("specularColor", in.specularColor, in.specularColorLink);
    read("metallic", in.metallic, in.metallicLink);
    read("roughness", in.roughness, in.roughnessLink);
    read("clearcoat", in.clearcoat, in.clearcoatLink);
    read("clearcoatRoughness", in.clearcoatRoughness, in.clearcoatRoughnessLink);
    read("opacity", in.opacity, in.opacityLink);
    read("opacityThreshold", in.opacityThreshold, in.opacityThresholdLink);
    read("ior", in.ior, in.iorLink);
    read("normal", in.normal, in.normalLink);
    read("displacement", in.displacement, in.displacementLink);
    read("occlusion", in.occlusion, in.occlusionLink);
    // Custom attributes are read only after every input, so their networks are translated whatever
    // node type is chosen later.
    const CustomAttributes custom = readCustomAttributes(shader, timeCode);

    // The spectral reader receives only diffuse colour, roughness, dispersion and abbe; every
    // other input read above is ignored on this path.
    if (custom.sgType == "dielectric" || custom.sgType == "conductor") {
        SpectralSurface surface;
        surface.diffuseColor = in.diffuseColor;
        surface.diffuseColorLink = in.diffuseColorLink;
        surface.roughness = in.roughness;
        surface.roughnessLink = in.roughnessLink;
        surface.dispersion = custom.dispersion;
        surface.abbe = custom.abbe;
        return readSpectralMaterial(custom.sgType, shader, nodeName, label, surface);
    }

    const bool noThreshold = isNearZero(in.opacityThreshold);
    const double meanDiffuse = (in.diffuseColor.r + in.diffuseColor.g + in.diffuseColor.b) / 3.0;
    // Example: opacity 0.05, diffuse (0.05, 0.05, 0.05) with mean 0.05, metallic 0, ior 1.5,
    // roughness 0.02 and no threshold give thin glass; a connection on opacity, diffuse colour or
    // metallic rules it out, one on roughness does not.
    const bool thinGlass = noThreshold && in.opacity < 0.11f && !in.opacityLink.node && meanDiffuse < 0.11 &&
                           !in.diffuseColorLink.node && in.metallic < 0.11f && !in.metallicLink.node &&
                           in.ior > 1.4f && in.ior < 1.6f && in.roughness < 0.1f;
    const bool sheet = custom.type == "sheet";
    // This single link drives both the threshold's valueA and the test for falling back on the
    // diffuse texture's alpha.
    const ShaderInputLink opacityLink = pickAuthoredLink(in.kestoOpacityLink, in.opacityLink);
    auto wireOpacityOf = [&](const Node& node) {
        wireOpacity(node, in.kestoOpacity, in.opacity, in.kestoOpacityLink, in.opacityLink);
    };

    // Starts empty: each branch either assigns it or returns early when node creation fails.
    Node node(nullptr);
    if (custom.type == "emitter") {
        node = findOrCreateNode(nullptr, "emitter", nodeName, label);
        // A failed creation returns the empty node, so no later step runs on it.
        if (!node) return node;
        wireOpacityOf(node);
        setWired(node, "color", in.emissiveColor, channelOutput(in.emissiveColorLink, "outColor"));
    } else if (custom.type == "quick") {
        node = findOrCreateNode(nullptr, "quickMaterial", nodeName, label);
        if (!node) return node;
        wireOpacityOf(node);
        setWord(node, "type", custom.quickType);
        // Roughness 0–1 is scaled to 0–100: 0.5 becomes 50.
        setWired(node, "roughness", 100.0 * double(in.roughness), channelOutput(in.roughnessLink, "outAverage"));
        setValue(node, "specularity", double(custom.quickSpecularity));
        setValue(node, "translucence", double(custom.quickTranslucence));
        setWord(node, "emitterUnit", custom.quickEmitterUnit);
        setValue(node, "emitterEnergy", double(custom.quickEmitterEnergy));
        // Anisotropy 0.05 becomes 5 and a rotation of 0.25 becomes 0.25 × 360 = 90.
        setValue(node, "metalAnisotropy", double(custom.quickAnisotropy) * 100.0);
        setValue(node, "metalRotation", double(custom.quickRotation) * 360.0);
        // One ior feeds all four inputs; setValue skips those the node lacks.
        for (const char* ior : {"glassIor", "gemIor", "archGlassIor", "liquidIor"}) setValue(node, ior, double(in.ior));
        setValue(node, "glassDepth", double(custom.quickDepth));
        setValue(node, "liquidDepth", double(custom.quickDepth));
        setWord(node, "gemType", custom.quickGemType);
        // Emission colour is used only for a quick emitter whose emissiveColor is authored;
        // otherwise the diffuse colour and its link go to "color".
        const bool emissive = custom.quickType == "emitter" && in.emissiveColorLink.authored;
        setWired(node, "color", emissive ? in.emissiveColor : in.diffuseColor,
                 channelOutput(emissive ? in.emissiveColorLink : in.diffuseColorLink, "outColor"));
        if (!custom.quickEmitterSpd.empty()) {
            const Node spd = findOrCreateNode(nullptr, "spd", nodeName + "_spd", label + " SPD");
            if (spd) {
                setValue(spd, "type", String("data"));
                setValue(spd, "data", spdTable(custom.quickEmitterSpd, custom.quickEmitterUnit));
                // Runs after the colour wiring above, so the spectrum's output replaces whatever
                // "color" was connected to.
                connectOrDisconnect(node.findInput("color"), outputNamed(spd, "outColor"));
            }
        }
    } else if (custom.type == "pbr") {
        node = findOrCreateNode(nullptr, "pbr", nodeName, label);
        if (!node) return node;
        wireOpacityOf(node);
        if (!custom.pbrPath.isEmpty()) node.setPath(custom.pbrPath);
        // A texture set brings its own normals.
        return node;
    } else {
        node = findOrCreateNode(nullptr, "uber", nodeName, label);
        if (!node) return node;
        const bool flat = thinGlass || sheet;
        if (flat) {
            // Thin glass and sheets get a disabled substrate and zero roughness (see r below).
            setValue(node, "thinMedium.substrate", String("disabled"));
        } else if (!noThreshold) {
            const Node threshold = findOrCreateNode(nullptr, "scalarOp", nodeName + "_sop", label);
            if (threshold) {
                setValue(threshold, "operation", String("thresholdValue"));
                // The value stands in for an unconnected opacity, which would otherwise compare 0.
                const float chosen = in.kestoOpacityLink.authored ? in.kestoOpacity : in.opacity;
                setWired(threshold, "valueA", double(chosen), channelOutput(opacityLink, "outAlpha"));
                setValue(threshold, "valueB", double(in.opacityThreshold));
            }
            // Opacity 0.8 is written as 80; the input is connected to the threshold node's output.
            setWired(node, "opacity", 100.0 * double(in.opacity), outputNamed(threshold, "outValue"));
        } else {
            wireOpacityOf(node);
            // When opacity is unconnected but the diffuse colour comes from a texture, the
            // texture's alpha drives opacity.
            if (!opacityLink.node && in.diffuseColorLink.node)
                connectOrDisconnect(node.findInput("opacity"), channelOutput(in.diffuseColorLink, "outAlpha"));
        }

        // r is shared by the metallic, specular and transmission roughness inputs: 0 when flat,
        // else 100 × roughness.
        const double r = flat ? 0.0 : 100.0 * double(in.roughness);
        const Output diffuse = channelOutput(in.diffuseColorLink, "outColor");
        const Output roughness = channelOutput(in.roughnessLink, "outAverage");
        // Occlusion, when connected, drives the base weight; unconnected, the weight stays 1.
        setWired(node, "base.weight", 1.0, channelOutput(in.occlusionLink, "outAverage"));
        setWired(node, "base.color", in.diffuseColor, diffuse);
        setValue(node, "base.diffuseRoughness", 0.0);
        setWired(node, "base.metallic", double(in.metallic), channelOutput(in.metallicLink, "outAverage"));
        setWired(node, "base.metallicRoughness", r, roughness);
        setValue(node, "base.anisotropy", 0.0);
        setValue(node, "base.rotation", 0.0);
        setWired(node, "specular.weight", 1.0, channelOutput(in.metallicLink, "outAverage", true));
        setValue(node, "specular.ior", double(in.ior));
        setWired(node, "specular.roughness", r, roughness);
        setValue(node, "specular.anisotropy", 0.0);
        setValue(node, "specular.rotation", 0.0);
        setValue(node, "transmission.weight", 0.0);
        setWired(node, "transmission.color", in.diffuseColor, diffuse);
        setValue(node, "transmission.depth", 3.0);
        setValue(node, "transmission.ior", double(in.ior));
        setWired(node, "transmission.roughness", r, roughness);
        setValue(node, "transmission.anisotropy", 0.0);
        setValue(node, "transmission.rotation", 0.0);
        setValue(node, "transmission.dispersion", custom.dispersion);
        setValue(node, "transmission.abbe", double(custom.abbe));
        setValue(node, "subsurface.weight", 0.0);
        setWired(node, "subsurface.color", in.diffuseColor, diffuse);
        setWired(node, "subsurface.radius", in.diffuseColor, diffuse);
        setValue(node, "subsurface.scale", 3.0);
        setValue(node, "subsurface.anisotropy", 3.0);
        setValue(node, "thinMedium.weight", 0.0);
        setWired(node, "thinMedium.color", in.diffuseColor, diffuse);
        setValue(node, "thinMedium.albedo", 0.0);
        setWired(node, "thinMedium.scattering", in.diffuseColor, diffuse);
        setValue(node, "thinMedium.anisotropy", 0.0);
        setValue(node, "thinFilm.thickness", 0.0);
        setValue(node, "thinFilm.ior", 1.5);
        setValue(node, "thinFilm.applyTo", String("both"));

        // The specular workflow takes effect only when specularColor is connected: the metallic
        // inputs are disconnected and specular weight follows the specular colour's average.
        if (in.useSpecularWorkflow != 0 && in.specularColorLink.node) {
            disconnectInput(node, "base.metallic");
            disconnectInput(node, "base.metallicRoughness");
            connectOrDisconnect(node.findInput("specular.weight"), channelOutput(in.specularColorLink, "outAverage"));
        }
        // Runs after the specular-workflow step, so a clearcoat overwrites specular.weight and
        // specular.roughness set there.
        if (!isNearZero(in.clearcoat) || in.clearcoatLink.node) {
            setWired(node, "specular.weight", double(in.clearcoat), channelOutput(in.clearcoatLink, "outAverage"));
            setWired(node, "specular.roughness", 100.0 * double(in.clearcoatRoughness),
                     channelOutput(in.clearcoatRoughnessLink, "outAverage"));
        }
    }

    // Normal and bump maps: a bump map feeds the normal map when there is one.
    Input normal = node.findInput("normal");
    // Without a normal link the input is disconnected, so a bump map can still take it below.
    connectOrDisconnect(normal, channelOutput(in.normalLink, "outNormal"));
    if (in.displacementLink.node) {
        const Output bump = channelOutput(in.displacementLink, "outAverage");
        // With a normal map connected, the bump goes into that map node's own "normal" input
        // instead of replacing it.
        if (normal && normal.connected())
            connectOrDisconnect(inputNamed(in.normalLink.node, "normal"), bump);
        else
            connectOrDisconnect(normal, bump);
    }

    // Name test ignores case, so "WindowGlass" matches; it runs last and overrides metallic,
    // specular and transmission set above, but never for thin glass, sheets or other node types.
    if (node.type() == "uber" && !thinGlass && !sheet && node.displayName().contains(String("glass"), true)) {
        if (usd::isUsdDebug()) logCustomTs("Reading %s as glass, due to its name.", node.displayName().buf());
        setValue(node, "base.metallic", 0.0);
        setValue(node, "specular.weight", 0.0);
        setValue(node, "transmission.weight", 1.0);
        setValue(node, "transmission.roughness", 0.0);
    }
    return node;
}

}  // namespace zr::kesto_sdk::impl
