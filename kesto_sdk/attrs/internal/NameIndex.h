#pragma once

// A hashed index over the names of an ordered list (the inputs of a node, the members of an
// object input), so that a lookup by name costs the same for ten entries or a hundred thousand.
// The index holds positions only; the list stays the owner of its entries and the judge of
// every match, so a stale index can cost a rebuild but never yields a wrong entry.
//
// The whole index is one word in its owner: short lists keep one tag byte per entry in the word
// itself, so a lookup reads the one entry whose tag matches instead of every entry before it;
// longer lists keep a pointer to one block (a small header, then the slots) with the block's
// size beside it, so that the header and the slot a lookup needs are fetched together.

#include <atomic>
#include <cstdint>

#include "core/Api.h"
#include "core/values/String.h"
#include "kesto_sdk/attrs/internal/FoldedName.h"

namespace zr::kesto_sdk::impl {

/// Which entry a lookup answers when several names match.
enum class NameMatch {
    /// The first entry whose name equals the name ignoring ASCII case.
    IgnoreCase,
    /// The first entry whose name equals the name exactly; else the first equal ignoring case.
    ExactFirst,
};

/// Positions of names in a list, by folded hash. Lists shorter than kDirectLimit keep one tag
/// byte per entry inline; longer ones a table (open addressing, linear probing) made at the
/// first lookup that needs it. Tags and table are made again at the first lookup after the list
/// changed in a way the index was not told of step by step.
class ZR_API NameIndex {
public:
    static constexpr uint64_t kDirectLimit = 8;

    NameIndex() = default;
    NameIndex(const NameIndex&) = delete;
    NameIndex& operator=(const NameIndex&) = delete;
    ~NameIndex() { clear(); }

    /// The position of `name` among the `count` names of the list (`nameAt(i)` returns the name
    /// at position i as a `const String&`), or -1 when none matches.
    template <class NameAt>
    int64_t find(const String& name, uint64_t count, NameAt&& nameAt, NameMatch match) {
        uint64_t word = m_word.load(std::memory_order_relaxed);
        if (count < kDirectLimit) {
            if (!isTagged(word, count)) word = retag(count, nameAt);
            return findTagged(word, name, count, nameAt, match);
        }
        if (count >= kMaxIndexed) return scan(name, count, nameAt, match);
        if (!isTable(word) || !tableOf(word)->current(count)) word = rebuild(count, nameAt);
        return findInTable(word, name, count, nameAt, match);
    }

    /// Tags the `count` names of a list up front when it is short enough to be tagged and not
    /// tagged yet, so that its first lookup need not read them all.
    template <class NameAt>
    void tagAll(uint64_t count, NameAt&& nameAt) {
        if (count < kDirectLimit && !isTagged(m_word.load(std::memory_order_relaxed), count)) retag(count, nameAt);
    }

    /// Indexes the `count` names of a list up front when they are not indexed yet: tags for a
    /// short list, a table for a longer one, so that a copy of the list can share it.
    template <class NameAt>
    void indexAll(uint64_t count, NameAt&& nameAt) {
        tagAll(count, nameAt);
        const uint64_t word = m_word.load(std::memory_order_relaxed);
        if (count >= kDirectLimit && count < kMaxIndexed && !(isTable(word) && tableOf(word)->current(count)))
            rebuild(count, nameAt);
    }

    /// Takes over the tags of `other`, which indexes a list with the same names in the same
    /// order (a copy's); nothing when `other` holds no tags for `count` names.
    void copyTags(const NameIndex& other, uint64_t count) {
        const uint64_t word = other.m_word.load(std::memory_order_relaxed);
        if (isTagged(word, count)) replace(word);
    }

    /// The same for tags, and a share of the table when `other` holds one for `count` names: the
    /// table then stays as it is while both hold it, and the first of them whose list changes
    /// lets go of it.
    void shareIndex(const NameIndex& other, uint64_t count);

    /// The list gained `name` at its end and now holds `count` names. Keeps the index in step
    /// when it was up to date; otherwise it is rebuilt at the next lookup.
    void appended(const String& name, uint64_t count);

    /// The list changed in another way (removal, renaming, wholesale replacement): the index is
    /// rebuilt at the next lookup.
    void invalidate();

    /// Frees the index storage.
    void clear();

    /// The same answer as find() by a walk over the names, without an index.
    template <class NameAt>
    static int64_t scan(const String& name, uint64_t count, NameAt& nameAt, NameMatch match) {
        int64_t folded = -1;
        for (uint64_t i = 0; i < count; ++i)
            if (settles(nameAt(i), name, match, i, folded)) return static_cast<int64_t>(i);
        return folded;
    }

private:
    // Judges the name at position `pos` (candidates come in the order of their positions): true
    // when it is the answer; a match ignoring case only is kept in `folded` if it is the first,
    // the answer of an ExactFirst lookup unless an exact match comes after it.
    static bool settles(const String& candidate, const String& name, NameMatch match, uint64_t pos, int64_t& folded) {
        if (!equalIgnoringCase(candidate, name)) return false;
        if (match == NameMatch::IgnoreCase || equalExactly(candidate, name)) return true;
        if (folded < 0) folded = static_cast<int64_t>(pos);
        return false;
    }

    static constexpr uint64_t kMaxIndexed = 0xFFFFFFFFull;

    // The word: 0 holds nothing. With the top bit set it holds tags: bits 56-62 the number of
    // entries tagged, byte i (i < 7) the tag of entry i. Otherwise it is the table's address
    // (aligned to kTableAlign) plus log2 of its slot count, which keeps it a pointer into the
    // table for leak checkers.
    static constexpr uint64_t kTagsBit = uint64_t(1) << 63;
    static constexpr uint64_t kTableAlign = 64;
    static uint8_t tagOf(uint64_t hash) { return static_cast<uint8_t>(hash >> 56); }
    static bool isTagged(uint64_t word, uint64_t count) { return (word & kTagsBit) && ((word >> 56) & 0x7F) == count; }
    static bool isTable(uint64_t word) { return word != 0 && !(word & kTagsBit); }

    // The high half of the folded hash (the low bits choose the slot) and the position + 1;
    // 0 marks a free slot. Lists never hold 2^32 entries.
    struct Slot {
        uint32_t tag;
        uint32_t pos;
    };
    // The table's header; its slots follow it in the same block.
    struct Table {
        uint64_t count = 0;
        bool valid = false;
        // The indexes that hold the table: one that changes it in place holds it alone.
        std::atomic<uint32_t> holders{1};
        bool current(uint64_t listCount) const { return valid && count == listCount; }
        Slot* slots() { return reinterpret_cast<Slot*>(this + 1); }
        const Slot* slots() const { return reinterpret_cast<const Slot*>(this + 1); }
    };
    static_assert(sizeof(Table) % alignof(Slot) == 0, "slots follow the header aligned");
    static Table* tableOf(uint64_t word) { return reinterpret_cast<Table*>(word & ~(kTableAlign - 1)); }
    static uint64_t slotCount(uint64_t word) { return uint64_t(1) << (word & (kTableAlign - 1)); }

    // Bit 8i+7 set when tag byte i (i < count) of `word` is `tag`.
    static uint64_t tagHits(uint64_t word, uint8_t tag, uint64_t count) {
        const uint64_t low = ~folded::kHighBits;
        const uint64_t x = word ^ (folded::kOnes * tag);  // a zero byte where the tag is
        // The high bit of a byte is left clear by the sum only when its low bits are all 0.
        const uint64_t zero = ~(((x & low) + low) | x | low);
        return zero & ((uint64_t(1) << (8 * count)) - 1);
    }

    template <class NameAt>
    static int64_t findTagged(uint64_t word, const String& name, uint64_t count, NameAt& nameAt, NameMatch match) {
        // Names equal ignoring case have equal tags: only the entries of the name's tag are read.
        int64_t folded = -1;
        for (uint64_t hits = tagHits(word, tagOf(foldedHash(name)), count); hits; hits &= hits - 1) {
            const uint64_t i = uint64_t(__builtin_ctzll(hits)) / 8;
            if (settles(nameAt(i), name, match, i, folded)) return static_cast<int64_t>(i);
        }
        return folded;
    }

    template <class NameAt>
    int64_t findInTable(uint64_t word, const String& name, uint64_t count, NameAt& nameAt, NameMatch match) {
        // Names equal ignoring case share their hash, so they sit along one probe; as the table
        // only ever gains the list's entries in order, they sit there in the order of their
        // positions, and the first match along the probe is the list's first.
        const uint64_t h = foldedHash(name);
        const Slot* slots = tableOf(word)->slots();
        const uint32_t tag = static_cast<uint32_t>(h >> 32);
        const uint64_t mask = slotCount(word) - 1;
        int64_t folded = -1;
        for (uint64_t i = h & mask;; i = (i + 1) & mask) {
            const Slot& s = slots[i];
            if (s.pos == 0) return folded;
            if (s.tag != tag || s.pos - 1 >= count) continue;
            if (settles(nameAt(s.pos - 1), name, match, s.pos - 1, folded)) return static_cast<int64_t>(s.pos - 1);
        }
    }

    // Tags the first `count` (< kDirectLimit) names afresh; answers the new word. Out of line, as
    // rebuild(): a lookup's own path stays short.
    template <class NameAt>
    [[gnu::noinline]] uint64_t retag(uint64_t count, NameAt& nameAt) {
        uint64_t word = kTagsBit | (count << 56);
        for (uint64_t i = 0; i < count; ++i) {
            const String& n = nameAt(i);
            word |= uint64_t(tagOf(foldedHash(n))) << (8 * i);
        }
        replace(word);
        return word;
    }

    template <class NameAt>
    [[gnu::noinline]] uint64_t rebuild(uint64_t count, NameAt& nameAt) {
        const uint64_t word = reset(count);
        Table* table = tableOf(word);
        for (uint64_t i = 0; i < count; ++i) {
            const String& n = nameAt(i);
            insert(word, foldedHash(n), i);
        }
        table->count = count;
        table->valid = true;
        return word;
    }

    // Stores `word`, letting go of the table the old word held (the last holder frees it).
    void replace(uint64_t word);
    // Whether the table of `word` is held by another index too, and so must not change.
    static bool shared(uint64_t word) { return tableOf(word)->holders.load(std::memory_order_acquire) > 1; }
    // A new empty table for at least `count` entries at most half full, in place of the old
    // index; answers the new word.
    uint64_t reset(uint64_t count);
    static void insert(uint64_t word, uint64_t hash, uint64_t pos);

    // Atomic so that lookups from several threads, which may each make the tags of a short list,
    // store the same word without a data race; relaxed, as no other memory is published by it.
    std::atomic<uint64_t> m_word{0};
};

}  // namespace zr::kesto_sdk::impl
