#pragma once

#include <vector>

#include "usd/stage/Stage.h"

// Targets and connections as the schema services read them.

namespace zr::usd {

/// `target` made absolute against the prim path `anchor` ("../Mat" from "/W/A" is "/W/Mat");
/// `target` itself when it is absolute or empty.
Path absoluteTarget(const Path& target, const Path& anchor);

/// The relationships of `prim` in dictionary order of their names.
std::vector<Rel> relationshipsOf(const Prim& prim);

/// The targets of `rel`, made absolute against its prim.
std::vector<Path> absoluteTargets(const Rel& rel, const Prim& owner);

}  // namespace zr::usd
