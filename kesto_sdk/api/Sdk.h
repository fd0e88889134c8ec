#pragma once

// What the library says about itself, and the camera film fit as text.

#include <cstdint>

#include "core/Api.h"
#include "core/values/String.h"
#include "core/values/Version.h"

namespace zr {

/// The version of the scene library: 26.4.0.0.
ZR_API Version kestoSdkVersion();

}  // namespace zr

/// The time the scene library was built, in seconds since 1970-01-01 00:00:00 UTC.
extern "C" ZR_API uint64_t kestoSdkBuildDate();

/// True when the library's own module exports the marker of the core node implementations.
extern "C" ZR_API bool impl_kestoCoreNodesLinked();

namespace zr::kesto_sdk {

/// How a camera fits its sensor to the rendered image.
enum class FilmFit : int32_t {
    Horizontal = 0,
    Vertical = 1,
    Fill = 2,
    Overscan = 3,
};

/// "vertical", "fill" or "overscan", ignoring ASCII case and blanks around the word; anything
/// else is Horizontal.
ZR_API FilmFit filmFitFromString(String text);
/// "vertical", "fill", "overscan", and "horizontal" for every other value.
ZR_API String filmFitToString(FilmFit fit);

}  // namespace zr::kesto_sdk
