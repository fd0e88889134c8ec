#pragma once

#include <cstdint>

#include "core/values/String.h"

namespace zr::impl {

/// A running SHA-256: bytes fed in pieces of any size give the digest of one pass. The digest
/// of a file (core/platform/FileDigest.cpp) reads it through this in chunks.
class Sha256 {
public:
    Sha256();
    void feed(const unsigned char* data, uint64_t size);
    /// The digest as 64 upper-case hexadecimal digits.
    zr::String finish();

private:
    uint32_t m_state[8];
    unsigned char m_block[64] = {};
    uint64_t m_held = 0;
    uint64_t m_total = 0;
};

}  // namespace zr::impl
