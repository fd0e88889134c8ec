#pragma once

#include <string>
#include <vector>

#include "core/values/String.h"
#include "core/values/StringVector.h"

namespace zr::test {

/// The bytes of a String, for comparisons and failure messages.
inline std::string bytesOf(const zr::String& s) { return std::string(s.buf(), s.len()); }

/// The texts of a StringVector, in order, for comparisons with a list of expected lines.
inline std::vector<std::string> linesOf(const zr::StringVector& v) {
    std::vector<std::string> out;
    for (uint64_t i = 0; i < v.size(); ++i) out.push_back(v[i].buf());
    return out;
}

}  // namespace zr::test
