// The check a mesh node passes before it is rendered: every polygon index has a point in every
// motion step, and the normals, uvs and tangents that are given cover the vertices. The first
// problem found is answered as a message; nothing is logged and the mesh is not changed.

#include <algorithm>

#include "core/values/Vector.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/nodes/MeshBuffers.h"
#include "kesto_sdk/nodes/Node.h"

namespace zr::kesto_sdk::impl {

namespace {

constexpr uint64_t kMaxUvChannels = 16;

using ull = unsigned long long;

/// The working record of one check. Counts are 64-bit: an index of 0xFFFFFFFF or a huge uv
/// buffer must not wrap into a count that lets a short buffer pass.
struct MeshCheck {
    String message;
    uint64_t vertexCount = 0;
};

/// 1 + the largest index of `polygons` (four 32-bit indices per unit); 0 for no polygons.
uint64_t vertexCountOf(const BufRef& polygons, uint64_t units) {
    const auto* indices = static_cast<const uint32_t*>(polygons.ptr);
    uint32_t largest = 0;
    for (uint64_t i = 0, n = units * 4; i < n; ++i) largest = std::max(largest, indices[i]);
    return units ? uint64_t(largest) + 1 : 0;
}

/// Examines step `i`; false with the record's message set when it fails.
bool checkStep(MeshCheck& check, const String& id, const Input* step, uint64_t i) {
    if (!step) {
        check.message = String::format("Mesh '%s': step %llu is null.", id.buf(), ull(i));
        return false;
    }
    if (step->type() != AttrType::Object) {
        check.message = String::format("Mesh '%s': step %llu is not an object.", id.buf(), ull(i));
        return false;
    }
    const uint64_t v = check.vertexCount;
    const uint64_t points = unitCount(stepBuffer(step, "points"), kPointUnit);
    const uint64_t normals = unitCount(stepBuffer(step, "normals"), kNormalUnit);
    const uint64_t uvs = unitCount(stepBuffer(step, "uvs"), kUvUnit);
    const uint64_t tangents = unitCount(stepBuffer(step, "tangents"), kTangentUnit);
    const uint64_t channels = uvs / v;
    if (channels > kMaxUvChannels) {
        check.message = String::format("Mesh '%s' has too many (%llu) UV channels on step %llu (only %llu allowed).",
                                       id.buf(), ull(channels), ull(i), ull(kMaxUvChannels));
    } else if (points < v) {
        check.message = String::format("Mesh '%s': step %llu has too few points: %llu (need %llu).", id.buf(), ull(i),
                                       ull(points), ull(v));
    } else if (normals != 0 && normals < v) {
        check.message = String::format("Mesh '%s': step %llu has too few normals: %llu (need %llu).", id.buf(), ull(i),
                                       ull(normals), ull(v));
    } else if (tangents != 0 && tangents < channels * v) {  // channels <= 16: no overflow
        check.message = String::format("Mesh '%s': step %llu has too few tangents: %llu (need: %llu).", id.buf(),
                                       ull(i), ull(tangents), ull(channels * v));
    }
    return check.message.isEmpty();
}

}  // namespace

String Node::checkMesh() {
    const String& id = m_name;
    if (!isTypeOf(String("mesh")))
        return String::format("Node '%s': Node::checkMesh() reports this is a '%s' node, not a mesh.", id.buf(),
                              m_type.buf());

    // A mesh drawn otherwise (points, wireframe) is not checked.
    const Input* renderAs = meshInput("renderAs");
    String drawn;
    if (!renderAs || !renderAs->asString(drawn, false, nullptr) || drawn != "mesh") return String();

    const Input* steps = meshInput("steps");
    if (!steps || !steps->isArray(AttrType::Null))
        return String::format("Mesh '%s' steps input is not an array.", id.buf());
    const uint64_t stepCount = steps->inputCount();
    if (stepCount == 0) return String::format("Mesh '%s' steps array has no elements.", id.buf());

    const BufRef polygons = storedBuffer(meshInput("polygons"));
    const uint64_t polygonCount = unitCount(polygons, kPolygonUnit);
    if (polygonCount == 0) return String::format("Mesh '%s': polygons buffer is empty.", id.buf());

    MeshCheck check;
    check.vertexCount = vertexCountOf(polygons, polygonCount);
    // Counted in 64 bits the vertex count is at least 1 here; the test guards the divisions below.
    if (check.vertexCount == 0) return String::format("Mesh '%s': has zero indices.", id.buf());
    for (uint64_t i = 0; i < stepCount; ++i)
        if (!checkStep(check, id, steps->child(i), i)) break;
    return check.message;
}

const Input* Node::meshInput(const char* name) const {
    const String key(name);
    const Input* found = findInputNamed(key);
    if (!found) logInputNotFound(key);
    return found;
}

}  // namespace zr::kesto_sdk::impl
