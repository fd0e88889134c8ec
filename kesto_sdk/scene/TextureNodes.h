#pragma once

// The texture nodes that a PBR texture set gives a layered material ("uber" or "principled"):
// one per channel the set resolves, the metallic map twice (as it is, and inverted), named
// after the material with a suffix. Converting a texture-set material and applying a set both
// build this network.

#include "kesto_sdk/api/PbrTextureSet.h"

namespace zr::kesto_sdk::impl::pbr {

/// The texture nodes, in the order they are made.
enum TextureNode { Opacity, Color, Roughness, Metallic, MetallicInv, Specular, GlossinessInv, Aniso,
                   AnisoRotation, Bump, Normal, Displacement, Scattering, AO, kTextureNodes };

/// Where a texture node's file comes from, the suffix of its name and its node type.
struct TextureNodeKind {
    String (interfaces::IPbrTextureSet::*file)() const;
    const char* suffix;
    const char* type;
};

inline const TextureNodeKind kTextureNodeKinds[kTextureNodes] = {
    {&interfaces::IPbrTextureSet::opacity, "_opacityTex", "fileTexture"},
    {&interfaces::IPbrTextureSet::color, "_colorTex", "fileTexture"},
    {&interfaces::IPbrTextureSet::roughness, "_roughnessTex", "fileTexture"},
    {&interfaces::IPbrTextureSet::metallic, "_metallicTex", "fileTexture"},
    {&interfaces::IPbrTextureSet::metallic, "_metallicInvTex", "fileTexture"},
    {&interfaces::IPbrTextureSet::specular, "_specularTex", "fileTexture"},
    {&interfaces::IPbrTextureSet::glossiness, "_glossinessInvTex", "fileTexture"},
    {&interfaces::IPbrTextureSet::aniso, "_anisoTex", "fileTexture"},
    {&interfaces::IPbrTextureSet::anisoRotation, "_anisoRotationTex", "fileTexture"},
    {&interfaces::IPbrTextureSet::bump, "_bumpTex", "bumpMap"},
    {&interfaces::IPbrTextureSet::normal, "_normalTex", "normalMap"},
    {&interfaces::IPbrTextureSet::displacement, "_displacementTex", "bumpMap"},
    {&interfaces::IPbrTextureSet::scattering, "_scatteringTex", "fileTexture"},
    {&interfaces::IPbrTextureSet::ao, "_aoTex", "fileTexture"},
};

}  // namespace zr::kesto_sdk::impl::pbr
