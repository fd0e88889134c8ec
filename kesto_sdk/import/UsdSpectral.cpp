// Spectral materials of the USD import: dielectrics and conductors whose preview surface
// carries measured spectra, with the nodes that hold them.

#include "kesto_sdk/import/UsdReader.h"

namespace zr::kesto_sdk::impl {

Node UsdReader::readSpectralMaterial(const String&, const usd::Prim&, const String&, const String&,
                                     const SpectralSurface&) {
    return Node(nullptr);
}

}  // namespace zr::kesto_sdk::impl
