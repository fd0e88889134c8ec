// Mesh prims become "mesh" nodes: every polygon is split into a fan of quads (and a last
// triangle for odd corner counts) around its first vertex, and every output corner gets its own
// point, normal and texture coordinates. The holder xform gets the mesh's bound material and
// the materials of its face subsets (UsdMeshMaterials.cpp).

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "core/platform/Log.h"
#include "core/values/BufRef.h"
#include "kesto_sdk/import/ImportHelpers.h"
#include "kesto_sdk/import/UsdMeshMaterials.h"
#include "kesto_sdk/import/UsdNaming.h"
#include "kesto_sdk/import/UsdImporter.h"
#include "kesto_sdk/import/UsdSnippets.h"
#include "kesto_sdk/import/UsdValues.h"
#include "kesto_sdk/scene/HandleInputs.h"
#include "usd/schema/Primvars.h"
#include "usd/schema/Topology.h"

namespace zr::kesto_sdk::impl {

namespace {

// How a value array is looked up per corner.
enum Usage : int32_t { kUsageNone = 0, kUsageExplicitIndices = 1, kUsagePerVertexIndex = 2, kUsagePerVertex = 3 };

const char* usageWord(int32_t usage) {
    switch (usage) {
        case kUsageExplicitIndices: return "explicit indices";
        case kUsagePerVertexIndex: return "per vertex index";
        case kUsagePerVertex: return "per vertex";
        default: return "none";
    }
}

// u: used-vertex count, f: face-varying count, n: number of values.
int32_t usageOf(uint64_t u, uint64_t f, uint64_t n) {
    if (u <= f && f <= n) return kUsagePerVertex;
    if (n >= u) return kUsagePerVertexIndex;
    if (u != f && n >= f) return kUsagePerVertex;
    return kUsageNone;
}

// The positions in the face's vertex list (from its first vertex) of polygon `j` of a face of
// `n` vertices: a fan of quads around vertex 0, the last one a triangle (its last corner
// repeated) when n is odd. Left-handed faces are wound the other way.
struct FanPolygon {
    uint32_t corner[4];
    bool triangle;
};
FanPolygon fanPolygon(uint32_t n, uint32_t j, bool leftHanded) {
    const bool lastTriangle = (n % 2 == 1) && j + 1 == (n - 1) / 2;
    if (lastTriangle) {
        if (leftHanded) return {{0, 2, 1, 1}, true};
        return {{0, n - 2, n - 1, n - 1}, true};
    }
    if (leftHanded) return {{0, n - 1 - 2 * j, n - 2 - 2 * j, n - 3 - 2 * j}, false};
    return {{0, 2 * j + 1, 2 * j + 2, 2 * j + 3}, false};
}

// An output buffer that the mesh node's input adopts rather than copies: a mesh of a million
// quads would otherwise hold every corner twice for a moment, and copy it. The block has the
// spare bytes after its elements that the inputs' own blocks have.
template <class T>
class AdoptedBuffer {
public:
    explicit AdoptedBuffer(size_t count)
        : m_count(count), m_data(count ? static_cast<T*>(std::malloc(count * sizeof(T) + kSpareBytes)) : nullptr) {}
    ~AdoptedBuffer() { std::free(m_data); }
    AdoptedBuffer(const AdoptedBuffer&) = delete;
    AdoptedBuffer& operator=(const AdoptedBuffer&) = delete;

    /// False when the memory could not be had.
    bool allocated() const { return m_count == 0 || m_data; }
    T& operator[](size_t i) { return m_data[i]; }
    /// Stores the elements in `input`, which takes the block; the block stays here (and is
    /// freed here) when the input refuses it.
    void moveInto(Input input, DataType type) {
        BufRef view;
        view.ptr = m_data;
        view.type = type;
        view.count = m_count;
        view.stride = sizeof(T);
        view.takeOwnership = true;
        if (input.setBuffer(view)) m_data = nullptr;
    }

private:
    static constexpr size_t kSpareBytes = 32;
    size_t m_count;
    T* m_data;
};

// One accepted texture-coordinate primvar.
struct UvChannel {
    String name;
    String interpolation{"vertex"};
    int32_t usage = kUsagePerVertex;
    std::vector<usd::Float2> values;
};

bool isAcceptedInterpolation(const String& interpolation) {
    return interpolation == "varying" || interpolation == "uniform" || interpolation == "vertex" ||
           interpolation == "faceVarying";
}

bool isTexCoordType(const String& typeName) {
    for (const char* name : {"float2[]", "half2[]", "double2[]", "float3[]", "half3[]", "double3[]", "texCoord2f[]",
                             "texCoord2h[]", "texCoord2d[]", "texCoord3f[]", "texCoord3h[]", "texCoord3d[]"})
        if (typeName == name) return true;
    return false;
}

// The default texts of the subdivision members that the mapping compares with. A mesh the read
// has just made holds its definition's metadata, read once and again after a snippet ran (one may
// edit definitions); a mesh that existed before is asked itself.
UsdImporter::SubdivisionTexts subdivisionMemberDefaults(UsdImporter& reader, const Input& s, bool existed) {
    UsdImporter::SubdivisionDefaults& kept = reader.subdivisionDefaults;
    if (!existed && kept.texts && kept.parsedWhenRead == reader.snippetsParsed) return *kept.texts;
    UsdImporter::Slots& slots = reader.slots;
    auto defaultOf = [&](InputSlot& member) { return inputDefaultString(member.of(s), String()); };
    UsdImporter::SubdivisionTexts read{defaultOf(slots.scheme), defaultOf(slots.boundaryInterpolation),
                                       defaultOf(slots.triangleSubdivision), defaultOf(slots.faceVaryingInterpolation)};
    if (!existed) {
        kept.texts = read;
        kept.parsedWhenRead = reader.snippetsParsed;
    }
    return read;
}

// `member` of the subdivision object `s` set to `value` unless that is the default text `fallback`.
void setUnlessDefault(Input s, InputSlot& member, const String& value, const String& fallback) {
    if (value != fallback) member.of(s) = value;
}

// The mesh's subdivision attributes mapped onto the node's subdivision object; `existed` tells a
// mesh node the read found from one it made.
void applySubdivision(UsdImporter& reader, const usd::Prim& prim, usd::Time time, Node mesh, bool existed) {
    UsdImporter::Slots& slots = reader.slots;
    Input s = slots.subdivision.of(mesh);
    if (!s) return;
    const UsdImporter::SubdivisionTexts defaults = subdivisionMemberDefaults(reader, s, existed);
    // The node's words, made once: every mesh maps its attributes to them.
    static const String catmark("catmark"), edgesOnly("edgesOnly"), edgesAndCorners("edgesAndCorners");
    TokenAttrReader& tokens = reader.meshTokens;
    usd::Token token;
    if (tokens.read(prim, "subdivisionScheme", token, time)) {
        const String& t = token.text;
        const String scheme = t == "catmullClark" || t == "loop" ? catmark
                              : t == "bilinear" || t == "none"   ? t
                                                                 : defaults.scheme;
        if (scheme == "none") {
            slots.level.of(s) = int64_t(0);
            slots.iprLevel.of(s) = int64_t(0);
        } else {
            setUnlessDefault(s, slots.scheme, scheme, defaults.scheme);
        }
    }
    if (tokens.read(prim, "interpolateBoundary", token, time)) {
        const String& t = token.text;
        setUnlessDefault(s, slots.boundaryInterpolation,
                         t == "none"            ? t
                         : t == "edgeOnly"      ? edgesOnly
                         : t == "edgeAndCorner" ? edgesAndCorners
                                                : defaults.boundaryInterpolation,
                         defaults.boundaryInterpolation);
    }
    if (tokens.read(prim, "triangleSubdivisionRule", token, time)) {
        const String& t = token.text;
        setUnlessDefault(s, slots.triangleSubdivision,
                         t == "catmullClark" ? catmark : t == "smooth" ? t : defaults.triangleSubdivision,
                         defaults.triangleSubdivision);
    }
    if (tokens.read(prim, "faceVaryingLinearInterpolation", token, time)) {
        const String& t = token.text;
        const bool known = t == "none" || t == "cornersOnly" || t == "cornersPlus1" || t == "cornersPlus2" ||
                           t == "boundaries" || t == "all";
        setUnlessDefault(s, slots.faceVaryingInterpolation, known ? t : defaults.faceVaryingInterpolation,
                         defaults.faceVaryingInterpolation);
    }
    static const String levelName("subdivisionLevel"), iprLevelName("subdivisionIprLevel");
    const int32_t level = attrValueOr(findCustomAttributeByName(prim, levelName), time, int32_t(-1));
    const int32_t iprLevel = attrValueOr(findCustomAttributeByName(prim, iprLevelName), time, int32_t(-1));
    if (level >= 0) slots.level.of(s) = int64_t(level);
    if (iprLevel >= 0) slots.iprLevel.of(s) = int64_t(iprLevel);
}

}  // namespace

Node UsdImporter::readMesh(Node& made, bool* existed, Node inheritedMaterial, Node holder, const usd::Prim& prim, const String& nodeName,
                         const String& displayName, const String& pathKey) {
    made = Node(nullptr);
    const bool debug = usd::isUsdDebug();
    if (debug) logCustomTs("read mesh %s (name: %s, usdpath: %s)", displayName.buf(), nodeName.buf(), pathKey.buf());

    usd::Array<usd::Float3> points;
    usd::IntArray indices, counts;
    attrValue(prim.attr("points"), points, timeCode);
    attrValue(prim.attr("faceVertexIndices"), indices, timeCode);
    attrValue(prim.attr("faceVertexCounts"), counts, timeCode);
    String reason;
    if (!usd::validateTopology(indices, counts, points.size(), &reason)) {
        logError("USD: UsdGeomMesh::ValidateTopology failed: %s", reason.isEmpty() ? "(reason unknown)" : reason.buf());
        return made;
    }
    usd::Token orientation;
    const bool leftHanded = meshTokens.read(prim, "orientation", orientation, timeCode) && orientation.text == "leftHanded";

    // Count pass.
    uint64_t polygonCount = 0, cornerCount = 0, faceVarying = 0, usedVertices = 0;
    for (size_t face = 0, offset = 0; face < counts.size(); offset += size_t(counts[face]), ++face) {
        const int32_t n = counts[face];
        faceVarying += uint64_t(n);
        for (uint32_t j = 0; j < fanPolygonCount(n); ++j) {
            const FanPolygon polygon = fanPolygon(uint32_t(n), j, leftHanded);
            ++polygonCount;
            cornerCount += polygon.triangle ? 3 : 4;
            for (int c = 0; c < (polygon.triangle ? 3 : 4); ++c) {
                const size_t i = offset + polygon.corner[c];
                const uint64_t vertex = i < indices.size() ? uint64_t(uint32_t(indices[i])) : i;
                if (vertex + 1 > usedVertices) usedVertices = vertex + 1;
            }
        }
    }
    if (cornerCount > std::numeric_limits<uint32_t>::max()) {
        logError("USD: Mesh '%s' has too many corners: %llu", pathKey.buf(), (unsigned long long)cornerCount);
        return made;
    }

    // The schemas define their primvars without fallback values: only a mesh whose layers author
    // a primvar has one with a value, and most author none.
    const bool authorsPrimvars =
        usd::authorsPropertyNamed(prim, [](std::string_view name) { return name.starts_with("primvars:"); });
    std::vector<UvChannel> channels;
    for (const usd::Primvar& primvar : authorsPrimvars ? usd::primvarsWithValues(prim) : std::vector<usd::Primvar>()) {
        const String typeName = primvar.typeName();
        if (!primvar.values.hasValue() || !typeName.endsWith("[]")) continue;
        if (!isAcceptedInterpolation(primvar.interpolation) || !isTexCoordType(typeName)) continue;
        UvChannel channel;
        channel.name = primvar.baseName();
        channel.interpolation = primvar.interpolation;
        if (!primvar.flattened(channel.values, timeCode) || channel.values.empty()) continue;
        channel.usage = usageOf(usedVertices, faceVarying, channel.values.size());
        if (channel.usage == kUsageNone) continue;
        if (debug)
            logCustomTs("uvset %llu | name: %s | uvs: %llu | interp: %s | usage: %s", (unsigned long long)channels.size(),
                        channel.name.buf(), (unsigned long long)channel.values.size(), channel.interpolation.buf(),
                        usageWord(channel.usage));
        channels.push_back(std::move(channel));
    }

    // The normals primvar when one has a value, else the plain attribute. A mesh that authors no
    // primvar is not given an empty one to ask: its texts alone would cost two allocations.
    std::vector<usd::Float3> normals;
    bool normalsRead = false;
    const String normalsInterpolation = [&] {
        if (authorsPrimvars) {
            const usd::Primvar normalsPrimvar = usd::primvar(prim, "normals");
            if (normalsPrimvar.valid() && normalsPrimvar.values.hasValue()) {
                normalsRead = normalsPrimvar.flattened(normals, timeCode);
                return normalsPrimvar.interpolation;
            }
        }
        const usd::Attr attr = prim.attr("normals");
        usd::Array<usd::Float3> values;
        normalsRead = attrValue(attr, values, timeCode);
        normals = values.toVector();
        return attr.interpolation().isEmpty() ? String("vertex") : attr.interpolation();
    }();
    int32_t normalsUsage = kUsageNone;
    if (normalsRead && !normals.empty() &&
        (normalsInterpolation.isEmpty() || normalsInterpolation == "vertex" || normalsInterpolation == "faceVarying"))
        normalsUsage = usageOf(usedVertices, faceVarying, normals.size());
    if (debug)
        logCustomTs("%s | verts: %llu | verts used: %llu | normals: %llu | interp: %s | usage: %s",
                    leftHanded ? "lh" : "rh", (unsigned long long)faceVarying, (unsigned long long)usedVertices,
                    (unsigned long long)normals.size(), normalsInterpolation.buf(), usageWord(normalsUsage));

    if (usedVertices != 0 && points.size() != 0 && points.size() < usedVertices)
        logError("USD: Too few points in mesh '%s': need %llu, have %llu", pathKey.buf(),
                 (unsigned long long)usedVertices, (unsigned long long)points.size());

    AdoptedBuffer<math::Vec4u> polygons(polygonCount);
    AdoptedBuffer<math::Pos3f> cornerPoints(cornerCount);
    AdoptedBuffer<math::Vec3f> cornerNormals(normalsUsage != kUsageNone ? cornerCount : 0);
    AdoptedBuffer<math::Vec2f> cornerUvs(cornerCount * channels.size());
    if (!polygons.allocated() || !cornerPoints.allocated() || !cornerNormals.allocated() || !cornerUvs.allocated()) {
        logError("USD: Out of memory for mesh '%s' of %llu corners", pathKey.buf(), (unsigned long long)cornerCount);
        return made;
    }
    Node currentMaterial = inheritedMaterial;
    readMeshMaterials(*this, holder, currentMaterial, prim, counts, displayName, pathKey);
    if (debug) logCustomTs("up axis: %s", upAxis.buf());

    // Fill pass. The box starts from the first point, so that it is the points' own box.
    math::Pos3 lo{0, 0, 0}, hi{0, 0, 0};
    bool boxStarted = false;
    uint32_t corner = 0, polygonIndex = 0;
    const size_t channelCount = channels.size();
    for (size_t face = 0, offset = 0; face < counts.size(); offset += size_t(counts[face]), ++face) {
        const int32_t n = counts[face];
        for (uint32_t j = 0; j < fanPolygonCount(n); ++j) {
            const FanPolygon polygon = fanPolygon(uint32_t(n), j, leftHanded);
            const uint32_t first = corner;
            for (int c = 0; c < (polygon.triangle ? 3 : 4); ++c, ++corner) {
                const size_t i = offset + polygon.corner[c];
                const size_t vertex = i < indices.size() ? size_t(uint32_t(indices[i])) : i;
                const usd::Float3 p = vertex < points.size() ? points[vertex] : usd::Float3{0, 0, 0};
                cornerPoints[corner] = {p.x, p.y, p.z};
                for (int a = 0; a < 3; ++a) {
                    const double x = double(p[a]);
                    if (!boxStarted || x < lo[a]) lo[a] = x;
                    if (!boxStarted || x > hi[a]) hi[a] = x;
                }
                boxStarted = true;
                if (normalsUsage != kUsageNone) {
                    const size_t k = normalsUsage == kUsagePerVertexIndex ? vertex : i;
                    const usd::Float3 v = k < normals.size() ? normals[k] : usd::Float3{0, 0, 1};
                    cornerNormals[corner] = {v.x, v.y, v.z};
                }
                for (size_t ch = 0; ch < channelCount; ++ch) {
                    const UvChannel& channel = channels[ch];
                    const size_t k = channel.usage == kUsagePerVertexIndex ? vertex : i;
                    const usd::Float2 uv = k < channel.values.size() ? channel.values[k] : usd::Float2{0, 0};
                    cornerUvs[size_t(corner) * channelCount + ch] = {uv.x, uv.y};
                }
            }
            polygons[polygonIndex++] = {first, first + 1, first + 2, polygon.triangle ? first + 2 : first + 3};
        }
    }
    if (polygonCount == 0) {
        if (debug) logCustomTs("Skipping mesh %s because it has 0 polygons.", pathKey.buf());
        return made;
    }

    bool found = false;
    static const String meshType("mesh");
    Node mesh = findOrCreateNode(&found, meshType, nodeName, displayName);
    if (existed) *existed = found;
    if (!mesh) return made;
    for (const auto& [slot, value] : {std::pair{&slots.boxMin, lo}, std::pair{&slots.boxMax, hi}}) {
        const Input found = slot->of(mesh);
        Input box = found ? found : mesh.createInput(slot->name(), AttrType::Pos3);
        box = value;
    }
    polygons.moveInto(slots.polygons.of(mesh), DataType::Vec4u);
    cornerPoints.moveInto(slots.points.of(mesh), DataType::Pos3f);
    cornerNormals.moveInto(slots.normals.of(mesh), DataType::Vec3f);
    cornerUvs.moveInto(slots.uvs.of(mesh), DataType::Vec2f);
    Input names = slots.channels.of(mesh);
    names.clearInputs();
    for (const UvChannel& channel : channels) names.appendElement() = channel.name;

    if (optimizeMesh && !optimizeMesh(mesh.impl())) logError("USD: Failed to optimize mesh %s", pathKey.buf());

    applySubdivision(*this, prim, timeCode, mesh, found);
    const String snippet = readKsaAttribute(prim);
    if (snippet.isEmpty()) return made = mesh;
    static const StringVector overrideTypes{String("subdivision"), String("displacementMap"), String("grass"),
                                            String("renderFlags")};
    const KsaSnippetResult overrides = readKsaNodes(prim, overrideTypes, snippet);
    if (overrides.subdivision) slots.subdivisionOverride.of(slots.subdivision.of(mesh)) = overrides.subdivision;
    if (overrides.displacementMap)
        slots.displacement.of(mesh) |= outputNamed(overrides.displacementMap, "outDisplacement");
    if (overrides.grass) slots.grass.of(mesh) = overrides.grass;
    if (overrides.renderFlags && holder) slots.renderFlags.of(holder) = overrides.renderFlags;
    return made = mesh;
}

}  // namespace zr::kesto_sdk::impl
