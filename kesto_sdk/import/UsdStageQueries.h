#pragma once

// Native instancing as the importer sees it: the prototypes of a stage and the prototype of an
// instance, as the stage composed them.

#include <vector>

#include "core/Api.h"
#include "usd/stage/Stage.h"

namespace zr::kesto_sdk::impl {

/// The prototypes of the stage's native instances, in their order.
ZR_API std::vector<usd::Prim> stagePrototypes(const usd::Stage& stage);
/// The prototype of an instance prim; invalid for every other prim.
ZR_API usd::Prim prototypeOf(const usd::Prim& prim);

}  // namespace zr::kesto_sdk::impl
