#pragma once

// Which current-state index a scene can select.

#include <cstdint>

namespace zr::kesto_sdk::impl {

/// How many elements one look at the current state may add to the global node's "states": an
/// absurd index does not allocate a huge array.
inline constexpr uint64_t kMaxNewStates = 65536;

/// Whether a global node whose "states" holds `count` elements can select state `index`.
inline bool stateIndexFits(uint64_t index, uint64_t count) {
    return index < count || index - count < kMaxNewStates;
}

}  // namespace zr::kesto_sdk::impl
