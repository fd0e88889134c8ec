#pragma once

#include "kesto_sdk/api/OpList.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk {

namespace interfaces {

/// A rasterised SVG picture: the SVG text, an 8-bit RGBA bitmap of a requested size and the
/// status of the last render.
class ZR_API ISvg : public IRefCounted {
public:
#define ZR_OP ZR_DECLARE_INTERFACE_OP
#include "kesto_sdk/api/ops/ISvg.def"
#undef ZR_OP
};

}  // namespace interfaces

}  // namespace zr::kesto_sdk

/// A new empty raster (no SVG text, no bitmap, not ok) without a reference: the first handle
/// that wraps it owns it. Null when it cannot be made.
extern "C" ZR_API zr::kesto_sdk::interfaces::ISvg* impl_createSvg();

namespace zr::kesto_sdk {

/// Handle of a rasterised SVG picture. The default constructor makes a new empty raster; a
/// handle made from a null pointer is null and answers `xres` and `yres` -1, `getPixel`
/// (0, 0, 0, 0), false and empty results.
class ZR_API Svg : public RefersTo<interfaces::ISvg> {
public:
    using RefersTo::RefersTo;
    /// A new empty raster, not ok until a successful render.
    Svg();
    Svg(const Svg&) = default;
    Svg(Svg&&) = default;
    Svg& operator=(const Svg&) = default;
    Svg& operator=(Svg&&) = default;
    ~Svg() override = default;

#define ZR_OP ZR_DECLARE_HANDLE_OP
#include "kesto_sdk/api/ops/ISvg.def"
#undef ZR_OP
};

}  // namespace zr::kesto_sdk
