/*
 * Keeps a lookup index for a list of names in one atomic word. The word is 0 when nothing is
 * built, a packed form flagged by kTagsBit with one 8-bit tag per entry and the count in the top
 * byte, or a table pointer whose low bits hold log2 of its slot count. appended keeps the index in
 * step as names are added, and invalidate and clear drop it. shareIndex lets indexes share one
 * table through its holders count, and replace frees the table when its last holder lets go.
 */
#include "kesto_sdk/attrs/internal/NameIndex.h"

#include <new>

namespace zr::kesto_sdk::impl {

void NameIndex::appended(const String& name, uint64_t count) {
    const uint64_t word = m_word.load(std::memory_order_relaxed);
    if (word == 0) return;  // nothing made yet: the first lookup that needs it makes it
    if (word & kTagsBit) {
        // The list had count - 1 entries tagged: tag the new one while it still fits.
        if (count < kDirectLimit && isTagged(word, count - 1)) {
            // Clears the count byte so the new count can be written there; the earlier tags stay
            // in their bytes.
            const uint64_t tags = word & ~(uint64_t(0xFF) << 56);
            const uint64_t tag = uint64_t(tagOf(foldedHash(name))) << (8 * (count - 1));
            m_word.store(kTagsBit | (count << 56) | tags | tag, std::memory_order_relaxed);
        } else {
            m_word.store(0, std::memory_order_relaxed);
        }
        return;
    }
    if (shared(word)) {
        replace(0);  // a shared table stays as it is; the next lookup makes one of this list's own
        return;
    }
    Table& t = *tableOf(word);
    if (!t.valid || t.count + 1 != count) {
        t.valid = false;
        return;
    }
    // Keeps the load at three quarters at most: with 16 slots, count 13 gives 52 > 48 and marks
    // the table invalid.
    if (4 * count > 3 * slotCount(word)) {
        t.valid = false;  // the next lookup rebuilds at twice the size: amortised like the list
        return;
    }
    insert(word, foldedHash(name), count - 1);
    t.count = count;
}

void NameIndex::invalidate() {
    const uint64_t word = m_word.load(std::memory_order_relaxed);
    if (isTable(word) && !shared(word))
        tableOf(word)->valid = false;
    else
        replace(0);
}

void NameIndex::shareIndex(const NameIndex& other, uint64_t count) {
    const uint64_t word = other.m_word.load(std::memory_order_relaxed);
    if (!isTable(word) || !tableOf(word)->current(count)) return copyTags(other, count);
    // The holder is added before replace releases this index's old table, so sharing the table
    // this index already holds does not free it.
    tableOf(word)->holders.fetch_add(1, std::memory_order_relaxed);
    replace(word);
}

void NameIndex::clear() { replace(0); }

void NameIndex::replace(uint64_t word) {
    const uint64_t old = m_word.exchange(word, std::memory_order_relaxed);
    if (!isTable(old)) return;
    Table* table = tableOf(old);
    if (table->holders.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    table->~Table();
    ::operator delete(table, std::align_val_t(kTableAlign));
}

uint64_t NameIndex::reset(uint64_t count) {
    uint64_t shift = 4;
    while ((uint64_t(1) << shift) < 2 * count) ++shift;
    const uint64_t size = uint64_t(1) << shift;
    void* block = ::operator new(sizeof(Table) + size * sizeof(Slot), std::align_val_t(kTableAlign));
    Table* table = new (block) Table();
    Slot* slots = table->slots();
    for (uint64_t i = 0; i < size; ++i) slots[i] = Slot{0, 0};
    // The table's alignment leaves the low bits of its address zero, so the shift can be kept
    // there.
    const uint64_t word = reinterpret_cast<uint64_t>(table) | shift;
    replace(word);
    return word;
}

void NameIndex::insert(uint64_t word, uint64_t hash, uint64_t pos) {
    Slot* slots = tableOf(word)->slots();
    const uint64_t mask = slotCount(word) - 1;
    uint64_t i = hash & mask;
    while (slots[i].pos != 0) i = (i + 1) & mask;
    // Positions are stored plus one, so a pos of 0 marks an empty slot.
    slots[i] = Slot{static_cast<uint32_t>(hash >> 32), static_cast<uint32_t>(pos + 1)};
}

}  // namespace zr::kesto_sdk::impl
