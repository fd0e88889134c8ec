#pragma once

// The transfer curves of sRGB (IEC 61966-2-1) and Rec. 709 (ITU-R BT.709 OETF) and their
// inverses, in single precision with the runtime's powf: the exact forms that colour
// conversions and their checks share.

#include "core/Api.h"

namespace zr::kesto_sdk {

/// An sRGB-encoded value as linear light: x / 12.92 up to 0.04045, else ((x + 0.055) / 1.055)^2.4.
ZR_API float srgbToLinear(float x);
/// Linear light as an sRGB-encoded value: 12.92 x up to 0.0031308, else 1.055 x^(1/2.4) - 0.055.
ZR_API float linearToSrgb(float x);
/// A Rec. 709-encoded value as linear light: x / 4.5 below 0.081, else ((x + 0.099) / 1.099)^(1/0.45).
ZR_API float rec709ToLinear(float x);
/// Linear light as a Rec. 709-encoded value: 4.5 x below 0.018, else 1.099 x^0.45 - 0.099.
ZR_API float linearToRec709(float x);

}  // namespace zr::kesto_sdk
