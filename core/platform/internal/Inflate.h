#pragma once

#include <cstdint>

#include "core/values/Vector.h"

// Shared by the block readers of memory and files: one streaming inflate whose time and memory
// follow the real output, never a size that a header claims.

namespace zr::impl {

/// Deflate's best ratio is about 1032:1 (long runs of one byte), so no genuine stream of
/// `zlibBytes` bytes inflates to more than this; a header claiming more is damaged or hostile.
inline bool plausibleInflatedSize(uint64_t zlibBytes, uint64_t rawBytes) {
    constexpr uint64_t kMaxRatio = 1032;
    return zlibBytes >= UINT64_MAX / kMaxRatio || rawBytes <= zlibBytes * kMaxRatio;
}

enum class Inflated {
    Ok,       ///< the stream ended cleanly (with `exact`, at exactly the size asked for)
    Damaged,  ///< not zlib, a data or checksum error, cut short, or out of memory
    Shorter,  ///< `exact`: the stream ended cleanly before the size asked for
    Longer,   ///< `exact`: the stream goes on past the size asked for
};

/// Inflates the one zlib stream at `in`. With `exact`, the stream must give exactly `size`
/// bytes: inflating stops at the first byte past it. Otherwise `size` (0: unknown) only sizes
/// the first allocation. On Ok `out` holds the bytes (capacity = size); `produced` is the count
/// reached either way.
Inflated inflateStream(const unsigned char* in, uint64_t inSize, uint64_t size, bool exact,
                       ds::Vector<unsigned char>& out, uint64_t& produced);

/// Parses a run of decimal digits (nothing else, at least one) that fits 64 bits.
bool parseDecimal(const char* text, uint64_t n, uint64_t& value);

}  // namespace zr::impl
