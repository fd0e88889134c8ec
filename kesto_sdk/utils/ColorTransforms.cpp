// Converting colours and 8-bit images between named colour spaces.

#include <climits>
#include <cstdint>

#include "core/platform/Log.h"
#include "kesto_sdk/api/ColorConfig.h"
#include "kesto_sdk/utils/TransferCurves.h"
#include "kesto_sdk/modules/ColorModule.h"

namespace zr::kesto_sdk {

namespace {

using Rgba = math::RgbaT<double>;

bool named(const String& name, const char* wanted) { return name.compareNoCase(String(wanted)) == 0; }

// `color` with `curve` applied to red, green and blue in single precision; alpha kept.
Rgba withCurve(Rgba color, float (*curve)(float)) {
    for (int c = 0; c < 3; ++c) color[c] = double(curve(float(color[c])));
    return color;
}

// The transfer curve between a built-in encoded space and "linear", or null.
using Curve = float (*)(float);
Curve inlineCurve(const String& from, const String& to) {
    if (named(to, "linear")) {
        if (named(from, "srgb")) return srgbToLinear;
        if (named(from, "rec709")) return rec709ToLinear;
    } else if (named(from, "linear")) {
        if (named(to, "srgb")) return linearToSrgb;
        if (named(to, "rec709")) return linearToRec709;
    }
    return nullptr;
}

Rgba transformColor(Rgba color, const String& from, const String& to) {
    if (from.compareNoCase(to) == 0) return color;
    if (Curve curve = inlineCurve(from, to)) return withCurve(color, curve);
    // Every other pair goes through the configuration; without the module there is no processor.
    const impl::ColorModule* module = impl::colorModule();
    float rgb[3] = {float(color.r), float(color.g), float(color.b)};
    if (!module || !module->transformColor(from, to, rgb)) return color;
    for (int c = 0; c < 3; ++c) color[c] = double(rgb[c]);
    return color;
}

bool convertImageColor(const Image& image, String from, String to) {
    if (!image.isValid()) return false;
    if (from.isEmpty()) from = "sRGB";
    if (to.isEmpty()) to = "sRGB";
    if (from == to) return true;
    if (image.width() > uint64_t(INT_MAX) || image.height() > uint64_t(INT_MAX)) {
        logError("Conversion from '%s' to '%s' failed: %s", from.buf(), to.buf(), "the image is too large");
        return false;
    }
    // The image's own 8-bit RGBA pixels, converted in place; its float pixels are not touched.
    // Without the module no pair has a processor.
    const impl::ColorModule* module = impl::colorModule();
    if (!module) {
        logError("Cannot convert from '%s' to '%s'.", from.buf(), to.buf());
        return false;
    }
    return module->convertImage(reinterpret_cast<unsigned char*>(image.rgba8()), int(image.width()),
                                int(image.height()), from, to);
}

}  // namespace

Rgba ColorConfig::transform(Rgba color, String from, String to) {
    try {
        return transformColor(color, from, to);
    } catch (...) {
        return color;
    }
}

Rgba ColorConfig::colorSpaceToLinear(Rgba color, String from) { return transform(color, from, "linear"); }

Rgba ColorConfig::linearToColorSpace(Rgba color, String to) { return transform(color, "linear", to); }

bool ColorConfig::transform(Image image, String from, String to) {
    try {
        return convertImageColor(image, from, to);
    } catch (...) {
        logError("Conversion from '%s' to '%s' failed.", from.buf(), to.buf());
        return false;
    }
}

bool ColorConfig::colorSpaceToLinear(Image image, String from) { return transform(image, from, "linear"); }

bool ColorConfig::linearToColorSpace(Image image, String to) { return transform(image, "linear", to); }

}  // namespace zr::kesto_sdk
