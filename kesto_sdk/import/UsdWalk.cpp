// The prim walk: the prim hierarchy becomes xform nodes holding the prims' local transforms
// below the import's root, with the scene-wide snippet prims left out and prototypes linked
// below their instances. Shapes, meshes, cameras, lights and point instancers go to their prim
// readers; material prims go to the material reader, and the material bound to a prim is set on
// its xform node unless an ancestor's xform already holds it.

#include "core/platform/Log.h"
#include "kesto_sdk/import/UsdNaming.h"
#include "kesto_sdk/import/UsdImporter.h"
#include "kesto_sdk/import/UsdSnippets.h"
#include "usd/schema/SchemaRegistry.h"
#include "usd/schema/XformCache.h"
#include "kesto_sdk/scene/HandleInputs.h"
#include "usd/Diagnostics.h"

namespace zr::kesto_sdk::impl {

namespace {

constexpr int kMaxWalkDepth = 512;

// Progress is reported for every prim of small stages, every 10th of middle ones and every
// 100th of large ones.
bool isProgressStep(double visited, double total) {
    const uint64_t count = uint64_t(visited);
    if (total > 1000.0) return count % 100 == 0;
    if (total > 100.0) return count % 10 == 0;
    return true;
}

// `child` appended to the "children" array of `parent` without the search for it that
// Node::parentTo makes first, which costs a scan of every sibling: the walk appends only nodes
// it has just created, which no array holds yet. Nothing is left behind when the array refuses
// the reference.
void appendNewChild(InputSlot& childrenSlot, const Node& parent, const Node& child) {
    kesto_sdk::Input children = childrenSlot.of(parent);
    if (!children.isArray(AttrType::Node)) return;
    kesto_sdk::Input element = children.appendElement();
    if (element && !element.set(child)) children.removeLastInput();
}

}  // namespace

void UsdImporter::joinPendingHolders() {
    for (PendingJoin& join : pendingJoins) {
        if (join.parent) appendNewChild(slots.children, join.parent, join.holder);
        join.parent = Node(nullptr);
    }
    lateJoins = false;
}

void UsdImporter::joinPendingHolder(size_t at) {
    if (at >= pendingJoins.size()) return;
    // The walks nest: the holder that ends is the innermost one waiting.
    const PendingJoin join = pendingJoins.back();
    pendingJoins.pop_back();
    if (join.parent) appendNewChild(slots.children, join.parent, join.holder);
}

UsdImporter::WalkResult UsdImporter::walkPrim(Node inheritedMaterial, Node parent, const usd::Prim& prim, int depth) {
    WalkResult result{parent, Node(nullptr)};
    if (!isImportablePrim(prim)) return result;
    if (depth > kMaxWalkDepth) {
        logWarning("USD: Prims nested deeper than %d levels are not read: %s", kMaxWalkDepth, prim.path().text().buf());
        return result;
    }
    const PrimSchema schema = primSchemaOf(prim);
    if (schema.isA(PrimSchema::Material)) {
        // The material reader translates the material's own shader network.
        readMaterial(prim);
        return result;
    }
    if (schema.isA(PrimSchema::Shader) || schema.isA(PrimSchema::GeomSubset)) return result;

    const usd::Prim prototype = prim.prototype();
    const String displayName = primDisplayName(prim);
    const String pathKey = primPathKey(rootName, prim);
    static const String unnamed("unnamed");  // made once: every prim passes it
    const String nodeName = pathKey.toSimpleCID(unnamed);
    const bool xformable = schema.isA(PrimSchema::Xformable);
    const bool pseudoRoot = prim.isPseudoRoot();

    if (schema.isA(PrimSchema::PointInstancer)) {
        bool existed = false;
        Node made(nullptr);
        readPointInstancer(made, &existed, inheritedMaterial, parent, prim, nodeName, displayName, pathKey);
        if (made && !existed && parent) appendNewChild(slots.children, parent, made);
        // The instancer is the prim's transform node: as another instancer's prototype it is
        // that instancer's child.
        if (made) result.holder = made;
        return result;
    }
    if (displayName == "kesto_preprocess_data" || displayName == "kesto_postprocess_data") return result;

    // A new holder joins its parent at once, or when its subtree is read (see lateJoins).
    size_t pendingJoin = SIZE_MAX;
    if (xformable && !pseudoRoot) {
        bool existed = false;
        static const String xformType("xform");
        Node holder = findOrCreateNode(&existed, xformType, nodeName + "_xf", displayName);
        if (holder) {
            result.holder = holder;
            slots.xform.of(holder) = xformCache ? xformCache->local(prim) : math::Mat4::identity();
            if (!existed && parent && lateJoins) {
                pendingJoin = pendingJoins.size();
                pendingJoins.push_back({parent, holder});
            } else if (!existed && parent) {
                appendNewChild(slots.children, parent, holder);
            }
            Node bound(nullptr);
            if (cachedMaterialNode(boundMaterialOf(prim), bound) && bound && bound != inheritedMaterial) {
                slots.material.of(holder) = bound;
                inheritedMaterial = bound;
            }
        }
    }

    if (prototype.valid()) {
        const String protoName = primNodeName(prototype);
        if (Node protoNode = scene.findNode(protoName))
            protoNode.parentTo(result.holder);
        else
            logWarning("USD: Failed to find proto node %s", protoName.buf());
        joinPendingHolder(pendingJoin);
        return result;
    }

    primsVisited += 1.0;
    if (isProgressStep(primsVisited, primTotal))
        reportProgress(String("USD: ") + displayName, primTotal > 0.0 ? primsVisited / primTotal : 0.0);

    if (pseudoRoot) {
        if (usd::isUsdDebug()) logCustomTs("pseudo root: %s", displayName.buf());
    } else if (schema.isA(PrimSchema::Xform)) {
        const String snippet = result.holder ? readKsaAttribute(prim) : String();
        if (!snippet.isEmpty()) {
            static const StringVector overrideTypes{String("renderFlags"), String("subdivision")};
            const KsaSnippetResult overrides = readKsaNodes(prim, overrideTypes, snippet);
            if (overrides.renderFlags) slots.renderFlags.of(result.holder) = overrides.renderFlags;
            if (overrides.subdivision) slots.subdivision.of(result.holder) = overrides.subdivision;
        }
    } else if (const PrimReader reader = schema.reader) {
        bool existed = false;
        Node made(nullptr);
        (this->*reader)(made, &existed, inheritedMaterial, result.holder, prim, nodeName, displayName, pathKey);
        result.shape = made;
        if (result.holder && made && !existed) appendNewChild(slots.children, result.holder, made);
    } else if (schema.isA(PrimSchema::Cone)) {
        if (usd::isUsdDebug())
            logCustomTs("read cone %s (name: %s, usdpath: %s)", displayName.buf(), nodeName.buf(), pathKey.buf());
        logWarning("USD: %s", "Cone primitive is not currently supported.");
    } else if (schema.isA(PrimSchema::CylinderLight)) {
        if (usd::isUsdDebug())
            logCustomTs("read cylinder light %s (name: %s, usdpath: %s)", displayName.buf(), nodeName.buf(),
                        pathKey.buf());
        logWarning("USD: USD: cylinder light '%s' is not yet supported.", pathKey.buf());
    }

    for (const usd::Prim& child : prim.children()) walkPrim(inheritedMaterial, result.holder, child, depth + 1);
    joinPendingHolder(pendingJoin);
    return result;
}

}  // namespace zr::kesto_sdk::impl
