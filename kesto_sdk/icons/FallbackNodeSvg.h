#pragma once

#include "core/Api.h"
#include "core/values/String.h"

namespace zr::kesto_sdk::impl {

/// The icon that stands for a node type without an icon of its own or of its bases: one
/// process-wide SVG document.
ZR_API String fallbackNodeSvg();

}  // namespace zr::kesto_sdk::impl
