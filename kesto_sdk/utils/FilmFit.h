#pragma once

// Film fit, rendered resolution and render regions: the pieces that the camera moves and the
// scene's resolution and region helpers share.

#include <cstdint>

#include "core/Api.h"
#include "kesto_sdk/api/CameraNavigation.h"
#include "kesto_sdk/api/Node.h"

namespace zr::kesto_sdk {

/// `value` rounded to the nearest integer (halves away from zero), saturated to the range of a
/// 32-bit integer; NaN gives 0.
ZR_API int32_t roundToInt32(double value);

/// The scale that interactive renders apply to a camera's resolution and region: 1 for a null
/// camera or when `interactive` is false, else the settings node's "iprScale" percentage as a
/// fraction within [0.1, 1] (a missing or unreadable value counts as 0, so 0.1).
ZR_API double iprScaleFactor(Node camera, bool interactive);

}  // namespace zr::kesto_sdk
