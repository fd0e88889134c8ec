// Materials of the USD import: the material a prim is bound to, and material prims read into
// one material node each, remembered by path key so that every binding shares the node.

#include <unordered_set>
#include <vector>

#include "core/platform/Log.h"
#include "kesto_sdk/import/UsdNaming.h"
#include "kesto_sdk/import/UsdImporter.h"
#include "kesto_sdk/import/UsdSnippets.h"
#include "usd/Diagnostics.h"
#include "usd/schema/MaterialBinding.h"
#include "usd/schema/SchemaRegistry.h"

namespace zr::kesto_sdk::impl {

usd::Prim UsdImporter::boundMaterialOf(const usd::Prim& prim) const {
    // A stage without bindings answers here, without a search per purpose.
    if (!usd::mayBindMaterial(prim)) return usd::Prim();
    for (const String& purpose : materialBindingPurposes) {
        const usd::Prim material = usd::boundMaterial(prim, purpose, true);
        if (material.valid()) return material;
    }
    return usd::Prim();
}

bool UsdImporter::cachedMaterialNode(const usd::Prim& materialPrim, Node& node) {
    // Most prims are bound to no material: no key is made for them.
    if (!materialPrim.valid()) return false;
    const String key = primPathKey(rootName, materialPrim);
    if (key.isEmpty()) return false;
    if (!materialCache.contains(key)) readMaterial(materialPrim);
    const auto* cached = materialCache.findEntry(key);
    if (!cached) return false;
    node = cached->value;
    return true;
}

namespace {

// Of several preview surfaces, the last named "PBRShader", else the last named
// "material_shader", else the first.
usd::Prim chooseSurface(const std::vector<usd::Prim>& surfaces) {
    for (const char* preferred : {"PBRShader", "material_shader"})
        for (auto it = surfaces.rbegin(); it != surfaces.rend(); ++it)
            if (primNodeName(*it) == preferred) return *it;
    return surfaces.front();
}

}  // namespace

Node UsdImporter::snippetMaterial(const usd::Prim& prim, const String& text) {
    Scene target = snippetScene();
    if (!target) return Node(nullptr);
    std::unordered_set<const void*> before;
    for (const Node& node : target.nodes(String("material"), false)) before.insert(node.impl());
    parseSnippet(target, text, String("the material snippet of ") + primPathKey(rootName, prim));
    // Ordered by dependencies: a blend comes after the materials it mixes.
    Node candidate(nullptr);
    for (const Node& node : target.nodes(String("material"), true)) {
        if (before.count(node.impl())) continue;
        if (!candidate || node.isTypeOf(String("blendMaterial"))) candidate = node;
    }
    if (!candidate) return candidate;
    return merge ? Node(scene.cloneNode(candidate, true, true)) : candidate;
}

Node UsdImporter::readMaterial(const usd::Prim& prim, bool* made) {
    if (made) *made = false;
    if (!prim.valid()) return Node(nullptr);
    if (!prim.isA(usd::SchemaType::Material)) {
        if (usd::isUsdDebug()) logCustomTs("Skipping possible material: %s", prim.name().buf());
        return Node(nullptr);
    }
    if (made) *made = true;
    const String key = primPathKey(rootName, prim);
    if (const auto* cached = materialCache.findEntry(key)) return cached->value;

    const String text = readKsaAttribute(prim);
    if (!text.isEmpty()) {
        if (Node node = snippetMaterial(prim, text)) {
            materialCache.set(key, node);
            return node;
        }
        logWarning("USD: Failed to find material in KSA text: %s", text.buf());
    }

    const std::vector<usd::Prim> surfaces = collectPreviewSurfaces(prim, timeCode);
    if (surfaces.empty()) {
        if (usd::isUsdDebug()) logCustomTs("no UsdPreviewSurface found for material %s.", prim.name().buf());
        // Not cached: the next binding looks at the material again.
        return Node(nullptr);
    }
    if (surfaces.size() > 1 && usd::isUsdDebug())
        logCustomTs("there are %d UsdPreviewSurface Shaders for material %s.", int(surfaces.size()), prim.name().buf());
    const usd::Prim surface = surfaces.size() == 1 ? surfaces.front() : chooseSurface(surfaces);
    Node node = translateShaderNetwork(prim, usd::Prim(), surface, String());
    if (node) node.setDisplayName(primDisplayName(prim));
    materialCache.set(key, node);
    return node;
}

}  // namespace zr::kesto_sdk::impl
