#pragma once

#include "usd/stage/Stage.h"

// Camera values as a Camera prim's attributes give them (fallbacks included).

namespace zr::usd {

struct CameraValues {
    float focalLength = 50.0f;
    float focusDistance = 0.0f;
    float fStop = 0.0f;
    float horizontalAperture = 20.955f;
    float horizontalApertureOffset = 0.0f;
    float verticalAperture = 15.2908f;
    float verticalApertureOffset = 0.0f;
    /// "perspective" or "orthographic".
    String projection = "perspective";
    Float2 clippingRange{1.0f, 1000000.0f};
};

/// True, filling `out`, when `camera` is a Camera prim; the values at `time`.
bool cameraValues(const Prim& camera, Time time, CameraValues& out);

}  // namespace zr::usd
