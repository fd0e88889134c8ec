#pragma once

#include "kesto_sdk/api/OpList.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk {

namespace interfaces {

/// A rasterised SVG picture.
class ZR_API ISvg : public IRefCounted {
public:
#define ZR_OP ZR_DECLARE_INTERFACE_OP
#include "kesto_sdk/api/ops/ISvg.def"
#undef ZR_OP
};

}  // namespace interfaces

/// Handle of a rasterised SVG picture.
class ZR_API Svg : public RefersTo<interfaces::ISvg> {
public:
    using RefersTo::RefersTo;
    Svg() = default;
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
