// Texture and 2D transform shaders of the USD import: texture nodes by the input they feed,
// and texform nodes for UV transforms and wrap modes.

#include <cmath>

#include "core/platform/Path.h"
#include "kesto_sdk/import/UsdImporter.h"
#include "kesto_sdk/import/UsdValues.h"
#include "kesto_sdk/scene/HandleInputs.h"
#include "kesto_sdk/utils/PbrTextureSet.h"

namespace zr::kesto_sdk::impl {

namespace {

/// The green channel of the normal map at `path` points down (DirectX style): the file names
/// that convention, or names neither convention.
bool normalMapConvention(const String& path) { return isDirectXNormal(path); }

/// The texture node type for a texture feeding the input `inputName` of its consumer.
const char* textureTypeFor(const String& inputName) {
    if (inputName == "displacement") return "bumpMap";
    if (inputName == "normal") return "normalMap";
    return "fileTexture";
}

math::Vec2 widen(const math::Vec2f& v) { return math::Vec2{double(v.x), double(v.y)}; }

}  // namespace

Node UsdImporter::readUvTexture(const usd::Prim& material, const usd::Prim& nodeGraph, const usd::Prim& shader,
                              const String& inputName, const String& nodeName, const String& label) {
    const bool strictAlpha = attrValueOr(shader.attr("kesto:strictAlpha"), timeCode, int32_t(1)) != 0;

    usd::AssetPath file;
    math::Vec2f st{0.0f, 0.0f};
    usd::Token wrapS{String("useMetadata")}, wrapT{String("useMetadata")};
    math::Vec4f fallback{0.0f, 0.0f, 0.0f, 0.0f};
    math::Vec4f scale{1.0f, 1.0f, 1.0f, 1.0f}, bias{0.0f, 0.0f, 0.0f, 0.0f};
    usd::Token sourceColorSpace{String("auto")};
    readShaderInput(*this, material, nodeGraph, shader, "file", file);
    const ShaderInputLink stLink = readShaderInput(*this, material, nodeGraph, shader, "st", st);
    readShaderInput(*this, material, nodeGraph, shader, "wrapS", wrapS);
    readShaderInput(*this, material, nodeGraph, shader, "wrapT", wrapT);
    const ShaderInputLink fallbackLink = readShaderInput(*this, material, nodeGraph, shader, "fallback", fallback);
    // Scale and bias are read like the other inputs (their networks translated) but the texture
    // nodes have nothing to apply them to.
    readShaderInput(*this, material, nodeGraph, shader, "scale", scale);
    readShaderInput(*this, material, nodeGraph, shader, "bias", bias);
    readShaderInput(*this, material, nodeGraph, shader, "sourceColorSpace", sourceColorSpace);

    const String path = texturePathOf(file);
    const String colorSpace = sourceColorSpace.text == "raw" ? String("linear") : sourceColorSpace.text;
    const String type = textureTypeFor(inputName);
    const bool isNormalMap = type == "normalMap";
    const bool isBumpMap = type == "bumpMap";
    const String textureLabel = label + " (" + ::zr::Path::file(path, false, true) + ")";
    Node texture = findOrCreateNode(nullptr, type, nodeName, textureLabel);
    if (!texture) return Node(nullptr);

    texture.setPath(path);
    if (isNormalMap) {
        inputNamed(texture, "flipGreen") = normalMapConvention(path);
        inputNamed(texture, "strength") = 1.0;
    }
    inputNamed(texture, "colorSpace") = colorSpace;
    if (isBumpMap) inputNamed(texture, "strength") = 0.5;
    if (Input input = inputNamed(texture, "strictAlpha")) input = strictAlpha;
    if (isNormalMap || isBumpMap) inputNamed(texture, "interpolation") = "bicubic";
    if (Input border = inputNamed(texture, "borderColor")) {
        border = math::Rgba{double(fallback.x), double(fallback.y), double(fallback.z), double(fallback.w)};
        border |= channelOutput(fallbackLink, "outColor");
    }

    // Clamped or black borders on both axes need a texform that turns the texture's own
    // repetition off; repeating or file-defined wrapping needs none.
    Node uvNode = stLink.node;
    const bool anyRepeat = wrapS.text == "repeat" || wrapT.text == "repeat";
    const bool anyMetadata = wrapS.text == "useMetadata" || wrapT.text == "useMetadata";
    if (!uvNode && !anyRepeat && !anyMetadata)
        uvNode = findOrCreateNode(nullptr, "texform", nodeName + "_xf", label + " (texform)");
    if (uvNode) {
        inputNamed(uvNode, "wrapU") = wrapS.text == "repeat";
        inputNamed(uvNode, "wrapV") = wrapT.text == "repeat";
        inputNamed(uvNode, "mirrorU") = wrapS.text == "mirror";
        inputNamed(uvNode, "mirrorV") = wrapT.text == "mirror";
        // The wrap texform has no USD source to name an output: the texture reads its UVs.
        const Output uv = stLink.node ? channelOutput(stLink, "outUV") : outputNamed(uvNode, "outUV");
        inputNamed(texture, "uvCoord") |= uv;
    }
    return texture;
}

Node UsdImporter::readTransform2d(const usd::Prim& material, const usd::Prim& nodeGraph, const usd::Prim& shader,
                                const String& nodeName, const String& label) {
    math::Vec2f in{0.0f, 0.0f};
    float rotation = 0.0f;
    math::Vec2f scale{1.0f, 1.0f}, translation{0.0f, 0.0f};
    readShaderInput(*this, material, nodeGraph, shader, "in", in);
    readShaderInput(*this, material, nodeGraph, shader, "rotation", rotation);
    readShaderInput(*this, material, nodeGraph, shader, "scale", scale);
    readShaderInput(*this, material, nodeGraph, shader, "translation", translation);

    // The identity leaves the consumer on its own coordinates.
    if (isNearZero(rotation) && isSameVec2(widen(scale), math::Vec2{1.0, 1.0}) &&
        isSameVec2(widen(translation), math::Vec2{0.0, 0.0}))
        return Node(nullptr);

    Node texform = findOrCreateNode(nullptr, "texform", nodeName, label + " (texform)");
    if (!texform) return Node(nullptr);
    inputNamed(texform, "mode") = "usd";
    inputNamed(texform, "rotate") = double(rotation);
    inputNamed(texform, "repeat") = widen(scale);
    inputNamed(texform, "offset") = widen(translation);
    inputNamed(texform, "center") = math::Vec2{0.0, 1.0};
    return texform;
}

}  // namespace zr::kesto_sdk::impl
