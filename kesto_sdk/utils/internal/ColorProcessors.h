#pragma once

// The colour processors of the library's own for the sRGB and Rec. 709 transfer curves, and the
// choice of a processor for a pair of colour-space names.

#include <OpenImageIO/color.h>

#include "core/Api.h"
#include "core/values/String.h"

namespace zr::kesto_sdk::impl {

// Each processor converts the first three channels of every pixel (red, green and blue) and
// leaves the others, alpha among them, alone. Strides are in bytes, as OpenImageIO gives them.
// The sRGB pair converts the three channels of a packed pixel together as one four-lane vector
// with OpenImageIO's approximate power (the form image conversion runs); any other layout, and
// the Rec. 709 pair always, uses the exact curves of TransferCurves.h.

#define ZR_COLOR_PROCESSOR(Name)                                                                       \
    class ZR_API Name final : public OIIO::ColorProcessor {                                            \
    public:                                                                                            \
        bool isNoOp() const override { return false; }                                                 \
        bool hasChannelCrosstalk() const override { return false; }                                    \
        void apply(float* data, int width, int height, int channels, OIIO::stride_t chanstride,        \
                   OIIO::stride_t xstride, OIIO::stride_t ystride) const override;                     \
    };
ZR_COLOR_PROCESSOR(ColorProcessor_sRGB_to_linear)
ZR_COLOR_PROCESSOR(ColorProcessor_linear_to_sRGB)
ZR_COLOR_PROCESSOR(ColorProcessor_Rec709_to_linear)
ZR_COLOR_PROCESSOR(ColorProcessor_linear_to_Rec709)
#undef ZR_COLOR_PROCESSOR

/// The processor converting from `from` to `to` (names compared ignoring case): one of the four
/// shared built-in processors for sRGB or Rec709 to or from "linear", else the one `config`
/// makes from its OCIO configuration; empty when there is none.
ZR_API OIIO::ColorProcessorHandle colorProcessor(const OIIO::ColorConfig& config, const String& from,
                                                 const String& to, const String& contextKey,
                                                 const String& contextValue);

}  // namespace zr::kesto_sdk::impl
