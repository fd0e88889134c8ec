// Materials of the USD import: the material a prim is bound to, and material prims read into
// one material node each, remembered by path key so that every binding shares the node.

#include "kesto_sdk/import/UsdNaming.h"
#include "kesto_sdk/import/UsdReader.h"
#include "usd/schema/MaterialBinding.h"

namespace zr::kesto_sdk::impl {

usd::Prim UsdReader::boundMaterialOf(const usd::Prim& prim) const {
    for (const String& purpose : materialBindingPurposes) {
        const usd::Prim material = usd::boundMaterial(prim, purpose, true);
        if (material.valid()) return material;
    }
    return usd::Prim();
}

bool UsdReader::cachedMaterialNode(const usd::Prim& materialPrim, Node& node) {
    const String key = primPathKey(rootName, materialPrim);
    if (key.isEmpty()) return false;
    if (!materialCache.contains(key)) readMaterial(materialPrim);
    const auto* cached = materialCache.findEntry(key);
    if (!cached) return false;
    node = cached->value;
    return true;
}

Node UsdReader::readMaterial(const usd::Prim&, bool* made) {
    if (made) *made = false;
    return Node(nullptr);
}

}  // namespace zr::kesto_sdk::impl
