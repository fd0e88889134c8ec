/*
 * Forwards the stage's prototypes and a prim's prototype unchanged, adding no filtering.
 */
#include "kesto_sdk/import/UsdStageQueries.h"

namespace zr::kesto_sdk::impl {

std::vector<usd::Prim> stagePrototypes(const usd::Stage& stage) { return stage.prototypes(); }

usd::Prim prototypeOf(const usd::Prim& prim) { return prim.prototype(); }

}  // namespace zr::kesto_sdk::impl
