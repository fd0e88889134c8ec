/*
 * Reads typed values from USD attributes and shader inputs, each with a caller fallback, and
 * builds spectral sample lists for the importer. Shader input reads share one template. It takes
 * the stored value first, then follows any connection through node graph interface ports to the
 * producing shader, whose network the importer turns into a node. When no node is made, a reached
 * interface port's value replaces the default. TokenAttrReader keeps per-type schema fallbacks in
 * its own vector, so later reads of unauthored attributes skip the lookup. The spectral readers
 * clear their lists first and return false, with a logged error, on short or mismatched arrays.
 */
#include "kesto_sdk/import/UsdValues.h"

#include <cmath>

#include "core/platform/Log.h"
#include "kesto_sdk/import/UsdNaming.h"
#include "kesto_sdk/import/UsdImporter.h"
#include "kesto_sdk/scene/HandleInputs.h"
#include "usd/Text.h"
#include "usd/schema/SchemaRegistry.h"
#include "usd/schema/Shading.h"

namespace zr::kesto_sdk::impl {

namespace {

// An empty name gives an invalid attribute, so storedInputOr falls back without querying the
// shader.
usd::Attr shaderInput(const usd::Prim& shader, const String& name) {
    return name.isEmpty() ? usd::Attr() : usd::shadeInput(shader, usd::view(name));
}

// The input's value of exactly type T, or `fallback`.
template <class T>
T storedInputOr(const usd::Prim& shader, const String& name, usd::Time time, const T& fallback) {
    // The default-constructed value is returned only when get succeeds with exactly type T.
    T value;
    const usd::Attr input = shaderInput(shader, name);
    if (input.valid() && input.get(value, time)) return value;
    return fallback;
}

// The importer works in doubles while stored inputs are float triples; the narrow direction rounds
// each component to the nearest float.
math::Vec3 widen(const usd::Float3& v) { return math::Vec3{double(v.x), double(v.y), double(v.z)}; }

usd::Float3 narrow(const math::Vec3& v) { return usd::Float3{float(v.x), float(v.y), float(v.z)}; }

// Connections are outside input: a chain of node graph inputs and outputs may loop.
constexpr int kMaxInterfaceHops = 64;

// A connection to an input or output of a node graph (or material) stands for whatever that
// input or output is connected to in turn. Follows the chain to the shader output that
// produces the value, or to the node graph input or output where it ends; `link` names it.
usd::Prim producingSource(usd::Prim source, ShaderInputLink& link) {
    // The loop stops at the first prim that is not a node graph, at an unconnected port, or after
    // kMaxInterfaceHops hops; the prim reached so far is returned with `link` naming its port.
    for (int hop = 0; hop < kMaxInterfaceHops && source.isA(usd::SchemaType::NodeGraph); ++hop) {
        const std::string_view name = usd::view(link.sourceName);
        // sourceType 1 means an input port; any other kind is looked up as an output.
        const usd::Attr port = link.sourceType == 1 ? usd::shadeInput(source, name) : usd::shadeOutput(source, name);
        const usd::ShadeSource next = usd::connectedSource(port);
        if (!next.valid()) break;
        source = next.prim;
        // `link` is rewritten in place, so the caller sees the last port reached, not the first.
        link.sourceName = next.name;
        link.sourceType = next.kind;
    }
    return source;
}

// The steps every typed member of readShaderInput shares.
template <class T>
ShaderInputLink readInput(UsdImporter& reader, const usd::Prim& material, const usd::Prim& nodeGraph,
                          const usd::Prim& shader, const String& name, T& value) {
    // The stored value is read first, so it stands (else the caller's default) when the input is
    // unconnected or its network yields no node.
    value = inputValueOr(shader, name, reader.timeCode, value);
    ShaderInputLink link;
    if (shader.valid()) {
        // Authorship is checked on the bare attribute name first, then on "inputs:" + name.
        usd::Attr attr = shader.attr(std::string_view(name.buf()));
        if (!attr.valid()) attr = shaderInput(shader, name);
        link.authored = attr.valid() && attr.authored();
    }
    // connectedShaderSource fills the link's first source name and kind, which producingSource
    // then advances.
    usd::Prim source = connectedShaderSource(shader, name, link.sourceName, link.sourceType);
    if (source.valid()) source = producingSource(source, link);
    if (source.valid()) {
        // An interface input that leads no further gives its value: the shaders inside its node
        // graph are not what it means (and may include the shader being read).
        const bool interfaceValue = link.sourceType == 1 && source.isA(usd::SchemaType::NodeGraph);
        // The network is translated under the shader's own input name, with material and node
        // graph passed through unchanged.
        const Node node = interfaceValue ? Node(nullptr) : reader.translateShaderNetwork(material, nodeGraph, source, name);
        // With a node, `value` keeps the shader's stored value and the connection carries the
        // data.
        if (node) {
            link.node = node;
            return link;
        }
        // A connection to an interface input of a material or node graph yields its value.
        value = inputValueOr(source, link.sourceName, reader.timeCode, value);
    }
    return link;
}

void collectPreviewSurfacesInto(const usd::Prim& prim, usd::Time time, std::vector<usd::Prim>& out, int depth) {
    // Nesting is bounded: a stage is outside input.
    if (!prim.valid() || depth > 256) return;
    // Parents are pushed before their children, giving the depth-first order that
    // collectPreviewSurfaces returns.
    if (isPreviewSurface(prim, time).valid()) out.push_back(prim);
    for (const usd::Prim& child : prim.children()) collectPreviewSurfacesInto(child, time, out, depth + 1);
}

}  // namespace

// The asset-path overload defaults to the empty AssetPath.
usd::AssetPath attrValueOr(const usd::Attr& attr, usd::Time time) {
    return attrValueOr(attr, time, usd::AssetPath{});
}

bool TokenAttrReader::read(const usd::Prim& prim, std::string_view name, usd::Token& out, usd::Time time) {
    const auto named = [name](std::string_view candidate) { return candidate == name; };
    // An invalid prim, or one that authors the property, is read directly; only unauthored
    // attributes use the per-type cache.
    if (!prim.valid() || usd::authorsPropertyNamed(prim, named)) return attrValue(prim.attr(name), out, time);
    // Without an opinion the attribute holds its schema's fallback, whatever the time.
    const String typeName = prim.typeName();
    // Linear search: a hit needs both the attribute name and the prim's type name to match.
    for (const Fallback& kept : fallbacks_)
        if (kept.name == name && kept.typeName == typeName) {
            // A cached miss leaves `out` untouched and returns false, as a direct read would.
            if (kept.has) out = kept.token;
            return kept.has;
        }
    usd::Token token;
    // The first read of this type and name pair goes to the attribute itself.
    const bool has = attrValue(prim.attr(name), token, time);
    // Only the type's own schema gives every prim of the type the same fallback: one that an
    // applied schema gives depends on the prim.
    if (usd::schemaAttribute(usd::view(typeName), {}, name))
        fallbacks_.push_back({typeName, std::string(name), has, token});
    if (has) out = token;
    return has;
}

usd::Attr customShaderAttr(const usd::Prim& shader, std::string_view name) {
    usd::Attr attr = shader.attr(name);
    // The bare name wins when both exist.
    if (!attr.valid()) attr = shader.attr(std::string("inputs:").append(name));
    return attr;
}

math::Rgba colorAttrOr(const usd::Attr& attr, usd::Time time, const math::Rgba& fallback) {
    if (!attr.valid()) return fallback;
    usd::Float4 c4;
    // Four components are tried first so a colour4 keeps its alpha; a colour3 gets alpha 1.
    if (attr.get(c4, time)) return math::Rgba{double(c4.x), double(c4.y), double(c4.z), double(c4.w)};
    usd::Float3 c3;
    if (attr.get(c3, time)) return math::Rgba{double(c3.x), double(c3.y), double(c3.z), 1.0};
    return fallback;
}

int inputValueOr(const usd::Prim& shader, const String& name, usd::Time time, int fallback) {
    // Read as a 32-bit integer, the width stored for int inputs.
    return storedInputOr<int32_t>(shader, name, time, fallback);
}

float inputValueOr(const usd::Prim& shader, const String& name, usd::Time time, float fallback) {
    return storedInputOr(shader, name, time, fallback);
}

math::Rgba inputValueOr(const usd::Prim& shader, const String& name, usd::Time time, const math::Rgba& fallback) {
    // The fallback's alpha is dropped. For example, an unauthored input with fallback (1, 0, 0,
    // 0.5) returns (1, 0, 0, 1).
    const usd::Float3 c = storedInputOr(shader, name, time, narrow(math::Vec3{fallback.r, fallback.g, fallback.b}));
    return math::Rgba{double(c.x), double(c.y), double(c.z), 1.0};
}

math::Vec2f inputValueOr(const usd::Prim& shader, const String& name, usd::Time time, const math::Vec2f& fallback) {
    return storedInputOr(shader, name, time, fallback);
}

math::Vec3 inputValueOr(const usd::Prim& shader, const String& name, usd::Time time, const math::Vec3& fallback) {
    return widen(storedInputOr(shader, name, time, narrow(fallback)));
}

math::Vec4f inputValueOr(const usd::Prim& shader, const String& name, usd::Time time, const math::Vec4f& fallback) {
    return storedInputOr(shader, name, time, fallback);
}

usd::AssetPath inputValueOr(const usd::Prim& shader, const String& name, usd::Time time,
                            const usd::AssetPath& fallback) {
    return storedInputOr(shader, name, time, fallback);
}

usd::Token inputValueOr(const usd::Prim& shader, const String& name, usd::Time time, const usd::Token& fallback) {
    return storedInputOr(shader, name, time, fallback);
}

// Expands to one exported non-template overload per value type, each forwarding to readInput.
#define ZR_USD_READ_SHADER_INPUT(T)                                                                              \
    ShaderInputLink readShaderInput(UsdImporter& reader, const usd::Prim& material, const usd::Prim& nodeGraph,   \
                                    const usd::Prim& shader, const String& name, T& value) {                    \
        return readInput(reader, material, nodeGraph, shader, name, value);                                      \
    }
ZR_USD_READ_SHADER_INPUT(int)
ZR_USD_READ_SHADER_INPUT(float)
ZR_USD_READ_SHADER_INPUT(math::Rgba)
ZR_USD_READ_SHADER_INPUT(math::Vec2f)
ZR_USD_READ_SHADER_INPUT(math::Vec3)
ZR_USD_READ_SHADER_INPUT(math::Vec4f)
ZR_USD_READ_SHADER_INPUT(usd::AssetPath)
ZR_USD_READ_SHADER_INPUT(usd::Token)
#undef ZR_USD_READ_SHADER_INPUT

ShaderInputLink pickAuthoredLink(const ShaderInputLink& first, const ShaderInputLink& second) {
    // When neither is authored, `second` is returned.
    return first.authored ? first : second;
}

usd::Prim isPreviewSurface(const usd::Prim& prim, usd::Time time) {
    // A missing or non-token "info:id" reads as an empty token, which never matches.
    const usd::Token id = attrValueOr(prim.attr("info:id"), time, usd::Token{});
    return id.text == "UsdPreviewSurface" ? prim : usd::Prim();
}

std::vector<usd::Prim> collectPreviewSurfaces(const usd::Prim& prim, usd::Time time) {
    std::vector<usd::Prim> found;
    collectPreviewSurfacesInto(prim, time, found, 0);
    return found;
}

Output channelOutput(const ShaderInputLink& link, const String& defaultName, bool inverted) {
    if (!link.node) return Output();
    String name = defaultName;
    // The channel match ignores case. For example, a source named "G" with `inverted` set gives
    // "outGInv".
    if (link.sourceName.compareNoCase("r") == 0) name = "outR";
    else if (link.sourceName.compareNoCase("g") == 0) name = "outG";
    else if (link.sourceName.compareNoCase("b") == 0) name = "outB";
    if (inverted) name += "Inv";
    return outputNamed(link.node, name);
}

void wireOpacity(Node material, float first, float second, const ShaderInputLink& firstLink,
                 const ShaderInputLink& secondLink) {
    // The first candidate wins only when authored; otherwise the second is used, whether authored
    // or not.
    const bool useFirst = firstLink.authored;
    const float value = useFirst ? first : second;
    const ShaderInputLink& link = useFirst ? firstLink : secondLink;
    Input opacity = inputNamed(material, "opacity");
    if (!opacity) return;
    // Opacity is scaled to a percentage, so 0.25 becomes 25.
    opacity = 100.0 * double(value);
    // A link without a node gives a null Output from channelOutput.
    opacity |= channelOutput(link, "outAlpha");
}

// ---- Spectral samples ----

bool readSpectralValues(float start, float end, const usd::Array<float>& values, SpectralSamples& list) {
    list.clear();
    const size_t n = values.size();
    if (n < 5) {
        logError("USD: %s", "us spectral values array must have at least 5 elements.");
        return false;
    }
    // There are n − 1 intervals, so the last sample lands on `end`. For example, start 4e-7, end
    // 8e-7 and n = 5 give step 1e-7 and samples at 400, 500, 600, 700 and 800 nm.
    const double step = double(end - start) / double(n - 1);
    list.reserve(n);
    // Metres times 1e9 gives nanometres.
    for (size_t i = 0; i < n; ++i) list.emplace_back((double(start) + double(i) * step) * 1e9, double(values[i]));
    return list.size() >= 5;
}

bool readSpectralNk(float start, float end, float constantN, usd::Array<float> n, const usd::Array<float>& k,
                    SpectralSamples& listN, SpectralSamples& listK) {
    listN.clear();
    listK.clear();
    if (k.size() < 5) {
        logError("USD: %s", "acs (K) spectral values array must have at least 5 elements.");
        return false;
    }
    const bool nGiven = !n.empty();
    // The constant N fills one sample per K value, and it is stored without the wavelength scaling
    // a given N receives.
    if (!nGiven) n = usd::Array<float>(std::vector<float>(k.size(), constantN));
    if (n.size() < 5) {
        logError("USD: %s", "rcs (N) spectral values array must have at least 5 elements.");
        return false;
    }
    constexpr double kScale = 7.957747154594768e-11;  // 1e-9 / 4 pi
    // The steps divide by the count, not the count less one: the range's end is never sampled.
    const double stepN = double(end - start) / double(n.size());
    listN.reserve(n.size());
    for (size_t i = 0; i < n.size(); ++i) {
        const double w = (double(start) + double(i) * stepN) * 1e9;
        // A given N is multiplied by wavelength in nm times kScale, in the same way as K.
        listN.emplace_back(w, nGiven ? double(n[i]) * w * kScale : double(n[i]));
    }
    const double stepK = double(end - start) / double(k.size());
    listK.reserve(k.size());
    for (size_t i = 0; i < k.size(); ++i) {
        const double w = (double(start) + double(i) * stepK) * 1e9;
        listK.emplace_back(w, double(k[i]) * w * kScale);
    }
    return listN.size() >= 5 && listK.size() >= 5;
}

bool readSpectralTable(uint64_t rows, uint64_t columns, float first, float last, const usd::Array<float>& values,
                       SpectralSamples& list) {
    list.clear();
    const uint64_t size = values.size();
    if (size < 5) {
        logError("USD: %s", "erc/irc/tc spectral values arrays must have at least 5 elements.");
        return false;
    }
    // The product is compared without overflow: rows x columns == size.
    const bool matches = rows != 0 && columns != 0 && size % rows == 0 && size / rows == columns;
    if (!matches) {
        logError("USD: erc/irc/tc row/col/spectral values mismatch (%d/%d/%d).", int(rows), int(columns), int(size));
        return false;
    }
    // One row would spread over the range by a division by zero.
    if (rows < 2) {
        logError("USD: erc/irc/tc spectral tables need at least 2 rows (%d given).", int(rows));
        return false;
    }
    const double e = 1.0 / double(rows - 1);
    list.reserve(size);
    for (uint64_t i = 0; i < rows; ++i) {
        // Linear interpolation puts row 0 at `first` and the last row at `last`. With rows 3,
        // first 4e-7 and last 8e-7, e is 0.5 and row 1 sits at 600 nm.
        const double w = (1.0 - double(i) * e) * double(first) * 1e9 + double(i) * e * double(last) * 1e9;
        // Values are row-major, so every column of a row shares that row's wavelength.
        for (uint64_t j = 0; j < columns; ++j) list.emplace_back(w, double(values[i * columns + j]));
    }
    return list.size() >= 5;
}

BufRef spectralBuffer(const SpectralSamples& list) {
    BufRef view;
    // The view points into the list's storage without owning it. The stride of 16 bytes is two
    // doubles per pair.
    view.ptr = list.empty() ? nullptr : const_cast<std::pair<double, double>*>(list.data());
    view.type = DataType::Vec2d;
    view.count = list.size();
    view.stride = 16;
    view.offset = 0;
    view.takeOwnership = false;
    return view;
}

// ---- Value tests ----

String inputDefaultString(const Input& input, const String& fallback) {
    if (!input) return fallback;
    String text;
    // The fallback is used when the input's metadata has no default text.
    if (input.impl()->getDefault(text)) return text;
    return fallback;
}

bool isSameVec2(const math::Vec2& a, const math::Vec2& b) {
    // The tolerance is absolute, so very large magnitudes compare equal only when almost
    // identical.
    return std::abs(a.x - b.x) < 1e-12 && std::abs(a.y - b.y) < 1e-12;
}

bool isNearZero(float x) { return std::fabs(x) < 1e-5f; }

// The `true` flag makes write end the text with a line break.
StringIO& appendLine(StringIO& io, const String& text) { return io.write(text, true); }

}  // namespace zr::kesto_sdk::impl
