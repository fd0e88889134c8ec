// Preview surfaces of the USD import: a UsdPreviewSurface shader becomes an uber, quick, PBR or
// emitter material node, or a spectral one when it carries measured data.

#include "kesto_sdk/import/UsdReader.h"

namespace zr::kesto_sdk::impl {

Node UsdReader::readPreviewSurface(const usd::Prim&, const usd::Prim&, const usd::Prim&, const String&, const String&) {
    return Node(nullptr);
}

}  // namespace zr::kesto_sdk::impl
