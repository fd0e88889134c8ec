#include "kesto_sdk/utils/TransferCurves.h"

#include <cmath>

namespace zr::kesto_sdk {

// Every constant is its expression evaluated in single precision (1 / 1.055 is 0.94786733), so
// that results match bit for bit whoever computes them.

float srgbToLinear(float x) {
    return x > 0.04045f ? powf(x * (1.0f / 1.055f) + 0.055f / 1.055f, 2.4f) : x * (1.0f / 12.92f);
}

float linearToSrgb(float x) { return x > 0.0031308f ? 1.055f * powf(x, 1.0f / 2.4f) - 0.055f : x * 12.92f; }

float rec709ToLinear(float x) {
    return x >= 0.081f ? powf(x * (1.0f / 1.099f) + 0.099f / 1.099f, 1.0f / 0.45f) : x * (1.0f / 4.5f);
}

float linearToRec709(float x) { return x >= 0.018f ? 1.099f * powf(x, 0.45f) - 0.099f : x * 4.5f; }

}  // namespace zr::kesto_sdk
