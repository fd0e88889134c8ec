#include "kesto_sdk/import/UsdStageQueries.h"

namespace zr::kesto_sdk::impl {

std::vector<usd::Prim> stagePrototypes(const usd::Stage&) { return {}; }

usd::Prim prototypeOf(const usd::Prim&) { return usd::Prim(); }

}  // namespace zr::kesto_sdk::impl
