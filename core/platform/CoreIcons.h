#pragma once

#include "core/Api.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"

// The core's user-interface icons for host front ends, as SVG 1.1 documents.

namespace zr::icons {

/// The SVG document of the icon named exactly `name`; the fallback drawing (a grey question
/// mark) for any other name.
ZR_API String svgIcon(String name);
/// The SVG document of the core icon named exactly `name`; empty when there is none.
ZR_API String findSvgIcon(const String& name);
/// The names of the core icons, sorted ascending; a new vector on every call.
ZR_API StringVector svgIconNames();

}  // namespace zr::icons
