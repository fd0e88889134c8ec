#pragma once

// Colour management: the process-wide colour configuration (an OCIO configuration, or the
// built-in colour spaces "linear", "sRGB" and "Rec709" when there is none), its colour-space
// names, and the conversion of colours and 8-bit images between named colour spaces. "linear"
// always names scene-linear values.

#include "core/Api.h"
#include "core/values/MathColor.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "kesto_sdk/api/Image.h"

namespace zr::kesto_sdk {

/// The library's colour-management entry: static operations over one process-wide colour
/// configuration. No operation throws or fails loudly.
class ZR_API ColorConfig {
public:
    // ---- The configuration ----

    /// Finds and applies an OCIO configuration: an "ocio://" name or a file named by `config`,
    /// the environment variable `config` names (with or without '$' or '%'), the file named in
    /// "ocio.txt" of the user directory, then the `OCIO` variable; else the built-in colour
    /// spaces. The status text says which (never empty); a configuration that fails to load is
    /// reported there and the one in use before stays.
    static String loadOcioConfig(String config);
    /// The colour-space names on offer: "linear", "sRGB", "Rec709", then the configuration's own
    /// (never "default", "rgb" or "RGB", nor a second spelling of a name already listed).
    static StringVector colorSpaces();
    /// The listed name that equals `name` (blanks around either ignored, case ignored), or an
    /// empty String.
    static String findColorSpace(String name);
    /// The colour space that `text` (say a file name) names, as the configurations see it; when
    /// none is named and `byExtension`, "sRGB" for the 8-bit extensions png, jpg, tga and bmp
    /// and "linear" for any other; else an empty String.
    static String parseColorSpace(String text, bool byExtension);

    // ---- Conversions ----

    /// `color` converted from the colour space `from` to `to` (red, green and blue; alpha kept);
    /// unchanged when the spaces are the same or no conversion between them is known.
    static math::RgbaT<double> transform(math::RgbaT<double> color, String from, String to);
    /// transform(color, from, "linear").
    static math::RgbaT<double> colorSpaceToLinear(math::RgbaT<double> color, String from);
    /// transform(color, "linear", to).
    static math::RgbaT<double> linearToColorSpace(math::RgbaT<double> color, String to);

    /// Converts the 8-bit RGBA pixels of `image` in place from `from` to `to` (an empty name is
    /// "sRGB"; alpha kept); false, with an error logged, for an invalid image, a pair without a
    /// conversion or a conversion that failed.
    static bool transform(Image image, String from, String to);
    /// transform(image, from, "linear").
    static bool colorSpaceToLinear(Image image, String from);
    /// transform(image, "linear", to).
    static bool linearToColorSpace(Image image, String to);
};

}  // namespace zr::kesto_sdk
