#pragma once

// The table of the colour management module (OpenImageIO over OpenColorIO): the process-wide
// colour configuration, its colour-space names and the conversions it provides. Finding a
// configuration file and the library's own transfer curves stay in the library.

#include <cstdint>

#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "kesto_sdk/modules/PackageModules.h"

namespace zr::kesto_sdk::impl {

/// The colour spaces that head every colour-space list, whatever the configuration holds.
inline StringVector builtInColorSpaces() { return StringVector{"linear", "sRGB", "Rec709"}; }

struct ColorModule {
    ModuleHeader header;
    /// resetColorConfig of ColorConfigState.h.
    bool (*resetConfig)(const String& path, bool takeBuiltIns, String& error);
    /// A copy of the colour-space list, filled first when it is empty.
    StringVector (*colorSpaces)();
    /// The colour space that OpenColorIO's current configuration, then the configuration in use,
    /// finds named in `text`; empty when neither does.
    String (*parseColorSpace)(const String& text);
    /// Converts the three packed floats at `rgb` from `from` to `to` through the configuration in
    /// use; false, `rgb` untouched, when it has no processor for the pair.
    bool (*transformColor)(const String& from, const String& to, float* rgb);
    /// Converts `width` by `height` 8-bit R, G, B, A pixels in place; false (logged) when the pair
    /// has no processor or the conversion failed.
    bool (*convertImage)(unsigned char* rgba8, int width, int height, const String& from, const String& to);
};

}  // namespace zr::kesto_sdk::impl
