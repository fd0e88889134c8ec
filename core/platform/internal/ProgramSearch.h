#pragma once

#include "core/values/String.h"

namespace zr::impl {

/// The first executable regular file `name` in an absolute directory of PATH; empty when none.
/// Relative entries (an empty one means the current directory) are skipped, so that a helper
/// program is never run from wherever the host happens to stand.
zr::String findProgram(const char* name);

}  // namespace zr::impl
