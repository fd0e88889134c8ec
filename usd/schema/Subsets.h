#pragma once

#include <vector>

#include "usd/stage/Stage.h"

// Geometry subsets: GeomSubset children of a prim, each naming the elements ("face") of a
// family ("materialBind") it covers.

namespace zr::usd {

/// The GeomSubset children of `prim` whose familyName is `family`, in child order.
std::vector<Prim> subsetsOfFamily(const Prim& prim, std::string_view family);
/// The GeomSubset children of `mesh` of the "materialBind" family.
std::vector<Prim> materialBindSubsets(const Prim& mesh);
/// The family type `subsetFamily:<family>:familyType` of `mesh` ("partition",
/// "nonOverlapping", "unrestricted"); "unrestricted" when not authored.
String subsetFamilyType(const Prim& mesh, std::string_view family);

}  // namespace zr::usd
