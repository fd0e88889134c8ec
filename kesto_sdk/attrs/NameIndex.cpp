#include "kesto_sdk/attrs/internal/NameIndex.h"

namespace zr::kesto_sdk::impl {

uint64_t foldedHash(const char* text, uint64_t len) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint64_t i = 0; i < len; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

void NameIndex::appended(const String& name, uint64_t count) {
    if (!m_table) return;  // no table yet: the first lookup that needs one builds it
    Table& t = *m_table;
    if (!t.valid || t.count + 1 != count) {
        t.valid = false;
        return;
    }
    if (4 * count > 3 * t.slots.size()) {
        t.valid = false;  // the next lookup rebuilds at twice the size: amortised like the list
        return;
    }
    insert(foldedHash(name.buf(), name.len()), count - 1);
    t.count = count;
}

void NameIndex::clear() {
    m_table.reset();
}

void NameIndex::reset(uint64_t count) {
    uint64_t size = 16;
    while (size < 2 * count) size *= 2;
    if (!m_table) m_table = std::make_unique<Table>();
    m_table->slots.assign(size, Slot{0, 0});
    m_table->valid = false;
}

void NameIndex::insert(uint64_t hash, uint64_t pos) {
    std::vector<Slot>& slots = m_table->slots;
    const uint64_t mask = slots.size() - 1;
    uint64_t i = hash & mask;
    while (slots[i].pos != 0) i = (i + 1) & mask;
    slots[i] = Slot{static_cast<uint32_t>(hash >> 32), static_cast<uint32_t>(pos + 1)};
}

}  // namespace zr::kesto_sdk::impl
