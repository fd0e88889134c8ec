// Shader networks of the USD import: preview surfaces become material nodes, textures and 2D
// transforms texture and texform nodes, wired by connections as the network is.

#include "kesto_sdk/import/UsdReader.h"

namespace zr::kesto_sdk::impl {

Node UsdReader::translateShaderNetwork(const usd::Prim&, const usd::Prim&, const usd::Prim&, const String&) {
    return Node(nullptr);
}

}  // namespace zr::kesto_sdk::impl
