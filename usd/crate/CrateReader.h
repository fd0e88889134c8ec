#pragma once

#include <memory>
#include <string_view>

#include "core/values/String.h"

// Binary crate layers (.usdc, and the crate members of .usdz packages) read into the same layer
// data the text reader fills.

namespace zr::usd {

class Diagnostics;
class Layer;

namespace crate {

/// True when `bytes` start as a crate file does.
bool isCrate(std::string_view bytes);

/// The layer held by the crate bytes `bytes` of the file or member named `identifier`; null,
/// with exactly one error posted to `diagnostics`, when the file is damaged or of a version
/// this reader does not read (0.3.0, or after 0.11.0). Versions 0.0.1 to 0.11.0 are read.
std::shared_ptr<Layer> readLayer(std::string_view bytes, const String& identifier, Diagnostics& diagnostics);

}  // namespace crate
}  // namespace zr::usd
