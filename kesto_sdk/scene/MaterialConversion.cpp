#include "kesto_sdk/scene/MaterialConversion.h"

#include <algorithm>

#include "core/platform/Path.h"
#include "kesto_sdk/scene/HandleInputs.h"
#include "kesto_sdk/scene/TextureNodes.h"

namespace zr::kesto_sdk::impl {

namespace {

using FilePath = ::zr::Path;  // kesto_sdk::Path is a scene path

using namespace pbr;

// What the texture-set material says beyond its files.
struct Source {
    math::Rgba borderColor;
    Output borderColorOut;
    String interpolation;
    double opacity = 0.0;
    Output opacityOut;
    Output uvCoordOut;
    double specularity = 0.0;
    bool normalFlipGreen = false;
    double normalStrength = 0.0;
};

Source readSource(const Node& material) {
    Source s;
    Input border = inputNamed(material, "borderColor");
    s.borderColor = border.asRgba(true);
    s.borderColorOut = border.output();
    s.interpolation = inputNamed(material, "interpolation").asString(false);
    Input opacity = inputNamed(material, "opacity");
    s.opacity = opacity.asReal(true);
    s.opacityOut = opacity.output();
    s.uvCoordOut = inputNamed(material, "uvCoord").output();
    s.specularity = inputNamed(material, "specularity").asReal(true);
    s.normalFlipGreen = inputNamed(material, "normalFlipGreen").asBool(false);
    s.normalStrength = inputNamed(material, "normalStrength").asReal(true);
    return s;
}

// The texture nodes made for one conversion; a null handle for a channel the set lacks.
class TextureNodes {
public:
    Node& operator[](TextureNode c) { return m_nodes[c]; }

    // The output `output` of the node of `c`: null when that node was not made, so that the
    // input it is wired to is disconnected.
    Output out(TextureNode c, const char* output) const { return outputNamed(m_nodes[c], output); }

    // Sets input `name` of the node of `c`, when that node was made and has the input.
    template <class T>
    void set(TextureNode c, const char* name, const T& value) {
        if (Input input = inputNamed(m_nodes[c], name)) input = value;
    }

private:
    Node m_nodes[kTextureNodes];
};

// Member `name` of the object input `object` of `material` (or the input itself without a
// member name).
Input slot(const Node& material, const char* object, const char* name = nullptr) {
    Input input = inputNamed(material, object);
    return name ? inputNamed(input, name) : input;
}

// The node named `name` when it is of `type` (a texture node of an earlier conversion), else a
// new node of `type` asking for that name: a node of another type that happens to bear the name
// is left as it is.
Node textureNode(kesto_sdk::Scene scene, const String& name, const char* type) {
    Node named = scene.findNode(name);
    if (named.isTypeOf(type)) return named;
    return scene.createNode(type, name, String());
}

void setValue(const Node& material, const char* object, const char* name, double value) {
    if (Input input = slot(material, object, name)) input.setReal(value);
}

}  // namespace

void convertMaterial(const kesto_sdk::Node& oldNode, const kesto_sdk::Node& newNode, PbrTextureSet textures) {
    const bool isUber = newNode.isTypeOf("uber");
    if (!oldNode.isTypeOf("pbr") || !(isUber || newNode.isTypeOf("principled"))) return;
    const String path = oldNode.asPath();
    if (!FilePath::isFile(path, true)) return;
    if (!textures) textures = PbrTextureSet();
    if (textures.resolve(FilePath::canonical(path), Node()) == 0) return;

    const String name = newNode.name();
    const Source source = readSource(oldNode);
    const kesto_sdk::Scene scene = newNode.scene();

    TextureNodes made;
    for (int c = 0; c < kTextureNodes; ++c) {
        const TextureNodeKind& row = kTextureNodeKinds[c];
        const String file = (textures.impl()->*row.file)();
        if (file.isEmpty()) continue;
        Node node = textureNode(scene, name + row.suffix, row.type);
        if (!node) continue;
        node.setPath(file);
        connectOrDisconnect(inputNamed(node, "uvCoord"), source.uvCoordOut);
        if (Input interpolation = inputNamed(node, "interpolation")) interpolation.setString(source.interpolation);
        made[TextureNode(c)] = node;
    }

    // The first of the normal, bump and displacement maps gives the surface its normals.
    TextureNode normalSource = kTextureNodes;
    for (TextureNode c : {Normal, Bump, Displacement})
        if (made[c]) {
            normalSource = c;
            break;
        }
    if (normalSource == Normal) {
        made.set(Normal, "flipGreen", source.normalFlipGreen);
        made.set(Normal, "strength", source.normalStrength);
    } else if (normalSource != kTextureNodes) {
        made.set(normalSource, "strength", source.normalStrength * 0.5);
    }

    const math::Rgba grey{0.5, 0.5, 0.5, 1.0};
    for (TextureNode c : {Color, AO}) {
        made.set(c, "borderColor", source.borderColor);
        if (made[c]) connectOrDisconnect(inputNamed(made[c], "borderColor"), source.borderColorOut);
    }
    for (TextureNode c : {Opacity, Metallic, Roughness}) made.set(c, "borderColor", grey);
    made.set(MetallicInv, "invert", true);
    made.set(GlossinessInv, "invert", true);

    const auto wire = [&](const char* object, const char* member, const Output& output) {
        connectOrDisconnect(slot(newNode, object, member), output);
    };
    wire("normal", nullptr, normalSource != kTextureNodes ? made.out(normalSource, "outNormal") : Output());

    if (Input opacity = slot(newNode, "opacity")) {
        opacity.setReal(source.opacity);
        connectOrDisconnect(opacity, source.opacityOut ? source.opacityOut : made.out(Opacity, "outAlpha"));
    }

    setValue(newNode, "base", "weight", 1.0);
    setValue(newNode, "base", "metallic", 0.0);
    setValue(newNode, "base", "metallicRoughness", 75.0);
    wire("base", "color", made.out(Color, "outColor"));
    wire("base", "weight", made.out(AO, "outAverage"));
    wire("base", "metallic", made.out(Metallic, "outAverage"));
    wire("base", "metallicRoughness", made.out(Roughness, "outAverage"));

    const double s = source.specularity;
    setValue(newNode, "specular", "weight", 1.0);
    setValue(newNode, "specular", "roughness", 45.0 - 45.0 * s);
    setValue(newNode, "specular", "ior", std::clamp(s, 0.0, 1.0) + 1.0);
    wire("specular", "weight", made.out(MetallicInv, "outAverage"));
    wire("specular", "roughness", made.out(Roughness, "outAverage"));
    if (!made[MetallicInv]) {
        // Without a metallic map, a specular-glossiness set drives the specular layer.
        if (made[Specular]) wire("specular", "weight", made.out(Specular, "outAverage"));
        if (made[GlossinessInv]) wire("specular", "roughness", made.out(GlossinessInv, "outAverage"));
    }

    setValue(newNode, "subsurface", "weight", 0.0);
    wire("subsurface", "weight", made.out(Scattering, "outColor"));
    wire("subsurface", "color", made.out(Color, "outColor"));

    if (isUber) {
        for (const char* layer : {"base", "specular", "transmission"}) wire(layer, "anisotropy", made.out(Aniso, "outAverage"));
        for (const char* layer : {"base", "specular", "transmission"})
            wire(layer, "rotation", made.out(AnisoRotation, "outAverage"));
    }
}

}  // namespace zr::kesto_sdk::impl
