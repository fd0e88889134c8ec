#pragma once

#include "kesto_sdk/api/OpList.h"
#include "kesto_sdk/api/Types.h"

/// The texture channels of a physically based material in binding order: X(name, Name), where
/// `name` is the channel's operation and `has##Name` its presence test.
#define ZR_PBR_CHANNELS(X)            \
    X(opacity, Opacity)               \
    X(color, Color)                   \
    X(metallic, Metallic)             \
    X(roughness, Roughness)           \
    X(specular, Specular)             \
    X(glossiness, Glossiness)         \
    X(aniso, Aniso)                   \
    X(anisoRotation, AnisoRotation)   \
    X(bump, Bump)                     \
    X(normal, Normal)                 \
    X(displacement, Displacement)     \
    X(emission, Emission)             \
    X(scattering, Scattering)         \
    X(ao, AO)

namespace zr::kesto_sdk {

namespace interfaces {

/// Texture files found for the channels of a physically based material, by keywords per
/// channel, and their wiring into a material node.
class ZR_API IPbrTextureSet : public IRefCounted {
public:
#define ZR_OP ZR_DECLARE_INTERFACE_OP
#include "kesto_sdk/api/ops/IPbrTextureSet.def"
#undef ZR_OP
};

}  // namespace interfaces

}  // namespace zr::kesto_sdk

/// A new texture set with the default keywords of every channel and nothing resolved, without a
/// reference: the first handle that wraps it owns it. Null when it cannot be made.
extern "C" ZR_API zr::kesto_sdk::interfaces::IPbrTextureSet* impl_createTextureSet();

namespace zr::kesto_sdk {

/// Handle of a PBR texture set. The default constructor makes a new set; a null handle answers
/// 0, false and empty results.
class ZR_API PbrTextureSet : public RefersTo<interfaces::IPbrTextureSet> {
public:
    using RefersTo::RefersTo;
    /// A new texture set with the default keywords and nothing resolved.
    PbrTextureSet();
    PbrTextureSet(const PbrTextureSet&) = default;
    PbrTextureSet(PbrTextureSet&&) = default;
    PbrTextureSet& operator=(const PbrTextureSet&) = default;
    PbrTextureSet& operator=(PbrTextureSet&&) = default;
    ~PbrTextureSet() override = default;

#define ZR_OP ZR_DECLARE_HANDLE_OP
#include "kesto_sdk/api/ops/IPbrTextureSet.def"
#undef ZR_OP

    /// Whether a file was resolved for the channel: its text is not empty.
#define ZR_PBR_CHANNEL_TEST(name, Name) bool has##Name() const;
    ZR_PBR_CHANNELS(ZR_PBR_CHANNEL_TEST)
#undef ZR_PBR_CHANNEL_TEST
};

}  // namespace zr::kesto_sdk
