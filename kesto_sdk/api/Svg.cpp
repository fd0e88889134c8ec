/*
 * Makes the Svg handle's default constructor wrap a new raster from impl_createSvg and generates
 * every ISvg forwarding body from the operation list.
 */
#include "kesto_sdk/api/Svg.h"

#include "kesto_sdk/api/internal/HandleForwarding.h"

namespace zr::kesto_sdk {

Svg::Svg() : RefersTo(impl_createSvg()) {}

#define ZR_OP ZR_DEFINE_HANDLE_OP
#define ZR_HANDLE_CLASS Svg
#define ZR_HANDLE_TARGET m_ptr
#include "kesto_sdk/api/ops/ISvg.def"
#undef ZR_HANDLE_TARGET
#undef ZR_HANDLE_CLASS
#undef ZR_OP

}  // namespace zr::kesto_sdk
