#pragma once

// The texture files of one physically based material, found beside a given file (or inside a
// ".zip" archive) by keywords in their names, and their wiring into a material node.

#include <cstdint>
#include <mutex>

#include "core/Api.h"
#include "core/values/RefCounted.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "kesto_sdk/api/PbrTextureSet.h"

namespace zr::kesto_sdk::impl {

/// The channels in the order every walk over them uses (roughness before metallic).
enum class PbrChannel : int {
    Opacity, Color, Roughness, Metallic, Specular, Glossiness, Aniso, AnisoRotation, Bump, Normal,
    Displacement, Emission, Scattering, AO
};
constexpr int kPbrChannels = 14;

/// The channel's name as operations take it ("color", "aniso", "ao", ...).
ZR_API const char* pbrChannelName(PbrChannel channel);

/// The text names a DirectX normal map: it contains "dx" or "directx" and none of "opengl",
/// "normalgl", "_gl_" (ASCII case ignored).
ZR_API bool isDirectXNormalName(const String& text);
/// The text names an OpenGL normal map: it contains "gl" and none of "directx", "normaldx",
/// "_dx_" (ASCII case ignored).
ZR_API bool isOpenGLNormalName(const String& text);
/// The normal map should be read as DirectX: a DirectX name, or any name that is not an OpenGL
/// one.
ZR_API bool isDirectXNormal(const String& text);

/// The texture extensions a set considers, with their dot: the "ext" choices of the "pbr" node
/// type without ".zip" and "*". Found once per process; each call answers an independent copy.
ZR_API StringVector pbrTextureExtensions();

/// A texture set: keyword lists per channel and the files the last resolve() chose. Not locked:
/// one set must not be changed from two threads at once.
class ZR_API PbrTextureSet final : public Counted<interfaces::IPbrTextureSet> {
public:
    /// A set with the default keywords, nothing resolved.
    PbrTextureSet();

#define ZR_OP(Kind, HandleResult, InterfaceResult, name, HandleParams, InterfaceParams, CallArgs, Neutral) \
    InterfaceResult name InterfaceParams override;
#include "kesto_sdk/api/ops/IPbrTextureSet.def"
#undef ZR_OP

    /// Live texture sets in the process; for leak checks.
    static int64_t liveCount();

private:
    ~PbrTextureSet() override;

    /// The index of the channel named `channel` (ASCII case ignored), -1 for any other name.
    static int channelIndex(const String& channel);
    /// The channel's resolved file.
    const String& path(PbrChannel channel) const { return m_paths[int(channel)]; }

    /// Clears every result but the input path.
    void clearPaths();
    /// The path to search beside: `path` itself, or for a ".zip" the file of the set it holds,
    /// extracted. Sets the input path when `path` names a file.
    String prepareInput(const String& path);
    /// The first extracted file of `extracted` that looks like a texture of a set; empty when none.
    String representative(const StringVector& extracted) const;

    String m_inputPath;
    uint64_t m_resolvedCount = 0;
    StringVector m_extensions;
    String m_paths[kPbrChannels];
    StringVector m_keywords[kPbrChannels];
};

/// The texture-set discovery's extension list (empty until discovery fills it, under
/// `extensionsMutex`) and the mutex that serialises texture-set resolution and zip extraction.
struct TextureSetCaches {
    std::mutex extensionsMutex;
    StringVector extensions;
    bool extensionsLooked = false;  // set once the definitions were asked, found or not
    std::mutex extractionMutex;
};
ZR_API TextureSetCaches& textureSetCaches();

}  // namespace zr::kesto_sdk::impl
