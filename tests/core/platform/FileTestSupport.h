#pragma once

#include <string>

#include "core/platform/ScratchDir.h"

namespace zr::test {

/// The bytes of a golden file below tests/data/files.
inline std::string golden(const std::string& name) {
    return readFile(std::string(KESTO_TEST_DATA) + "/files/" + name);
}

/// A string of raw bytes from a list of values (so that NUL and high bytes read plainly).
inline std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

/// Eight little-endian bytes.
inline std::string le64(uint64_t v) {
    std::string out;
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>(v >> (8 * i)));
    return out;
}

}  // namespace zr::test
