#pragma once

#include "usd/stage/Stage.h"

// Render settings of a stage.

namespace zr::usd {

/// The prim the root layer's `renderSettingsPrimPath` (in customLayerData) names, when it is
/// a RenderSettings prim; invalid otherwise.
Prim stageRenderSettings(const Stage& stage);

}  // namespace zr::usd
