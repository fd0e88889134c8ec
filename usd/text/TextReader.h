#pragma once

#include <string_view>

#include "usd/layer/Layer.h"
#include "usd/text/TextCursor.h"

namespace zr::usd::text {

/// Fills `layer` from the USDA `text`; throws TextFailure at the first error.
void readLayerText(std::string_view text, Layer& layer);

}  // namespace zr::usd::text
