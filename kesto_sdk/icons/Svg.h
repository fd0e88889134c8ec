#pragma once

// The raster behind the public Svg handle: an SVG text drawn into an 8-bit bitmap of a requested
// size, with the text, the bitmap and the status of the last render.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Api.h"
#include "core/values/String.h"
#include "kesto_sdk/api/RefCounted.h"
#include "kesto_sdk/api/Svg.h"
#include "kesto_sdk/icons/SvgDrawing.h"

namespace zr::kesto_sdk::impl {

/// A rasterised SVG. Its pixels are straight 8-bit bytes, R, G, B, A in memory when bgr() is
/// true and B, G, R, A when it is false. Not locked: one thread uses an object at a time.
class ZR_API Svg final : public Counted<interfaces::ISvg> {
public:
    /// An empty raster without references: the first handle takes the first one.
    Svg();

#define ZR_OP(Kind, HandleResult, InterfaceResult, name, HandleParams, InterfaceParams, CallArgs, Neutral) \
    InterfaceResult name InterfaceParams override;
#include "kesto_sdk/api/ops/ISvg.def"
#undef ZR_OP

    /// Live raster objects in the process; for leak checks.
    static int64_t liveCount();

private:
    ~Svg() override;
    bool fail(const char* status);

    String m_svg;
    bool m_ok = false;
    String m_status;
    unsigned int m_background = 0;
    bool m_bgr = false;
    std::unique_ptr<SvgDocument> m_document;
    int m_width = 0;
    int m_height = 0;
    std::vector<unsigned char> m_pixels;
};

}  // namespace zr::kesto_sdk::impl
