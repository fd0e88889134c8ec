#pragma once

#include <cstdint>

#include "core/Api.h"

namespace zr {

/// Passed as the size to hash a NUL-terminated text up to its terminator.
inline constexpr uint64_t kHashToNul = ~uint64_t(0);

/// The library's 64-bit hash of `size` bytes: SpookyHash V2 (128-bit form, both seeds 424242),
/// first result word. 0 for a null `data`; `kHashToNul` hashes up to the first NUL.
ZR_API uint64_t hash(const char* data, uint64_t size);

}  // namespace zr
