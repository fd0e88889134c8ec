/*
 * Finds the GeomSubset children whose familyName token equals a family, in child order. Also reads
 * a family's familyType attribute from the mesh, answering "unrestricted" when the read fails.
 */
#include "usd/schema/Subsets.h"

#include "usd/Text.h"
#include "usd/schema/SchemaRegistry.h"

namespace zr::usd {

std::vector<Prim> subsetsOfFamily(const Prim& prim, std::string_view family) {
    std::vector<Prim> out;
    for (const Prim& child : prim.children()) {
        if (!child.isA(SchemaType::GeomSubset)) continue;
        Token name;
        if (child.attr("familyName").get(name) && view(name.text) == family) out.push_back(child);
    }
    return out;
}

std::vector<Prim> materialBindSubsets(const Prim& mesh) { return subsetsOfFamily(mesh, "materialBind"); }

String subsetFamilyType(const Prim& mesh, std::string_view family) {
    Token type;
    // For "materialBind" this builds subsetFamily:materialBind:familyType.
    String name = String("subsetFamily:") + toString(family) + ":familyType";
    if (mesh.attr(view(name)).get(type)) return type.text;
    return String("unrestricted");
}

}  // namespace zr::usd
