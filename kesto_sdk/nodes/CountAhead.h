#pragma once

// Taking or dropping references over a long list of objects that are not in cache: each count
// is an atomic write that waits for its object's line, so a walk asks for the lines of the
// objects a few places on while it counts, and their misses overlap.

#include <cstdint>

namespace zr::kesto_sdk::impl {

/// How many places ahead of its position a counting walk asks for lines.
inline constexpr uint64_t kCountAhead = 16;

/// Asks for the line of `object`'s reference count, to be written soon.
inline void fetchCountLine(const void* object) {
    const char* p = static_cast<const char*>(object);
    __builtin_prefetch(p, 1);
    __builtin_prefetch(p + sizeof(void*), 1);  // the count, when the object straddles a line
}

}  // namespace zr::kesto_sdk::impl
