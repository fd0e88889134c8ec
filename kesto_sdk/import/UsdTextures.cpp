// Texture and 2D transform shaders of the USD import: texture nodes by the input they feed,
// and texform nodes for UV transforms and wrap modes.

#include "kesto_sdk/import/UsdReader.h"

namespace zr::kesto_sdk::impl {

Node UsdReader::readUvTexture(const usd::Prim&, const usd::Prim&, const usd::Prim&, const String&, const String&,
                              const String&) {
    return Node(nullptr);
}

Node UsdReader::readTransform2d(const usd::Prim&, const usd::Prim&, const usd::Prim&, const String&, const String&) {
    return Node(nullptr);
}

}  // namespace zr::kesto_sdk::impl
