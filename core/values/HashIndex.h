#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zr::ds {

/// The lookup index of a large HashMap: it files 32-bit places (where the map keeps each entry)
/// under their entries' 64-bit hashes and finds them again. Open addressing over groups of one
/// cache line each: 12 one-byte tags (8 bits of the mixed hash, 0 for a free slot), an overflow
/// byte and the 12 places. A key's probe starts at its home group and moves one group at a
/// time; a key that passes a full group sets one of that group's 8 overflow bits (chosen by 3
/// more bits of its hash), so a lookup stops at the first group whose bit for it is clear. A hit
/// reads one line of the index and then the entry; most misses read that one line only.
/// Erasing frees the slot at once; the overflow bits stay until the next rebuild, which is why
/// slots erased from overflowed groups still count against the load. The index itself holds no
/// keys: the caller confirms each candidate place.
class HashIndex {
public:
    /// Slots per group.
    static constexpr uint32_t kGroupSlots = 12;

    /// One cache line of the index.
    struct alignas(64) Group {
        uint8_t tags[kGroupSlots];      ///< 0: free; otherwise the tag of the place beside it.
        uint8_t overflow;               ///< Bit b: a key with overflow bit b passed this group full.
        uint8_t unused[3];              ///< Always 0, so a 16-byte tag read sees no false tag.
        uint32_t places[kGroupSlots];   ///< The place of each used slot.
    };
    static_assert(sizeof(Group) == 64, "a group is one cache line");

    /// Where a place is filed: its group and slot; a null group when nothing matched.
    struct Spot {
        Group* group = nullptr;  ///< The group, or null.
        uint32_t slot = 0;       ///< The slot within the group.
        /// The place filed there.
        uint32_t place() const { return group->places[slot]; }
    };

    /// No groups; nothing allocated.
    HashIndex() = default;
    HashIndex(const HashIndex&) = delete;
    HashIndex& operator=(const HashIndex&) = delete;
    ~HashIndex() { release(); }

    /// The number of slots; 0 when nothing is allocated.
    uint64_t slots() const { return uint64_t(m_groupCount) * kGroupSlots; }

    /// True when filing one more place (with `live` places filed now) would pass three quarters
    /// of the slots, counting the slots lost to overflowed groups.
    bool wantsRoom(uint32_t live) const {
        return (uint64_t(live) + m_lost + 1) * 4 > slots() * 3;
    }

    /// Replaces the index by an empty one with room for `entries` places at most seven
    /// sixteenths full (so an index that wants room doubles once, not twice), and at least as
    /// many slots as now. Nothing is filed; the old places are dropped.
    void reset(uint64_t entries) {
        uint32_t groups = m_groupCount < kFirstGroups ? kFirstGroups : m_groupCount;
        while (entries * 16 > uint64_t(groups) * kGroupSlots * 7) groups *= 2;
        Group* fresh = static_cast<Group*>(::operator new(sizeof(Group) * groups, std::align_val_t(64)));
        std::memset(static_cast<void*>(fresh), 0, sizeof(Group) * groups);
        release();
        m_groups = fresh;
        m_groupCount = groups;
        m_lost = 0;
    }

    /// Frees the groups.
    void release() {
        if (m_groups) ::operator delete(m_groups, std::align_val_t(64));
        m_groups = nullptr;
        m_groupCount = 0;
        m_lost = 0;
    }

    /// The spot of the first place filed under `h` for which `same(place)` is true, or a null
    /// spot.
    template <class Same>
    Spot find(uint64_t h, Same&& same) const {
        const uint64_t mixed = mix(h);
        const uint8_t tag = tagOf(mixed);
        const uint8_t bit = overflowBitOf(mixed);
        const uint32_t mask = m_groupCount - 1;
        uint32_t g = home(mixed);
        for (uint32_t visited = 0; visited <= mask; ++visited) {
            Group& group = m_groups[g];
            for (uint32_t hits = match(group, tag); hits; hits &= hits - 1) {
                const uint32_t k = uint32_t(__builtin_ctz(hits));
                if (same(group.places[k])) return Spot{&group, k};
            }
            if (!(group.overflow & bit)) break;
            g = (g + 1) & mask;
        }
        return Spot{};
    }

    /// Files `place` under `h` in the first free slot of its probe; the index must have room.
    void insert(uint64_t h, uint32_t place) {
        const uint64_t mixed = mix(h);
        const uint32_t mask = m_groupCount - 1;
        for (uint32_t g = home(mixed);; g = (g + 1) & mask) {
            Group& group = m_groups[g];
            if (const uint32_t free = match(group, 0)) {
                const uint32_t k = uint32_t(__builtin_ctz(free));
                group.tags[k] = tagOf(mixed);
                group.places[k] = place;
                return;
            }
            group.overflow |= overflowBitOf(mixed);
        }
    }

    /// Starts fetching the home group of `h`, for a coming insert().
    void prefetch(uint64_t h) const { __builtin_prefetch(m_groups + home(mix(h)), 1); }

    /// Frees the slot at `spot` (found by find()).
    void erase(Spot spot) {
        spot.group->tags[spot.slot] = 0;
        if (spot.group->overflow) ++m_lost;  // probes may still pass here: the slot stays counted
    }

    /// Exchanges the contents with `other`.
    void swap(HashIndex& other) noexcept {
        std::swap(m_groups, other.m_groups);
        std::swap(m_groupCount, other.m_groupCount);
        std::swap(m_lost, other.m_lost);
    }

private:
    static constexpr uint32_t kFirstGroups = 4;
    static constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ULL;
    static constexpr uint32_t kAllSlots = (1u << kGroupSlots) - 1;

    // Fibonacci mixing, so hashes that share their low bits (one bucket of the map, or keys
    // that are plain counters) still spread. The home group is the top bits of the mixed hash,
    // the tag and the overflow bit come from its middle.
    static uint64_t mix(uint64_t h) { return h * kGolden; }
    uint32_t home(uint64_t mixed) const { return uint32_t(mixed >> (33 + __builtin_clz(m_groupCount))); }
    static uint8_t tagOf(uint64_t mixed) {
        const uint8_t t = uint8_t(mixed >> 32);
        return t == 0 ? 1 : t;
    }
    static uint8_t overflowBitOf(uint64_t mixed) { return uint8_t(1u << ((mixed >> 40) & 7)); }

    // Bit k set when tag k of `group` equals `tag`.
    static uint32_t match(const Group& group, uint8_t tag) {
#if defined(__SSE2__)
        const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(group.tags));
        return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(tag))))) & kAllSlots;
#else
        uint32_t m = 0;
        for (uint32_t k = 0; k < kGroupSlots; ++k) m |= uint32_t(group.tags[k] == tag) << k;
        return m;
#endif
    }

    Group* m_groups = nullptr;
    uint32_t m_groupCount = 0;  // a power of two, or 0
    uint32_t m_lost = 0;        // erased slots of overflowed groups since the last reset
};

}  // namespace zr::ds
