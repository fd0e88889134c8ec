// Putting a resolved texture set to work: a "pbr" material takes the file names itself; an
// "uber" or "principled" material gets a network of texture nodes wired into its layers.

#include "core/platform/Log.h"
#include "core/platform/Path.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Output.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/scene/HandleInputs.h"
#include "kesto_sdk/scene/Scene.h"
#include "kesto_sdk/scene/TextureNodes.h"
#include "kesto_sdk/utils/PbrTextureSet.h"

namespace zr::kesto_sdk::impl {

namespace {

using FilePath = ::zr::Path;  // kesto_sdk::Path is a scene path

using namespace pbr;

// Member `name` of the object input `object` of `node`; null when either is missing.
Input member(const Node& node, const char* object, const char* name) {
    return inputNamed(inputNamed(node, object), name);
}

// Materials without the input are left as they are, not treated as errors.
template <class T>
void setIfPresent(Input input, const T& value) {
    if (input) input = value;
}

}  // namespace

// A "pbr" material takes only file names and its normal flip. An "uber" or "principled" material
// gets texture nodes sharing one texform, wired into its base, specular and subsurface layers, and
// on "uber" its anisotropy too. This returns false for a null or unsupported material, a missing
// scene, or an empty set on the node route.
bool PbrTextureSet::applyTo(interfaces::INode* materialPtr, bool updatePath) const {
    const Node material(materialPtr);
    if (!material) return false;
    if (!material.isTypeOf(StringVector{String("pbr"), String("uber"), String("principled")})) {
        logError("Cannot apply PBR texture set to other than PBR, Uber, or Principled materials.");
        return false;
    }
    kesto_sdk::Scene scene = material.scene(false);
    if (!scene) return false;

    // One undo step and one event group for everything below.
    const kesto_sdk::Scene::UndoScope undo(scene, String("Redo PBR assignment"), String("Undo PBR assignment"));
    const kesto_sdk::Scene::EventScope events(scene);

    if (material.isTypeOf(String("pbr"))) {
        Node pbr = material;
        // The path is written only when it differs, so an unchanged material sees no change.
        if (updatePath && pbr.asPath() != m_inputPath) pbr.setPath(m_inputPath);
        const Input overrides = inputNamed(material, "overrides");
        // Every channel is written, empty ones included, so no override from an earlier set
        // survives. Only the file name is stored; resolve() joins a name that is not a file with
        // the set's directory.
        for (int c = 0; c < kPbrChannels; ++c)
            setIfPresent(inputNamed(overrides, pbrChannelName(PbrChannel(c))),
                         FilePath::file(m_paths[c], false, true));
        // With no normal map, the empty path counts as DirectX, so the flag is set to true.
        setIfPresent(inputNamed(material, "normalFlipGreen"), isDirectXNormal(path(PbrChannel::Normal)));
        return true;
    }

    // A "pbr" material passes with nothing resolved, but the node network needs at least one file.
    if (m_resolvedCount == 0) {
        logError("Cannot apply PBR texture set with zero resolved paths.");
        return false;
    }
    const String id = material.id();
    const bool isUber = material.isTypeOf(String("uber"));

    // Node ids come from the material id plus a suffix, so applying again reuses the same texform
    // and texture nodes.
    const Node texform = findOrCreateNode(scene.impl(), id + "Texform", String("texform"));
    const Output uv = outputNamed(texform, String("outUV"));
    Node nodes[kTextureNodes];
    for (int t = 0; t < kTextureNodes; ++t) {
        const TextureNodeKind& kind = kTextureNodeKinds[t];
        // kind.file is a member-function pointer to one of the channel getters. Channels without a
        // file leave their node null, and that node's outputs are still handed to
        // connectOrDisconnect below.
        const String file = (this->*kind.file)();
        if (file.isEmpty()) continue;
        nodes[t] = findOrCreateNode(scene.impl(), id + kind.suffix, String(kind.type));
        if (!nodes[t]) continue;
        nodes[t].setPath(file);
        connectOrDisconnect(inputNamed(nodes[t], "uvCoord"), uv);
    }
    const auto out = [&](TextureNode t, const char* name) { return outputNamed(nodes[t], String(name)); };

    Node normalSource;
    // The source is chosen in this order: normal map, then bump, then displacement. Only a bump or
    // displacement source gets its strength lowered to 0.5.
    if (nodes[Normal]) {
        normalSource = nodes[Normal];
        setIfPresent(inputNamed(normalSource, "flipGreen"), isDirectXNormal(normalSource.asPath()));
    } else if (nodes[Bump] || nodes[Displacement]) {
        normalSource = nodes[Bump] ? nodes[Bump] : nodes[Displacement];
        setIfPresent(inputNamed(normalSource, "strength"), 0.5);
    }

    const math::Rgba grey{0.5, 0.5, 0.5, 1.0};
    for (TextureNode t : {Opacity, Metallic, Roughness}) setIfPresent(inputNamed(nodes[t], "borderColor"), grey);
    // The inverted metallic map drives specular weight, and the inverted glossiness map drives
    // specular roughness.
    for (TextureNode t : {MetallicInv, GlossinessInv}) setIfPresent(inputNamed(nodes[t], "invert"), true);

    connectOrDisconnect(inputNamed(material, "normal"), outputNamed(normalSource, String("outNormal")));
    connectOrDisconnect(inputNamed(material, "opacity"), out(Opacity, "outAlpha"));

    // Constants are set before the connections, so each stays as the value when its map is absent.
    setIfPresent(member(material, "base", "weight"), 1.0);
    setIfPresent(member(material, "base", "metallic"), 0.0);
    setIfPresent(member(material, "base", "metallicRoughness"), 75.0);
    connectOrDisconnect(member(material, "base", "color"), out(Color, "outColor"));
    connectOrDisconnect(member(material, "base", "weight"), out(AO, "outAverage"));
    connectOrDisconnect(member(material, "base", "metallic"), out(Metallic, "outAverage"));
    connectOrDisconnect(member(material, "base", "metallicRoughness"), out(Roughness, "outAverage"));

    setIfPresent(member(material, "specular", "weight"), 1.0);
    setIfPresent(member(material, "specular", "roughness"), 50.0);
    setIfPresent(member(material, "specular", "ior"), 1.5);
    // This is connected first so the block below can take the same input over when there is no
    // metallic map.
    connectOrDisconnect(member(material, "specular", "weight"), out(MetallicInv, "outAverage"));
    connectOrDisconnect(member(material, "specular", "roughness"), out(Roughness, "outAverage"));
    // Without a metallic map the specular and glossiness maps drive the specular layer.
    if (!nodes[MetallicInv]) {
        if (nodes[Specular]) connectOrDisconnect(member(material, "specular", "weight"), out(Specular, "outAverage"));
        if (nodes[GlossinessInv])
            connectOrDisconnect(member(material, "specular", "roughness"), out(GlossinessInv, "outAverage"));
    }

    // Subsurface is off unless a scattering map drives it, and its colour follows the base colour
    // map.
    setIfPresent(member(material, "subsurface", "weight"), 0.0);
    connectOrDisconnect(member(material, "subsurface", "weight"), out(Scattering, "outAverage"));
    connectOrDisconnect(member(material, "subsurface", "color"), out(Color, "outColor"));

    // Only "uber" gets the anisotropy links, on the base, specular and transmission layers.
    if (isUber) {
        for (const char* layer : {"base", "specular", "transmission"})
            connectOrDisconnect(member(material, layer, "anisotropy"), out(Aniso, "outAverage"));
        for (const char* layer : {"base", "specular", "transmission"})
            connectOrDisconnect(member(material, layer, "rotation"), out(AnisoRotation, "outAverage"));
    }
    return true;
}

}  // namespace zr::kesto_sdk::impl
