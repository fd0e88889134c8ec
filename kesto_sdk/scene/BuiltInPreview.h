#pragma once

#include "core/Api.h"
#include "core/values/Vector.h"

namespace zr::kesto_sdk::impl {

/// The library's preview scene archive (".ksz"), inflated from the copy compressed into the
/// library on first use, once per process. Empty only when the embedded stream is damaged
/// (logged once as an error).
ZR_API const ds::Vector<unsigned char>& builtInPreviewKsz();

}  // namespace zr::kesto_sdk::impl
