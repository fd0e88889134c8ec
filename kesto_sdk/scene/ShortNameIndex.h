#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/values/String.h"
#include "kesto_sdk/api/Types.h"
#include "kesto_sdk/nodes/LinearProbing.h"

namespace zr::kesto_sdk::impl {

/// The scene's nodes whose names are short (up to `kMaxLength` bytes, which most are), for
/// lookups that touch one cache line: open addressing over 32-byte slots, each holding the
/// name's hash, its bytes and its node, so that a lookup compares the name in place instead of
/// fetching the name's text from elsewhere in memory. Longer names are not kept here: the
/// scene's name map answers for them.
class ShortNameIndex {
public:
    using INode = interfaces::INode;
    static constexpr uint64_t kMaxLength = 15;

    /// Whether `name` is one this index keeps.
    static bool keeps(const String& name) { return name.len() != 0 && name.len() <= kMaxLength; }

    /// The node named `name`, or null (always null for a name the index does not keep).
    INode* find(const String& name) const {
        if (!keeps(name) || m_count == 0) return nullptr;
        const uint64_t h = name.hash();
        for (size_t at = home(h);; at = (at + 1) & mask()) {
            const Slot& slot = m_slots[at];
            if (!slot.node) return nullptr;
            if (slot.hash == h && slot.matches(name)) return slot.node;
        }
    }

    /// Asks the processor for the slot where a lookup of `name` starts, ahead of that lookup.
    void prefetch(const String& name) const {
        if (!keeps(name) || m_count == 0) return;
        const size_t at = home(name.hash());
        __builtin_prefetch(&m_slots[at]);
        __builtin_prefetch(&m_slots[(at + 1) & mask()]);  // where a collision moves it
    }

    /// Names `node` `name`, replacing what held that name; nothing for a name not kept.
    void set(const String& name, INode* node) {
        if (!keeps(name) || !node) return;
        if (2 * (m_count + 1) > m_slots.size()) rehash(m_slots.empty() ? 64 : 2 * m_slots.size());
        const uint64_t h = name.hash();
        for (size_t at = home(h);; at = (at + 1) & mask()) {
            Slot& slot = m_slots[at];
            if (slot.node && (slot.hash != h || !slot.matches(name))) continue;
            if (!slot.node) {
                slot.hash = h;
                slot.length = uint8_t(name.len());
                std::memcpy(slot.text, name.buf(), name.len());
                ++m_count;
            }
            slot.node = node;
            return;
        }
    }

    /// Forgets `name`.
    void erase(const String& name) {
        if (!keeps(name) || m_count == 0) return;
        const uint64_t h = name.hash();
        size_t at = home(h);
        for (;; at = (at + 1) & mask()) {
            const Slot& slot = m_slots[at];
            if (!slot.node) return;
            if (slot.hash == h && slot.matches(name)) break;
        }
        // Backward shift: later slots of the run move into the hole when their home allows, so
        // that every kept name stays reachable from its home without markers.
        size_t hole = at;
        for (size_t next = (hole + 1) & mask();; next = (next + 1) & mask()) {
            Slot& slot = m_slots[next];
            if (!slot.node) break;
            const size_t want = home(slot.hash);
            // Moves when its home is not inside (hole, next], walking around the end.
            const bool between = hole <= next ? (want > hole && want <= next) : (want > hole || want <= next);
            if (between) continue;
            m_slots[hole] = slot;
            hole = next;
        }
        m_slots[hole] = Slot();
        --m_count;
    }

    void clear() {
        std::vector<Slot>().swap(m_slots);
        m_count = 0;
        m_shift = 64;
    }

private:
    struct Slot {
        uint64_t hash = 0;
        INode* node = nullptr;  // null in a free slot
        uint8_t length = 0;
        char text[kMaxLength] = {};
        bool matches(const String& name) const {
            return length == name.len() && std::memcmp(text, name.buf(), length) == 0;
        }
    };
    static_assert(sizeof(Slot) == 32, "two slots per cache line");

    size_t mask() const { return m_slots.size() - 1; }
    size_t home(uint64_t h) const { return probing::home(h, m_shift); }

    void rehash(size_t slots) {
        m_shift = probing::shiftFor(slots);
        probing::moveInto(
            m_slots, slots, [](const Slot& slot) { return slot.node != nullptr; },
            [this](const Slot& slot) { return home(slot.hash); });
    }

    std::vector<Slot> m_slots;
    size_t m_count = 0;
    unsigned m_shift = 64;
};

}  // namespace zr::kesto_sdk::impl
