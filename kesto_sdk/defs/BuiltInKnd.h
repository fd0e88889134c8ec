#pragma once

#include "core/Api.h"
#include "core/values/String.h"

namespace zr::kesto_sdk::impl {

/// The library's built-in node-definition text ("kesto_nodes.knd"), inflated from the copy
/// compressed into the library on first use, once per process; every caller shares one body.
/// Empty only when the embedded stream is damaged (logged once as an error).
ZR_API String builtInKndText();

}  // namespace zr::kesto_sdk::impl
