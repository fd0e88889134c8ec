// The materials of a USD mesh: its bound material on the holder xform, and the holder's
// `materials` elements, one per material-bound face subset, holding the subset's polygons.

#include "kesto_sdk/import/UsdMeshMaterials.h"

#include <string_view>

#include "core/platform/Log.h"
#include "kesto_sdk/import/ImportHelpers.h"
#include "kesto_sdk/import/UsdNaming.h"
#include "kesto_sdk/import/UsdImporter.h"
#include "kesto_sdk/import/UsdValues.h"
#include "kesto_sdk/scene/HandleInputs.h"
#include "usd/schema/Subsets.h"

namespace zr::kesto_sdk::impl {

std::vector<uint32_t> subsetPolygons(const usd::Array<int32_t>& counts, const usd::Array<int32_t>& faces,
                                     uint64_t& dropped) {
    dropped = 0;
    std::vector<uint32_t> out;
    if (faces.empty()) return out;
    // firstPolygon[f]: the polygons the faces before f became.
    std::vector<uint32_t> firstPolygon(counts.size() + 1, 0);
    for (size_t f = 0; f < counts.size(); ++f) firstPolygon[f + 1] = firstPolygon[f] + fanPolygonCount(counts[f]);
    out.reserve(faces.size());
    for (const int32_t face : faces) {
        if (face < 0 || size_t(face) >= counts.size() || firstPolygon[face] == firstPolygon[face + 1]) {
            ++dropped;
            continue;
        }
        for (uint32_t p = firstPolygon[face]; p < firstPolygon[face + 1]; ++p) out.push_back(p);
    }
    return out;
}

namespace {

// The material prim a subset names through its "sg:material:binding" text: the prim at that
// path, or else the same path below "/Scene" in place of its first component. Invalid when
// neither exists or the subset has no such text.
usd::Prim materialOfBindingText(const usd::Prim& subset, usd::Time time) {
    const usd::Attr attr = subset.attr("sg:material:binding");
    if (!attr.valid()) return usd::Prim();
    const String text = attrValueOr(attr, time, usd::Token()).text;
    if (text.isEmpty()) return usd::Prim();
    const usd::Stage& stage = *subset.stage();
    usd::Prim prim = stage.primAt(usd::Path::parse(text));
    if (!prim.valid()) {
        const std::string_view view(text.buf(), text.len());
        const size_t first = view.find('/');
        const size_t second = first == std::string_view::npos ? first : view.find('/', first + 1);
        if (second == std::string_view::npos) return usd::Prim();
        prim = stage.primAt(usd::Path::parse(String("/Scene/") + String(text.buf() + second + 1)));
    }
    return prim;
}

// The material prim of the subset's "material:binding" relationship: its first target, or its
// first forwarded target. `bound` is false when the subset has no such binding at all.
usd::Prim materialOfBindingRel(const usd::Prim& subset, bool& bound) {
    bound = false;
    const usd::Rel rel = subset.rel("material:binding");
    if (!rel.valid()) return usd::Prim();
    std::vector<usd::Path> targets;
    if (!rel.targets(targets) || targets.empty()) {
        targets.clear();
        rel.forwardedTargets(targets);
    }
    if (targets.empty()) return usd::Prim();
    bound = true;
    return subset.stage()->primAt(targets.front());
}

}  // namespace

void readMeshMaterials(UsdImporter& reader, Node holder, Node& currentMaterial, const usd::Prim& mesh,
                       const usd::Array<int32_t>& counts, const String& displayName, const String& pathKey) {
    if (!holder) return;
    Node bound(nullptr);
    if (reader.cachedMaterialNode(reader.boundMaterialOf(mesh), bound) && bound != currentMaterial) {
        inputNamed(holder, "material") = bound;
        currentMaterial = bound;
    }

    const std::vector<usd::Prim> subsets = usd::materialBindSubsets(mesh);
    if (subsets.empty()) return;
    const bool debug = usd::isUsdDebug();
    const String familyType = usd::subsetFamilyType(mesh, "materialBind");
    if (debug && familyType != "partition" && familyType != "nonOverlapping")
        logCustomTs("Illegal '%s' materialBind familyType on mesh %s. Must be 'partition' or 'nonOverlapping'.",
                    familyType.buf(), displayName.buf());
    Input materials = inputNamed(holder, "materials");
    if (!materials) return;

    const usd::Time time = reader.timeCode;
    uint64_t written = 0;
    for (size_t i = 0; i < subsets.size(); ++i) {
        const usd::Prim& subset = subsets[i];
        if (!subset.valid() || attrValueOr(subset.attr("elementType"), time, usd::Token()).text != "face" ||
            attrValueOr(subset.attr("familyName"), time, usd::Token()).text != "materialBind")
            continue;
        usd::Prim materialPrim = materialOfBindingText(subset, time);
        if (!materialPrim.valid()) {
            bool hasBinding = false;
            materialPrim = materialOfBindingRel(subset, hasBinding);
            if (!hasBinding) continue;
        }
        const usd::Array<int32_t> faces = attrValueOr(subset.attr("indices"), time, usd::Array<int32_t>());
        Node material(nullptr);
        reader.cachedMaterialNode(materialPrim, material);

        Input element = written == 0 && materials.hasInput(uint64_t(0)) ? materials[uint64_t(0)] : materials.appendElement();
        ++written;
        if (!element) continue;
        if (material && material == currentMaterial) {
            if (debug) logCustomTs("Skipping main mat subset %s on %s", material.id().buf(), displayName.buf());
            material = Node(nullptr);
        }
        if (material.isTypeOf("emitter"))
            logWarning("USD: Skipping unsupported assignment of emitter '%s' to geom subset %d of '%s'.",
                       material.id().buf(), int(i), pathKey.buf());
        else
            inputNamed(element, "material") = material;

        // The subset names faces of the USD mesh; the mesh node holds the polygons they became.
        uint64_t dropped = 0;
        std::vector<uint32_t> polygons = subsetPolygons(counts, faces, dropped);
        if (dropped)
            logWarning("USD: Dropped %llu face indices of geom subset %d of '%s' that name no polygon of the mesh.",
                       (unsigned long long)dropped, int(i), pathKey.buf());
        inputNamed(element, "indices").setBuffer(bufferOf(polygons, DataType::UInt32));
    }
}

}  // namespace zr::kesto_sdk::impl
