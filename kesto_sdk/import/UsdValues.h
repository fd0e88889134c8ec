#pragma once

// How the USD importer reads values: typed attribute reads with a fallback, shader inputs by
// name and the node their connections became, the preview surfaces of a material, the wiring of
// opacity, spectral sample lists, and a few value tests. Reads never log: what cannot be read
// is the caller's fallback.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Api.h"
#include "core/values/BufRef.h"
#include "core/values/MathColor.h"
#include "core/values/MathVec.h"
#include "core/values/String.h"
#include "core/values/StringIO.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Output.h"
#include "usd/stage/Stage.h"

namespace zr::kesto_sdk::impl {

class UsdImporter;

// ---- Typed attribute reads ----

/// The attribute's value of exactly type T at `time`, or `fallback` when the attribute is
/// invalid or holds no such value.
template <class T>
T attrValueOr(const usd::Attr& attr, usd::Time time, T fallback) {
    T value;
    if (attr.valid() && attr.get(value, time)) return value;
    return fallback;
}
/// The asset path the attribute holds, or the empty asset path.
ZR_API usd::AssetPath attrValueOr(const usd::Attr& attr, usd::Time time);
/// True, filling `out`, when the attribute holds a value of exactly type T at `time`; `out`
/// untouched otherwise.
template <class T>
bool attrValue(const usd::Attr& attr, T& out, usd::Time time) {
    return attr.valid() && attr.get(out, time);
}
/// The attribute as a colour: four float components, else three with alpha 1, else `fallback`.
ZR_API math::Rgba colorAttrOr(const usd::Attr& attr, usd::Time time, const math::Rgba& fallback);

/// Token attributes that a reader asks of every prim of a kind, read as
/// attrValue(prim.attr(name), out, time) reads them. Most prims author none of them and hold
/// their type's fallback, which is kept per type name and attribute after its first read.
class ZR_API TokenAttrReader {
public:
    /// True, filling `out`, when the prim's attribute `name` holds a token at `time`; `out`
    /// untouched otherwise.
    bool read(const usd::Prim& prim, std::string_view name, usd::Token& out, usd::Time time);

private:
    struct Fallback {
        String typeName;
        std::string name;
        bool has = false;
        usd::Token token;
    };
    std::vector<Fallback> fallbacks_;
};

// ---- Shader inputs ----

/// The shader's custom attribute `name` ("kesto:abbe"), or "inputs:" + name when the shader has
/// no attribute of that name.
ZR_API usd::Attr customShaderAttr(const usd::Prim& shader, std::string_view name);
/// The value of exactly type T of customShaderAttr at `time`, or `fallback`.
template <class T>
T customShaderValue(const usd::Prim& shader, std::string_view name, usd::Time time, T fallback) {
    return attrValueOr(customShaderAttr(shader, name), time, fallback);
}

/// The value of the shader's input `name` ("inputs:" + name) when it is an input holding the
/// type; else `fallback`. Colours and three-component vectors are read as three floats (a
/// colour's alpha is then 1); connections are not followed.
ZR_API int inputValueOr(const usd::Prim& shader, const String& name, usd::Time time, int fallback);
ZR_API float inputValueOr(const usd::Prim& shader, const String& name, usd::Time time, float fallback);
ZR_API math::Rgba inputValueOr(const usd::Prim& shader, const String& name, usd::Time time, const math::Rgba& fallback);
ZR_API math::Vec2f inputValueOr(const usd::Prim& shader, const String& name, usd::Time time, const math::Vec2f& fallback);
ZR_API math::Vec3 inputValueOr(const usd::Prim& shader, const String& name, usd::Time time, const math::Vec3& fallback);
ZR_API math::Vec4f inputValueOr(const usd::Prim& shader, const String& name, usd::Time time, const math::Vec4f& fallback);
ZR_API usd::AssetPath inputValueOr(const usd::Prim& shader, const String& name, usd::Time time,
                                   const usd::AssetPath& fallback);
ZR_API usd::Token inputValueOr(const usd::Prim& shader, const String& name, usd::Time time, const usd::Token& fallback);

/// What translating one shader input gave: the node its connected network became (null when
/// not connected or nothing was made), the connected source's name and kind (1 input, 2 output,
/// 0 none), and whether the shader authors the input.
struct ZR_API ShaderInputLink {
    Node node{nullptr};
    String sourceName;
    int32_t sourceType = 0;
    bool authored = false;
};

/// Reads the shader input `name` into `value` (which holds the caller's default on entry) and
/// translates its connected network, if any, through the reader. `material` and `nodeGraph`
/// are handed to the network translation unchanged.
ZR_API ShaderInputLink readShaderInput(UsdImporter& reader, const usd::Prim& material, const usd::Prim& nodeGraph,
                                       const usd::Prim& shader, const String& name, int& value);
ZR_API ShaderInputLink readShaderInput(UsdImporter& reader, const usd::Prim& material, const usd::Prim& nodeGraph,
                                       const usd::Prim& shader, const String& name, float& value);
ZR_API ShaderInputLink readShaderInput(UsdImporter& reader, const usd::Prim& material, const usd::Prim& nodeGraph,
                                       const usd::Prim& shader, const String& name, math::Rgba& value);
ZR_API ShaderInputLink readShaderInput(UsdImporter& reader, const usd::Prim& material, const usd::Prim& nodeGraph,
                                       const usd::Prim& shader, const String& name, math::Vec2f& value);
ZR_API ShaderInputLink readShaderInput(UsdImporter& reader, const usd::Prim& material, const usd::Prim& nodeGraph,
                                       const usd::Prim& shader, const String& name, math::Vec3& value);
ZR_API ShaderInputLink readShaderInput(UsdImporter& reader, const usd::Prim& material, const usd::Prim& nodeGraph,
                                       const usd::Prim& shader, const String& name, math::Vec4f& value);
ZR_API ShaderInputLink readShaderInput(UsdImporter& reader, const usd::Prim& material, const usd::Prim& nodeGraph,
                                       const usd::Prim& shader, const String& name, usd::AssetPath& value);
ZR_API ShaderInputLink readShaderInput(UsdImporter& reader, const usd::Prim& material, const usd::Prim& nodeGraph,
                                       const usd::Prim& shader, const String& name, usd::Token& value);
/// The output of the link's node that a connection to it uses: "outR", "outG" or "outB" for a
/// source named after a channel (ignoring case), else `defaultName`; "Inv" appended when
/// `inverted`. Null when the link has no node or the node no such output.
ZR_API Output channelOutput(const ShaderInputLink& link, const String& defaultName, bool inverted = false);
/// `first` when it is authored, else `second`.
ZR_API ShaderInputLink pickAuthoredLink(const ShaderInputLink& first, const ShaderInputLink& second);

// ---- Preview surfaces and opacity ----

/// The prim when its "info:id" token is "UsdPreviewSurface"; an invalid prim otherwise.
ZR_API usd::Prim isPreviewSurface(const usd::Prim& prim, usd::Time time);
/// The preview surfaces at and below `prim`, depth first, parents before children.
ZR_API std::vector<usd::Prim> collectPreviewSurfaces(const usd::Prim& prim, usd::Time time);
/// Sets the material's "opacity" to 100 times the chosen value (the first candidate when its
/// link is authored, else the second) and connects it to the chosen link's node ("outAlpha"
/// by default), or leaves it disconnected when that link has no node.
ZR_API void wireOpacity(Node material, float first, float second, const ShaderInputLink& firstLink,
                        const ShaderInputLink& secondLink);

// ---- Spectral samples ----

/// (wavelength in nanometres, value) pairs.
using SpectralSamples = std::vector<std::pair<double, double>>;

/// `values` spread evenly from `start` to `end` (metres); false, with an error, for fewer
/// than 5 values.
ZR_API bool readSpectralValues(float start, float end, const usd::Array<float>& values, SpectralSamples& list);
/// The refractive index N (or `constantN` for every sample of K when N is empty) and the
/// extinction K, each scaled as the conductor nodes expect; false, with an error, when either
/// has fewer than 5 values.
ZR_API bool readSpectralNk(float start, float end, float constantN, usd::Array<float> n, const usd::Array<float>& k,
                           SpectralSamples& listN, SpectralSamples& listK);
/// A table of `rows` wavelengths from `first` to `last` (metres) by `columns` values; false,
/// with an error, for fewer than 5 values, a size other than rows x columns, or fewer than 2
/// rows.
ZR_API bool readSpectralTable(uint64_t rows, uint64_t columns, float first, float last, const usd::Array<float>& values,
                              SpectralSamples& list);
/// A view of the list as Vec2d elements (null and count 0 for an empty list); valid while the
/// list lives and is not changed.
ZR_API BufRef spectralBuffer(const SpectralSamples& list);

// ---- Value tests ----

/// The input's default text from its metadata; `fallback` for a null input or none.
ZR_API String inputDefaultString(const Input& input, const String& fallback);
/// Both components differ by less than 1e-12.
ZR_API bool isSameVec2(const math::Vec2& a, const math::Vec2& b);
/// |x| < 1e-5.
ZR_API bool isNearZero(float x);
/// Writes `text` and a line break to `io`.
ZR_API StringIO& appendLine(StringIO& io, const String& text);

}  // namespace zr::kesto_sdk::impl
