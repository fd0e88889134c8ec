#pragma once

// What the small open-addressing tables of the node graph share: Fibonacci hashing to a home
// slot and the move of every entry into a table of another size.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zr::kesto_sdk::impl::probing {

/// The shift that maps a 64-bit product onto a table of `slots` slots (a power of two).
inline unsigned shiftFor(size_t slots) {
    unsigned shift = 64;
    for (size_t n = slots; n > 1; n /= 2) --shift;
    return shift;
}

/// The home slot of `hash`: Fibonacci hashing, so that keys sharing their low bits (node
/// addresses, similar names) spread over the table.
inline size_t home(uint64_t hash, unsigned shift) { return size_t((hash * 0x9E3779B97F4A7C15ull) >> shift); }

/// Replaces `slots` by `count` free slots and puts every occupied old slot at the first free
/// place from its home (`homeOf`, computed for the new size).
template <class Slot, class Occupied, class HomeOf>
void moveInto(std::vector<Slot>& slots, size_t count, Occupied occupied, HomeOf homeOf) {
    std::vector<Slot> old(count);
    old.swap(slots);
    const size_t mask = count - 1;
    for (const Slot& slot : old) {
        if (!occupied(slot)) continue;
        size_t at = homeOf(slot);
        while (occupied(slots[at])) at = (at + 1) & mask;
        slots[at] = slot;
    }
}

}  // namespace zr::kesto_sdk::impl::probing
