// Point instancers become "instancer" nodes: one matrix per instance, the prototypes' nodes as
// children. Each prototype shows only at the instances that index it: with several prototypes
// the instancer holds one inner instancer per prototype with that prototype's matrices.

#include <vector>

#include "core/platform/Log.h"
#include "core/values/BufRef.h"
#include "kesto_sdk/import/ImportHelpers.h"
#include "kesto_sdk/import/UsdNaming.h"
#include "kesto_sdk/import/UsdImporter.h"
#include "usd/schema/SchemaRegistry.h"
#include "kesto_sdk/scene/HandleInputs.h"
#include "usd/schema/PointInstancer.h"

namespace zr::kesto_sdk::impl {

namespace {

// The matrices narrowed to floats, as the instancer's buffer.
std::vector<math::Mat4f> toMat4f(const std::vector<math::Mat4>& matrices) {
    std::vector<math::Mat4f> out(matrices.size());
    for (size_t i = 0; i < matrices.size(); ++i)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) out[i][r][c] = float(matrices[i][r][c]);
    return out;
}

void setInstances(Node instancer, const std::vector<math::Mat4>& matrices) {
    std::vector<math::Mat4f> buffer = toMat4f(matrices);
    firstStepInput(instancer, "instances").setBuffer(bufferOf(buffer, DataType::Mat4f));
}

// The prim at `path` as the stage presents it: below an inactive ancestor there is no prim.
usd::Prim composedPrimAt(const usd::Stage& stage, const usd::Path& path) {
    const usd::Prim prim = stage.primAt(path);
    for (usd::Prim p = prim.valid() ? prim.parent() : usd::Prim(); p.valid(); p = p.parent())
        if (!p.active()) return usd::Prim();
    return prim;
}

void appendChild(Node instancer, const Node& child) { inputNamed(instancer, "children").appendElement() = child; }

}  // namespace

Node UsdImporter::readPointInstancer(Node& made, bool* existed, Node inheritedMaterial, Node, const usd::Prim& prim,
                                   const String& nodeName, const String& displayName, const String& pathKey) {
    made = Node(nullptr);
    if (usd::isUsdDebug())
        logCustomTs("read instancer %s (name: %s, usdpath: %s)", displayName.buf(), nodeName.buf(), pathKey.buf());
    std::vector<math::Mat4> matrices;
    std::vector<int32_t> prototypeOf;
    usd::instanceTransforms(prim, timeCode, matrices, &prototypeOf);
    const usd::Rel prototypesRel = prim.rel("prototypes");
    std::vector<usd::Path> targets;
    if (!prototypesRel.valid() || !prototypesRel.targets(targets)) return made;

    for (const usd::Prim& open : instancersBeingRead)
        if (open == prim) {
            logWarning("USD: Point instancer %s instances itself; the cycle is not followed.", pathKey.buf());
            return made;
        }

    bool found = false;
    Node instancer = findOrCreateNode(&found, "instancer", nodeName, displayName);
    if (existed) *existed = found;
    if (!instancer) return made;
    // An instancer read before (as another instancer's prototype, say) holds its prototypes
    // already: appending them again would draw each of them twice at every instance.
    if (found) return made = instancer;
    std::vector<Node> prototypes;
    instancersBeingRead.push_back(prim);
    for (const usd::Path& target : targets)
        prototypes.push_back(walkPrototype(inheritedMaterial, composedPrimAt(*stage, target)));
    instancersBeingRead.pop_back();

    if (prototypes.size() <= 1) {
        setInstances(instancer, matrices);
        for (const Node& prototype : prototypes) appendChild(instancer, prototype);
        return made = instancer;
    }
    // Several prototypes: the instancer places its inner instancers once, each of them its
    // prototype at that prototype's own instances.
    setInstances(instancer, {math::Mat4::identity()});
    for (size_t k = 0; k < prototypes.size(); ++k) {
        std::vector<math::Mat4> own;
        for (size_t i = 0; i < matrices.size() && i < prototypeOf.size(); ++i)
            if (prototypeOf[i] == int32_t(k)) own.push_back(matrices[i]);
        const String suffix = String("_proto") + String::format(uint64_t(k), String::Dec);
        Node inner = findOrCreateNode(nullptr, "instancer", nodeName + suffix, displayName + suffix);
        setInstances(inner, own);
        appendChild(inner, prototypes[k]);
        appendChild(instancer, inner);
    }
    return made = instancer;
}

Node UsdImporter::walkPrototype(Node inheritedMaterial, const usd::Prim& prototype) {
    const bool placedByWalk = !isImportablePrim(prototype) || prototype.isPseudoRoot() ||
                              prototype.isA(usd::SchemaType::Xformable) || prototype.isA(usd::SchemaType::Material) ||
                              prototype.isA(usd::SchemaType::Shader) || prototype.isA(usd::SchemaType::GeomSubset);
    if (placedByWalk) return walkPrim(inheritedMaterial, Node(nullptr), prototype).holder;
    // An untyped prim or a scope makes no node of its own: its geometry needs a holder, or the
    // instancer would place nothing while the geometry's nodes exist unparented.
    Node holder = findOrCreateNode(nullptr, "xform", primPathKey(rootName, prototype).toSimpleCID("unnamed") + "_xf",
                                   primDisplayName(prototype));
    if (!holder) return holder;
    firstStepXform(holder) = math::Mat4::identity();
    // Nodes that an earlier walk made (and so did not link here) are linked too; parentTo
    // refuses a second link.
    for (const usd::Prim& child : prototype.children()) {
        Node placed = walkPrim(inheritedMaterial, holder, child, 1).holder;
        if (placed && placed != holder) placed.parentTo(holder);
    }
    return holder;
}

}  // namespace zr::kesto_sdk::impl
