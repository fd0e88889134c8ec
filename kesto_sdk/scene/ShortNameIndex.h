#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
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
///
/// The slots are kept in Robin Hood order (along a run, names sit in the order of their home
/// slots), so that a lookup of a missing name stops as soon as it passes where the name would
/// be; that keeps lookups short with the table up to 7/8 full.
class ShortNameIndex {
public:
    using INode = interfaces::INode;
    static constexpr uint64_t kMaxLength = 15;

    /// Whether `name` is one this index keeps.
    static bool keeps(const String& name) { return name.len() != 0 && name.len() <= kMaxLength; }

    /// The node named `name`, or null (always null for a name the index does not keep).
    INode* find(const String& name) const {
        if (!keeps(name) || m_count == 0) return nullptr;
        const Slot* slot = findSlot(name);
        return slot ? slot->node : nullptr;
    }

    /// Asks the processor for the slot where a lookup of `name` starts, ahead of that lookup.
    void prefetch(const String& name) const {
        if (!keeps(name) || m_count == 0) return;
        const size_t at = home(name.hash());
        __builtin_prefetch(&m_slots[at]);
        __builtin_prefetch(&m_slots[(at + 1) & mask()]);  // where a collision moves it
    }

    /// Names `node` `name`, replacing what held that name; answers the node that held it, or
    /// null. Nothing for a name not kept. One walk along the name's run both finds the name and,
    /// when it is not there, its place.
    INode* set(const String& name, INode* node) {
        if (!keeps(name) || !node) return nullptr;
        if (8 * (m_count + 1) > 7 * m_slots.size()) rehash(m_slots.empty() ? 64 : 2 * m_slots.size());
        const uint64_t h = name.hash();
        for (size_t at = home(h), far = 0;; at = (at + 1) & mask(), ++far) {
            Slot& here = m_slots[at];
            // A free slot, or one nearer its home than the name would be here: the name is not
            // held, and this is its place.
            if (!here.node || distance(here, at) < far) {
                Slot slot;
                slot.hash = h;
                slot.node = node;
                slot.length = uint8_t(name.len());
                std::memcpy(slot.text, bytesOf(name), name.len());
                placeFrom(slot, at, far);
                ++m_count;
                return nullptr;
            }
            if (here.hash == h && here.matches(name)) return std::exchange(here.node, node);
        }
    }

    /// Makes room for `count` names in all, so that adding them grows the table at most once.
    void reserve(size_t count) {
        if (count == 0) return;
        size_t slots = m_slots.empty() ? 64 : m_slots.size();
        while (8 * count > 7 * slots) slots *= 2;
        if (slots != m_slots.size()) rehash(slots);
    }

    /// Forgets `name`.
    void erase(const String& name) {
        if (!keeps(name) || m_count == 0) return;
        const Slot* found = findSlot(name);
        if (!found) return;
        const size_t at = size_t(found - m_slots.data());
        // Backward shift: the slots after it that sit away from their home move back one, so
        // that the run keeps its order and needs no markers.
        size_t hole = at;
        for (size_t next = (hole + 1) & mask();; next = (next + 1) & mask()) {
            const Slot& slot = m_slots[next];
            if (!slot.node || distance(slot, next) == 0) break;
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
            return length == name.len() && std::memcmp(text, bytesOf(name), length) == 0;
        }
    };
    static_assert(sizeof(Slot) == 32, "two slots per cache line");

    size_t mask() const { return m_slots.size() - 1; }
    size_t home(uint64_t h) const { return probing::home(h, m_shift); }
    // How far the slot at `at` sits from its home.
    size_t distance(const Slot& slot, size_t at) const { return (at - home(slot.hash)) & mask(); }

    const Slot* findSlot(const String& name) const {
        if (m_count == 0) return nullptr;
        const uint64_t h = name.hash();
        for (size_t at = home(h), far = 0;; at = (at + 1) & mask(), ++far) {
            const Slot& slot = m_slots[at];
            // A free slot, or one nearer its home than the name would be here, ends the search.
            if (!slot.node || distance(slot, at) < far) return nullptr;
            if (slot.hash != h) continue;
            // Whoever asked for the node usually counts a reference to it next: its line is
            // asked for while the name is compared.
            __builtin_prefetch(slot.node, 1);
            if (slot.matches(name)) return &slot;
        }
    }

    // The bytes of a kept (not empty) name.
    static const char* bytesOf(const String& name) { return static_cast<const ::zr::impl::String*>(name.impl())->data; }

    // Puts `slot` (a name not held) in its place: it takes over from the first slot nearer its
    // own home, which moves on in its turn.
    void place(Slot slot) { placeFrom(slot, home(slot.hash), 0); }
    // The same from `at`, `far` slots past the home of `slot`, every slot before it along the
    // run staying.
    void placeFrom(Slot slot, size_t at, size_t far) {
        for (;; at = (at + 1) & mask(), ++far) {
            Slot& here = m_slots[at];
            if (!here.node) {
                here = slot;
                return;
            }
            const size_t hereFar = distance(here, at);
            if (hereFar < far) {
                std::swap(here, slot);
                far = hereFar;
            }
        }
    }

    void rehash(size_t slots) {
        std::vector<Slot> old(slots);
        old.swap(m_slots);
        m_shift = probing::shiftFor(slots);
        for (const Slot& slot : old)
            if (slot.node) place(slot);
    }

    std::vector<Slot> m_slots;
    size_t m_count = 0;
    unsigned m_shift = 64;
};

}  // namespace zr::kesto_sdk::impl
