#pragma once

// A hashed index over the names of an ordered list (the inputs of a node, the members of an
// object input), so that a lookup by name costs the same for ten entries or a hundred thousand.
// The index holds positions only; the list stays the owner of its entries and the judge of
// every match, so a stale index can cost a rebuild but never yields a wrong entry.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/values/String.h"

namespace zr::kesto_sdk::impl {

/// The 64-bit FNV-1a hash of `len` bytes of `text` with the ASCII letters lower-cased: equal for
/// two names that differ only in ASCII case.
uint64_t foldedHash(const char* text, uint64_t len);

/// Whether two names are equal ignoring ASCII case.
inline bool equalIgnoringCase(const String& a, const String& b) {
    const uint64_t len = a.len();
    if (len != b.len()) return false;
    const char* x = a.buf();
    const char* y = b.buf();
    for (uint64_t i = 0; i < len; ++i) {
        char c = x[i];
        char d = y[i];
        if (c == d) continue;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (d >= 'A' && d <= 'Z') d = static_cast<char>(d - 'A' + 'a');
        if (c != d) return false;
    }
    return true;
}

/// Which entry a lookup answers when several names match.
enum class NameMatch {
    /// The first entry whose name equals the name ignoring ASCII case.
    IgnoreCase,
    /// The first entry whose name equals the name exactly; else the first equal ignoring case.
    ExactFirst,
};

/// Positions of names in a list, by folded hash (open addressing, linear probing). Lists shorter
/// than kDirectLimit are searched directly and never indexed, and cost one null pointer: the
/// table is made at the first lookup that needs it.
class NameIndex {
public:
    static constexpr uint64_t kDirectLimit = 8;

    /// The position of `name` among the `count` names of the list (`nameAt(i)` returns the name
    /// at position i as a `const String&`), or -1 when none matches.
    template <class NameAt>
    int64_t find(const String& name, uint64_t count, NameAt&& nameAt, NameMatch match) {
        if (count < kDirectLimit || count >= kMaxIndexed) return scan(name, count, nameAt, match);
        if (!m_table || !m_table->valid || m_table->count != count) rebuild(count, nameAt);
        const std::vector<Slot>& slots = m_table->slots;
        uint64_t exact = kNone;
        uint64_t folded = kNone;
        const uint64_t h = foldedHash(name.buf(), name.len());
        const uint32_t tag = static_cast<uint32_t>(h >> 32);
        const uint64_t mask = slots.size() - 1;
        for (uint64_t i = h & mask;; i = (i + 1) & mask) {
            const Slot& s = slots[i];
            if (s.pos == 0) break;
            if (s.tag != tag || s.pos - 1 >= count) continue;
            const uint64_t pos = s.pos - 1;
            const String& candidate = nameAt(pos);
            if (pos < exact && candidate == name) exact = pos;
            if (pos < folded && equalIgnoringCase(candidate, name)) folded = pos;
        }
        const uint64_t found = (match == NameMatch::ExactFirst && exact != kNone) ? exact : folded;
        return found == kNone ? -1 : static_cast<int64_t>(found);
    }

    /// The list gained `name` at its end and now holds `count` names. Keeps the index in step
    /// when it was up to date; otherwise it is rebuilt at the next lookup.
    void appended(const String& name, uint64_t count);

    /// The list changed in another way (removal, renaming, wholesale replacement): the index is
    /// rebuilt at the next lookup.
    void invalidate() {
        if (m_table) m_table->valid = false;
    }

    /// Frees the index storage.
    void clear();

    /// The same answer as find() by a walk over the names, without an index.
    template <class NameAt>
    static int64_t scan(const String& name, uint64_t count, NameAt& nameAt, NameMatch match) {
        int64_t folded = -1;
        for (uint64_t i = 0; i < count; ++i) {
            const String& candidate = nameAt(i);
            if (match == NameMatch::ExactFirst && candidate == name) return static_cast<int64_t>(i);
            if (folded < 0 && equalIgnoringCase(candidate, name)) {
                folded = static_cast<int64_t>(i);
                if (match == NameMatch::IgnoreCase) return folded;
            }
        }
        return folded;
    }

private:
    static constexpr uint64_t kNone = ~uint64_t(0);
    static constexpr uint64_t kMaxIndexed = 0xFFFFFFFFull;
    // The high half of the folded hash (the low bits choose the slot) and the position + 1;
    // 0 marks a free slot. Lists never hold 2^32 entries.
    struct Slot {
        uint32_t tag;
        uint32_t pos;
    };

    template <class NameAt>
    void rebuild(uint64_t count, NameAt& nameAt) {
        reset(count);
        for (uint64_t i = 0; i < count; ++i) {
            const String& n = nameAt(i);
            insert(foldedHash(n.buf(), n.len()), i);
        }
        m_table->count = count;
        m_table->valid = true;
    }

    // Empty slots for at least `count` entries at most half full.
    void reset(uint64_t count);
    void insert(uint64_t hash, uint64_t pos);

    struct Table {
        std::vector<Slot> slots;
        uint64_t count = 0;
        bool valid = false;
    };
    std::unique_ptr<Table> m_table;
};

}  // namespace zr::kesto_sdk::impl
