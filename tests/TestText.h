#pragma once

#include <string>

#include "core/values/String.h"

namespace zr::test {

/// The bytes of a String, for comparisons and failure messages.
inline std::string bytesOf(const zr::String& s) { return std::string(s.buf(), s.len()); }

}  // namespace zr::test
