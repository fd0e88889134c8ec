#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <type_traits>
#include <memory>
#include <utility>

#include "core/values/HashIndex.h"
#include "core/values/String.h"
#include "core/values/Vector.h"

namespace zr::ds {

/// 64-bit FNV-1a of `size` bytes: offset basis 0xcbf29ce484222325, prime 0x100000001b3.
inline uint64_t fnv1a64(const void* data, uint64_t size) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    uint64_t h = 0xcbf29ce484222325ULL;
    for (uint64_t i = 0; i < size; ++i) {
        h ^= bytes[i];
        h *= 0x100000001b3ULL;
    }
    return h;
}

/// Keys made of 8 plain bytes: pointers and 64-bit integers.
template <class K>
concept EightByteKey = sizeof(K) == 8 && std::is_trivially_copyable_v<K>;

/// The default hash policy of HashMap keys: a String's stored hash, FNV-1a of the 8 bytes of
/// an 8-byte key (in memory order). A map takes another policy as a template argument.
template <class K>
struct KeyHash;

/// Strings hash to the hash they keep.
template <>
struct KeyHash<String> {
    /// The hash the String keeps.
    uint64_t operator()(const String& key) const { return key.hash(); }
};

/// 8-byte keys hash to FNV-1a of their bytes.
template <EightByteKey K>
struct KeyHash<K> {
    /// FNV-1a of the key's 8 bytes.
    uint64_t operator()(const K& key) const { return fnv1a64(&key, sizeof(K)); }
};

/// The default key equality: ==, or the same 8 bytes for 8-byte keys (so it agrees with
/// their hash).
template <class K>
struct KeyEqual {
    /// a == b.
    bool operator()(const K& a, const K& b) const { return a == b; }
};

/// 8-byte keys are equal when their bytes are.
template <EightByteKey K>
struct KeyEqual<K> {
    /// The same 8 bytes.
    bool operator()(const K& a, const K& b) const { return std::memcmp(&a, &b, sizeof(K)) == 0; }
};

/// A map whose iteration order is fixed by its keys' hashes: 256 buckets chosen by the low byte
/// of the key's 64-bit hash, walked from 0 to 255, each bucket in the order its entries were
/// added. An entry matches a key when the stored hash is equal and then the keys are equal, so
/// two keys that share a hash stay two entries. No lock: a shared map is guarded by its owner.
///
/// The buckets are an order, not storage. An empty map is a few words and allocates nothing.
/// Up to kSmallMost entries live in one array in the order they were added, looked up by a scan
/// of their hashes. Past that the entries live in a dense array (erased places are reused) and
/// are found through a HashIndex beside it, whose groups of one cache line hold tags and places
/// together: a hit reads one line of the index and the entry, a miss usually that one line.
/// Each bucket links its entries in order (first, last, and per entry the previous and next, as
/// places in the dense array, so rebuilding the index leaves them as they are), so adding and
/// erasing are constant time and iteration walks the links.
/// References and entry pointers stay valid until the map next gains an entry or loses that
/// entry.
template <class K, class V, class Hash = KeyHash<K>, class Equal = KeyEqual<K>>
class HashMap {
public:
    /// One entry: the key's hash as filed, the key and its value.
    struct Entry {
        uint64_t hash;  ///< The key's 64-bit hash; its low byte names the bucket.
        K key;          ///< The key, fixed once added.
        V value;        ///< The value.
    };
    /// The number of buckets of the iteration order.
    static constexpr int kBucketCount = 256;

    /// An empty map; nothing is allocated until the first entry.
    HashMap() = default;
    /// set() for each pair in order: a repeated key keeps its first place and the last value.
    HashMap(std::initializer_list<std::pair<K, V>> pairs) {
        for (const auto& p : pairs) set(p.first, p.second);
    }
    /// The same entries in the same order; each bucket's capacity equals its count.
    HashMap(const HashMap& other) {
        try {
            copyFrom(other);
        } catch (...) {
            release();  // a throwing key or value copy: free what was built
            throw;
        }
    }
    /// Takes `other`'s entries; `other` is left empty.
    HashMap(HashMap&& other) noexcept { swap(other); }
    /// The same entries in the same order; unchanged when a copy throws.
    HashMap& operator=(const HashMap& other) {
        if (this != &other) {
            HashMap copy(other);  // built completely before anything here changes
            swap(copy);
        }
        return *this;
    }
    /// Takes `other`'s entries; the old ones are destroyed and `other` is left empty.
    HashMap& operator=(HashMap&& other) noexcept {
        if (this != &other) {
            HashMap taken(std::move(other));
            swap(taken);
        }
        return *this;
    }
    ~HashMap() { release(); }

    /// The hash the map files `key` under.
    static uint64_t hashKey(const K& key) { return Hash{}(key); }

    /// The entry of `key`, or null.
    ///@{
    Entry* findEntry(const K& key) { return find(hashKey(key), key); }
    const Entry* findEntry(const K& key) const { return find(hashKey(key), key); }
    ///@}
    /// True when `key` has an entry.
    bool contains(const K& key) const { return findEntry(key) != nullptr; }

    /// Stores `value` under `key`: an existing entry keeps its key and place and takes the
    /// new value; otherwise a new entry goes to the end of its bucket. Returns the stored value.
    V& set(const K& key, const V& value) {
        const uint64_t h = hashKey(key);
        if (Entry* e = find(h, key)) {
            e->value = value;
            return e->value;
        }
        return add(h, key, value);
    }

    /// The value of `key`, created as V() when absent.
    V& operator[](const K& key) {
        const uint64_t h = hashKey(key);
        if (Entry* e = find(h, key)) return e->value;
        return add(h, key, V());
    }

    /// Removes the entry of `key`, the other entries of its bucket keeping their order; false
    /// when there is none. Constant time.
    bool erase(const K& key) {
        const uint64_t h = hashKey(key);
        if (!isTable()) {
            for (uint32_t i = 0; i < m_size; ++i) {
                if (m_slots[i].entry()->hash == h && Equal{}(m_slots[i].entry()->key, key)) {
                    eraseListed(i);
                    return true;
                }
            }
            return false;
        }
        const HashIndex::Spot spot = probe(h, key);
        if (!spot.group) return false;
        const uint32_t s = spot.place();
        unlink(s);
        m_slots[s].entry()->~Entry();
        m_slots[s].prev = kDead;
        m_slots[s].next = m_freeList;
        m_freeList = s;
        m_index.erase(spot);
        --m_size;
        return true;
    }

    /// Makes room for `count` entries in all, so that adding up to that many allocates nothing.
    /// The entries, their order and each bucket's room (see BucketView) stay as they are.
    void reserve(uint64_t count) {
        if (count <= m_size) return;
        if (count > kMostEntries) count = kMostEntries;
        if (!isTable()) {
            if (count <= m_slotCount) return;
            if (count <= kSmallMost) {
                resizeList(roomFor(count, 2));
                return;
            }
            makeTable(roomFor(count, 2 * kSmallMost));
        }
        if (count > m_slotCount) resizeTable(roomFor(count, m_slotCount));
        if (m_index.wantsRoom(uint32_t(count - 1))) buildIndex(count);
    }

    /// The number of entries.
    uint64_t size() const { return m_size; }
    /// True when there are no entries.
    bool empty() const { return m_size == 0; }

    /// One bucket as the iteration order sees it: its entries in the order they were added,
    /// and the room the bucket would have as an array of its own (2 for its first entry, then
    /// doubling as it fills; a copied bucket starts with room for exactly its entries, and
    /// erasing never takes room away). For tests and diagnostics.
    class BucketView {
    public:
        uint64_t size = 0;      ///< The bucket's entries.
        uint64_t capacity = 0;  ///< Its room as an array of its own.
        /// The `k`th entry of the bucket (k < size).
        const Entry& operator[](uint64_t k) const {
            uint32_t s = m_first;
            for (; k > 0; --k) s = m_map->nextInBucket(s);
            return *m_map->m_slots[s].entry();
        }

    private:
        friend class HashMap;
        const HashMap* m_map = nullptr;
        uint32_t m_first = kNone;
    };

    /// Bucket `i` (0-255), its entries in the order they were added.
    BucketView bucket(int i) const {
        BucketView view;
        view.m_map = this;
        if (isTable()) {
            view.m_first = m_heads[i].first;
            view.size = m_heads[i].count;
            view.capacity = m_heads[i].capacity;
            return view;
        }
        for (uint32_t k = m_size; k-- > 0;) {
            if ((m_slots[k].entry()->hash & 0xFF) == uint64_t(i)) {
                view.m_first = k;
                view.capacity = m_slots[k].prev;
                ++view.size;
            }
        }
        return view;
    }

    /// Every key, in iteration order.
    Vector<K> keys() const {
        Vector<K> out;
        for (const Entry& e : *this) out.push_back(e.key);
        return out;
    }

    /// Calls `fn(key, value)` for every entry in iteration order. `fn` must not add or remove
    /// entries; forEachSnapshot allows that.
    ///@{
    template <class Fn>
    void forEach(Fn&& fn) {
        for (Entry& e : *this) fn(static_cast<const K&>(e.key), e.value);
    }
    template <class Fn>
    void forEach(Fn&& fn) const {
        for (const Entry& e : *this) fn(e.key, e.value);
    }
    ///@}

    /// For maps whose values are vectors of pointers: calls `fn(p)` for every pointer of every
    /// value, in iteration order, walking a copy taken before the first call, so `fn` may add
    /// or remove entries or change the vectors. A pointer that has left its entry's vector (or
    /// whose entry is gone) by the time its turn comes is skipped, so a removed object is never
    /// visited; pointers added during the walk are not visited.
    template <class Fn>
    void forEachSnapshot(Fn&& fn) const {
        Vector<Entry> snapshot;
        for (const Entry& e : *this) snapshot.push_back(e);
        for (const Entry& taken : snapshot) {
            for (const auto& p : taken.value) {
                const Entry* live = find(taken.hash, taken.key);
                if (live && holds(live->value, p)) fn(p);
            }
        }
    }

    /// Exchanges all entries with `other`.
    void swap(HashMap& other) noexcept {
        std::swap(m_slots, other.m_slots);
        std::swap(m_heads, other.m_heads);
        m_index.swap(other.m_index);
        std::swap(m_used, other.m_used);
        std::swap(m_freeList, other.m_freeList);
        std::swap(m_size, other.m_size);
        std::swap(m_slotCount, other.m_slotCount);
    }

    /// Walks the entries bucket by bucket, each bucket in insertion order.
    template <class MapT, class EntryT>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;  ///< Forward only.
        using value_type = Entry;                            ///< An entry.
        using difference_type = std::ptrdiff_t;              ///< Standard distance type.
        using pointer = EntryT*;                             ///< Pointer to an entry.
        using reference = EntryT&;                           ///< Reference to an entry.

        /// An iterator at no entry (equal to end()).
        Iterator() = default;
        /// The iterator at `slot` of `map` (kNone: the end).
        Iterator(MapT* map, uint32_t slot) : m_map(map), m_slot(slot) {}
        /// The entry it is at.
        EntryT& operator*() const { return *m_map->m_slots[m_slot].entry(); }
        /// The entry it is at.
        EntryT* operator->() const { return &**this; }
        /// Moves to the next entry in iteration order; returns itself.
        Iterator& operator++() {
            m_slot = m_map->nextInOrder(m_slot);
            return *this;
        }
        /// Moves to the next entry; returns where it was.
        Iterator operator++(int) {
            Iterator old = *this;
            ++*this;
            return old;
        }
        /// At the same entry (of the same map).
        bool operator==(const Iterator& o) const { return m_slot == o.m_slot; }

    private:
        MapT* m_map = nullptr;
        uint32_t m_slot = kNone;
    };
    using iterator = Iterator<HashMap, Entry>;                     ///< Walks entries it may change.
    using const_iterator = Iterator<const HashMap, const Entry>;  ///< Walks entries read-only.

    /// Iteration over the entries (`for (auto& e : map)` gives e.hash, e.key, e.value).
    /// Adding or removing entries invalidates iterators.
    ///@{
    iterator begin() { return iterator(this, firstInOrder()); }
    iterator end() { return iterator(this, kNone); }
    const_iterator begin() const { return const_iterator(this, firstInOrder()); }
    const_iterator end() const { return const_iterator(this, kNone); }
    ///@}

    /// Number of slots of the lookup index; 0 while the map is a short list. For tests and
    /// diagnostics.
    uint64_t indexSlots() const { return isTable() ? m_index.slots() : 0; }

private:
    // The short list holds at most this many entries; one more makes the table.
    static constexpr uint32_t kSmallMost = 16;
    static constexpr uint32_t kNone = ~uint32_t(0);      // no place: the end of a link or of iteration
    static constexpr uint64_t kMostEntries = uint64_t(1) << 31;  // places are 32-bit, two values reserved
    static constexpr uint32_t kDead = ~uint32_t(0) - 1;  // `prev` of an erased place of the dense array

    // An entry and its links. In the table, `prev`/`next` link the entries of one bucket in
    // order (kNone at the ends); an erased place has `prev` kDead and `next` the next erased
    // place. In the short list, `prev` holds the room of the entry's bucket (see BucketView) and
    // `next` is unused.
    struct Slot {
        alignas(Entry) unsigned char raw[sizeof(Entry)];
        uint32_t prev;
        uint32_t next;
        Entry* entry() { return std::launder(reinterpret_cast<Entry*>(raw)); }
        const Entry* entry() const { return std::launder(reinterpret_cast<const Entry*>(raw)); }
    };
    // A bucket of the table: its first and last place, its entry count and its room (see
    // BucketView).
    struct Head {
        uint32_t first;
        uint32_t last;
        uint32_t count;
        uint32_t capacity;
    };

    bool isTable() const { return m_heads != nullptr; }

    // The hash rejects most entries fast; the key decides.
    Entry* find(uint64_t h, const K& key) {
        if (!isTable()) {
            for (uint32_t i = 0; i < m_size; ++i) {
                Entry* e = m_slots[i].entry();
                if (e->hash == h && Equal{}(e->key, key)) return e;
            }
            return nullptr;
        }
        const HashIndex::Spot spot = probe(h, key);
        return spot.group ? m_slots[spot.place()].entry() : nullptr;
    }
    const Entry* find(uint64_t h, const K& key) const { return const_cast<HashMap*>(this)->find(h, key); }

    // The index spot of `key`, or a null spot.
    HashIndex::Spot probe(uint64_t h, const K& key) const {
        return m_index.find(h, [&](uint32_t s) {
            const Entry* e = m_slots[s].entry();
            return e->hash == h && Equal{}(e->key, key);
        });
    }

    // True when `p` lies in this map's entries (an argument that a growth would move).
    bool inSlots(const void* p) const {
        const auto* bytes = reinterpret_cast<const unsigned char*>(p);
        return m_slots && bytes >= reinterpret_cast<const unsigned char*>(m_slots) &&
               bytes < reinterpret_cast<const unsigned char*>(m_slots + m_slotCount);
    }

    // A new entry {h, key, value} for a key not in the map, at the end of its bucket.
    V& add(uint64_t h, const K& key, const V& value) {
        if (needsGrowth()) {
            if (inSlots(&key) || inSlots(&value)) {  // the growth would move them: copy first
                const K keyCopy(key);
                const V valueCopy(value);
                grow();
                return place(h, keyCopy, valueCopy);
            }
            grow();
        }
        return place(h, key, value);
    }

    bool entriesFull() const { return m_used == m_slotCount && m_freeList == kNone; }
    bool indexFull() const { return m_index.wantsRoom(m_size); }
    bool needsGrowth() const {
        if (!isTable()) return m_size == m_slotCount;
        return entriesFull() || indexFull();
    }

    // Stores the entry in a map with room for it.
    V& place(uint64_t h, const K& key, const V& value) {
        if (!isTable()) {
            Slot& slot = m_slots[m_size];
            new (slot.raw) Entry{h, key, value};
            slot.next = kNone;
            // The bucket's room: as its other entries say, grown when they fill it.
            uint32_t count = 0, room = 0;
            for (uint32_t i = 0; i < m_size; ++i) {
                if ((m_slots[i].entry()->hash & 0xFF) == (h & 0xFF)) {
                    ++count;
                    room = m_slots[i].prev;
                }
            }
            if (count == room) {
                room = room == 0 ? 2 : room * 2;
                for (uint32_t i = 0; i < m_size; ++i)
                    if ((m_slots[i].entry()->hash & 0xFF) == (h & 0xFF)) m_slots[i].prev = room;
            }
            slot.prev = room;
            ++m_size;
            return slot.entry()->value;
        }
        const uint32_t s = m_freeList != kNone ? m_freeList : m_used;
        new (m_slots[s].raw) Entry{h, key, value};
        if (s == m_freeList)
            m_freeList = m_slots[s].next;
        else
            ++m_used;
        m_index.insert(h, s);
        Head& head = m_heads[h & 0xFF];
        if (head.count == head.capacity) head.capacity = head.capacity == 0 ? 2 : head.capacity * 2;
        append(s, h);
        ++m_size;
        return m_slots[s].entry()->value;
    }

    // Links place `s` at the end of bucket `h & 0xFF`.
    void append(uint32_t s, uint64_t h) {
        Head& head = m_heads[h & 0xFF];
        m_slots[s].prev = head.last;
        m_slots[s].next = kNone;
        if (head.last == kNone)
            head.first = s;
        else
            m_slots[head.last].next = s;
        head.last = s;
        ++head.count;
    }

    void unlink(uint32_t s) {
        Slot& slot = m_slots[s];
        Head& head = m_heads[slot.entry()->hash & 0xFF];
        if (slot.prev == kNone)
            head.first = slot.next;
        else
            m_slots[slot.prev].next = slot.next;
        if (slot.next == kNone)
            head.last = slot.prev;
        else
            m_slots[slot.next].prev = slot.prev;
        --head.count;
    }

    // Short list: removes entry `i`, the later ones moving down a place.
    void eraseListed(uint32_t i) {
        m_slots[i].entry()->~Entry();
        for (uint32_t k = i + 1; k < m_size; ++k) {
            new (m_slots[k - 1].raw) Entry(std::move(*m_slots[k].entry()));
            m_slots[k].entry()->~Entry();
            m_slots[k - 1].prev = m_slots[k].prev;
        }
        --m_size;
    }

    // The next place of a bucket's entries (kNone after the last).
    uint32_t nextInBucket(uint32_t s) const {
        if (isTable()) return m_slots[s].next;
        const uint64_t b = m_slots[s].entry()->hash & 0xFF;
        for (uint32_t k = s + 1; k < m_size; ++k)
            if ((m_slots[k].entry()->hash & 0xFF) == b) return k;
        return kNone;
    }

    // Iteration: in the table, the bucket links, then the next bucket's first; in the short
    // list, the entry with the least (bucket, position) after the current one.
    uint32_t firstInOrder() const {
        if (isTable()) return firstFromBucket(0);
        return leastAfter(-1, -1);
    }
    uint32_t nextInOrder(uint32_t s) const {
        if (isTable()) {
            if (m_slots[s].next != kNone) return m_slots[s].next;
            return firstFromBucket(int(m_slots[s].entry()->hash & 0xFF) + 1);
        }
        return leastAfter(int(m_slots[s].entry()->hash & 0xFF), int(s));
    }
    uint32_t firstFromBucket(int b) const {
        for (; b < kBucketCount; ++b)
            if (m_heads[b].first != kNone) return m_heads[b].first;
        return kNone;
    }
    uint32_t leastAfter(int bucket, int position) const {
        uint32_t best = kNone;
        int bestBucket = kBucketCount;
        for (uint32_t k = 0; k < m_size; ++k) {
            const int b = int(m_slots[k].entry()->hash & 0xFF);
            const bool after = b > bucket || (b == bucket && int(k) > position);
            if (after && b < bestBucket) {  // the first of a bucket wins ties (k ascends)
                best = k;
                bestBucket = b;
            }
        }
        return best;
    }

    // Slots of a table that spans cache lines start on one. A short list takes the allocator's
    // own alignment: most maps are small, and an over-aligned allocation costs several times a
    // plain one.
    static constexpr std::align_val_t kSlotAlign{alignof(Slot) < 64 ? 64 : alignof(Slot)};
    static constexpr size_t kAlignedFromBytes = 1024;
    static bool alignedSlots(uint32_t count) {
        return alignof(Slot) > __STDCPP_DEFAULT_NEW_ALIGNMENT__ || sizeof(Slot) * count >= kAlignedFromBytes;
    }
    static Slot* allocateSlots(uint32_t count) {
        const size_t bytes = sizeof(Slot) * count;
        return static_cast<Slot*>(alignedSlots(count) ? ::operator new(bytes, kSlotAlign) : ::operator new(bytes));
    }
    static void freeSlots(Slot* slots, uint32_t count) {
        if (alignedSlots(count))
            ::operator delete(slots, kSlotAlign);
        else
            ::operator delete(slots);
    }

    // A fresh index with room for `entries` (never fewer slots than now) over the live places.
    void buildIndex(uint64_t entries) {
        m_index.reset(entries);
        // The entries are read in order, the groups are scattered: fetch the groups a few
        // entries ahead so that their misses overlap.
        constexpr uint32_t kAhead = 8;
        for (uint32_t s = 0; s < m_used; ++s) {
            if (s + kAhead < m_used && m_slots[s + kAhead].prev != kDead)
                m_index.prefetch(m_slots[s + kAhead].entry()->hash);
            if (m_slots[s].prev != kDead) m_index.insert(m_slots[s].entry()->hash, s);
        }
    }

    // Makes room for one more entry: a first list of 2, a list twice as long, the table, twice
    // the table's entries, or a larger (or cleaned) index. Entries keep their order and their
    // buckets' room.
    void grow() {
        if (!m_slots) {
            m_slots = allocateSlots(2);
            m_slotCount = 2;
            return;
        }
        if (!isTable()) {
            if (m_size < kSmallMost)
                resizeList(m_slotCount * 2);
            else
                makeTable(m_slotCount * 2);
            return;
        }
        if (entriesFull()) resizeTable(m_slotCount * 2);
        if (indexFull()) buildIndex(uint64_t(m_size) + 1);
    }

    // The smallest power of two from `from` up that holds `count`.
    static uint32_t roomFor(uint64_t count, uint32_t from) {
        uint64_t room = from;
        while (room < count) room *= 2;
        return uint32_t(room);
    }

    // Moves the short list into an array of `count` places.
    void resizeList(uint32_t count) {
        Slot* slots = allocateSlots(count);
        for (uint32_t i = 0; i < m_size; ++i) moveSlot(m_slots[i], slots[i]);
        if (m_slots) freeSlots(m_slots, m_slotCount);
        m_slots = slots;
        m_slotCount = count;
    }

    // Moves the table's dense array into one of `count` places. Places stay the same, so the
    // links and the index stay valid.
    void resizeTable(uint32_t count) {
        Slot* slots = allocateSlots(count);
        if constexpr (std::is_trivially_copyable_v<Entry>) {
            std::memcpy(static_cast<void*>(slots), static_cast<const void*>(m_slots), sizeof(Slot) * m_used);
        } else {
            for (uint32_t s = 0; s < m_used; ++s) {
                if (m_slots[s].prev != kDead) {
                    new (slots[s].raw) Entry(std::move(*m_slots[s].entry()));
                    m_slots[s].entry()->~Entry();
                }
                slots[s].prev = m_slots[s].prev;
                slots[s].next = m_slots[s].next;
            }
        }
        freeSlots(m_slots, m_slotCount);
        m_slots = slots;
        m_slotCount = count;
    }

    // Turns the short list into the table, with `count` places for entries: the list is in
    // insertion order, so appending keeps each bucket's order; each bucket keeps its room.
    void makeTable(uint32_t count) {
        HashMap table;
        table.m_slots = allocateSlots(count);
        table.m_slotCount = count;
        table.m_heads = new Head[kBucketCount];
        for (int b = 0; b < kBucketCount; ++b) table.m_heads[b] = Head{kNone, kNone, 0, 0};
        table.m_index.reset(uint64_t(m_size) + 1);
        for (uint32_t i = 0; i < m_size; ++i) {
            Entry* e = m_slots[i].entry();
            const uint64_t h = e->hash;
            table.m_heads[h & 0xFF].capacity = m_slots[i].prev;
            new (table.m_slots[i].raw) Entry(std::move(*e));
            table.m_used = i + 1;
            table.append(i, h);
            table.m_index.insert(h, i);
            ++table.m_size;
        }
        swap(table);  // `table` now holds the moved-from entries and frees them
    }

    static void moveSlot(Slot& from, Slot& to) {
        new (to.raw) Entry(std::move(*from.entry()));
        from.entry()->~Entry();
        to.prev = from.prev;
        to.next = from.next;
    }

    void copyFrom(const HashMap& other) {
        if (other.m_size == 0) return;
        if (other.m_size <= kSmallMost) {
            uint32_t count = 2;
            while (count < other.m_size) count *= 2;
            m_slots = allocateSlots(count);
            m_slotCount = count;
            uint32_t n = 0;
            for (const Entry& e : other) {
                new (m_slots[n].raw) Entry(e);
                m_slots[n].next = kNone;
                m_slots[n].prev = 0;
                m_size = ++n;  // counted as built, so a throwing copy frees what was made
            }
            for (uint32_t i = 0; i < m_size; ++i) {
                uint32_t same = 0;
                for (uint32_t k = 0; k < m_size; ++k)
                    same += (m_slots[k].entry()->hash & 0xFF) == (m_slots[i].entry()->hash & 0xFF);
                m_slots[i].prev = same;
            }
            return;
        }
        uint32_t count = 2 * kSmallMost;
        while (count < other.m_size) count *= 2;
        m_slots = allocateSlots(count);
        m_slotCount = count;
        m_heads = new Head[kBucketCount];
        for (int b = 0; b < kBucketCount; ++b) m_heads[b] = Head{kNone, kNone, 0, 0};
        m_index.reset(other.m_size);
        for (const Entry& e : other) {
            new (m_slots[m_used].raw) Entry(e);
            ++m_used;  // counted as built, so a throwing copy frees what was made
            append(m_used - 1, e.hash);
            m_index.insert(e.hash, m_used - 1);
            ++m_size;
            ++m_heads[e.hash & 0xFF].capacity;
        }
    }

    // Destroys every entry and frees the storage.
    void release() {
        if (!m_slots) return;
        if (isTable()) {
            for (uint32_t s = 0; s < m_used; ++s)
                if (m_slots[s].prev != kDead) m_slots[s].entry()->~Entry();
            delete[] m_heads;
            m_index.release();
        } else {
            for (uint32_t i = 0; i < m_size; ++i) m_slots[i].entry()->~Entry();
        }
        freeSlots(m_slots, m_slotCount);
        m_slots = nullptr;
        m_heads = nullptr;
    }

    template <class Values, class P>
    static bool holds(const Values& values, const P& p) {
        for (const auto& q : values)
            if (q == p) return true;
        return false;
    }

    Slot* m_slots = nullptr;    // the entries; null until the first
    Head* m_heads = nullptr;    // the table's buckets; null while the entries are a short list
    HashIndex m_index;          // the table's lookup index; empty while the entries are a short list
    uint32_t m_size = 0;
    uint32_t m_slotCount = 0;      // places allocated (list room, or the table's dense array)
    uint32_t m_used = 0;           // table places ever used (the rest of the array is raw)
    uint32_t m_freeList = kNone;   // the first erased table place, reused before new ones
};

}  // namespace zr::ds
