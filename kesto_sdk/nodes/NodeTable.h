#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "kesto_sdk/nodes/LinearProbing.h"

namespace zr::kesto_sdk::impl {

/// What one walk over the node graph keeps per node it meets (an entry number, a hash, a mark),
/// or a list per object it holds: open addressing over one array with linear probing, at most
/// half full, so that a walk over a large scene costs one cache-line fetch per lookup and no
/// allocation per node. Keys are non-null addresses (of nodes, inputs). A pointer to a value
/// stays valid until the next insert or erase.
template <class V>
class NodeTable {
public:
    NodeTable() = default;
    /// Room for `expected` entries from the start.
    explicit NodeTable(size_t expected) { reserve(expected); }

    /// The value kept for `key`, or null.
    V* find(const void* key) {
        if (m_slots.empty()) return nullptr;
        for (size_t at = home(key);; at = (at + 1) & mask()) {
            Slot& slot = m_slots[at];
            if (slot.key == key) return &slot.value;
            if (!slot.key) return nullptr;
        }
    }
    const V* find(const void* key) const { return const_cast<NodeTable*>(this)->find(key); }
    bool contains(const void* key) const { return find(key) != nullptr; }
    /// Asks the processor for the slot where a lookup of `key` starts, ahead of that lookup.
    void prefetch(const void* key) const {
        if (!m_slots.empty()) __builtin_prefetch(&m_slots[home(key)], 1);
    }

    /// The value kept for `key`, made from `fresh` when there is none; `second` tells whether
    /// it was made.
    std::pair<V*, bool> insert(const void* key, const V& fresh) {
        if (2 * (m_count + 1) > m_slots.size()) grow();
        for (size_t at = home(key);; at = (at + 1) & mask()) {
            Slot& slot = m_slots[at];
            if (slot.key == key) return {&slot.value, false};
            if (!slot.key) {
                slot.key = key;
                slot.value = fresh;
                ++m_count;
                return {&slot.value, true};
            }
        }
    }

    /// Takes the entry of `key` out; false when there is none. Later entries of its run move
    /// back into the gap, so lookups never need a mark for removed entries.
    bool erase(const void* key) {
        if (m_slots.empty()) return false;
        size_t hole = home(key);
        for (;; hole = (hole + 1) & mask()) {
            if (m_slots[hole].key == key) break;
            if (!m_slots[hole].key) return false;
        }
        for (size_t next = (hole + 1) & mask(); m_slots[next].key; next = (next + 1) & mask()) {
            // An entry may fill the hole unless its home lies after the hole, up to where it is.
            const size_t at = home(m_slots[next].key);
            const bool homeAfterHole = hole <= next ? (at > hole && at <= next) : (at > hole || at <= next);
            if (homeAfterHole) continue;
            m_slots[hole] = m_slots[next];
            hole = next;
        }
        m_slots[hole] = Slot{};
        --m_count;
        return true;
    }

    size_t size() const { return m_count; }
    /// Drops every entry and the storage.
    void clear() { *this = NodeTable(); }

    /// Room for `count` entries without regrowth.
    void reserve(size_t count) {
        size_t wanted = kMinimum;
        while (wanted < 2 * count) wanted *= 2;
        if (wanted > m_slots.size()) rehash(wanted);
    }

private:
    static constexpr size_t kMinimum = 16;

    struct Slot {
        const void* key = nullptr;
        V value{};
    };

    size_t mask() const { return m_slots.size() - 1; }
    size_t home(const void* key) const {
        return probing::home(uint64_t(reinterpret_cast<uintptr_t>(key)), m_shift);
    }

    void grow() { rehash(m_slots.empty() ? kMinimum : 2 * m_slots.size()); }

    void rehash(size_t slots) {
        m_shift = probing::shiftFor(slots);
        probing::moveInto(
            m_slots, slots, [](const Slot& slot) { return slot.key != nullptr; },
            [this](const Slot& slot) { return home(slot.key); });
    }

    std::vector<Slot> m_slots;
    size_t m_count = 0;
    unsigned m_shift = 64;
};

}  // namespace zr::kesto_sdk::impl
