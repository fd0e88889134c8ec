#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <type_traits>
#include <utility>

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

template <>
struct KeyHash<String> {
    uint64_t operator()(const String& key) const { return key.hash(); }
};

template <EightByteKey K>
struct KeyHash<K> {
    uint64_t operator()(const K& key) const { return fnv1a64(&key, sizeof(K)); }
};

/// The default key equality: ==, or the same 8 bytes for 8-byte keys (so it agrees with
/// their hash).
template <class K>
struct KeyEqual {
    bool operator()(const K& a, const K& b) const { return a == b; }
};

template <EightByteKey K>
struct KeyEqual<K> {
    bool operator()(const K& a, const K& b) const { return std::memcmp(&a, &b, sizeof(K)) == 0; }
};

/// A map with 256 fixed buckets chosen by the low byte of the key's 64-bit hash; the table
/// never grows or rehashes, only the buckets do (capacity 2, then doubling). An entry matches
/// a key when the stored hash is equal and then the keys are equal, so two keys that share a
/// hash stay two entries. Iteration runs bucket by bucket (0 to 255), each bucket in the
/// order its entries were added. References and entry pointers stay valid until their bucket
/// grows or loses an entry. No lock: a shared map is guarded by its owner.
///
/// A large map also keeps a lookup index beside its buckets: an open-addressing table of entry
/// positions keyed by the full hash, so a lookup stays one probe sequence at any size while the
/// buckets still decide the iteration order.
template <class K, class V, class Hash = KeyHash<K>, class Equal = KeyEqual<K>>
class HashMap {
public:
    struct Entry {
        uint64_t hash;
        K key;
        V value;
    };
    using Bucket = Vector<Entry>;
    static constexpr int kBucketCount = 256;

    /// 256 empty buckets.
    HashMap() = default;
    /// set() for each pair in order: a repeated key keeps its first place and the last value.
    HashMap(std::initializer_list<std::pair<K, V>> pairs) {
        for (const auto& p : pairs) set(p.first, p.second);
    }
    /// Every bucket copied entry by entry; each copied bucket's capacity equals its count.
    HashMap(const HashMap& other) = default;
    /// Takes `other`'s entries; `other` is left empty.
    HashMap(HashMap&& other) noexcept { swap(other); }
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
    ~HashMap() = default;

    /// The hash the map files `key` under.
    static uint64_t hashKey(const K& key) { return Hash{}(key); }

    /// The entry of `key`, or null.
    Entry* findEntry(const K& key) { return find(hashKey(key), key); }
    const Entry* findEntry(const K& key) const { return find(hashKey(key), key); }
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
        Bucket& bucket = m_buckets[h & 0xFF];
        bucket.push_back(Entry{h, key, value});  // key and value copied before the bucket grows
        ++m_size;
        if (!m_index.empty() && m_size * 2 <= m_index.size)
            indexInsert(h, bucket.size - 1);
        else if (m_size >= kIndexFrom)
            rebuildIndex();
        return bucket.back().value;
    }

    /// The value of `key`, created as V() when absent.
    V& operator[](const K& key) {
        if (Entry* e = findEntry(key)) return e->value;
        return set(key, V());
    }

    /// Removes the entry of `key`, the later entries of its bucket keeping their order; false
    /// when there is none.
    bool erase(const K& key) {
        const uint64_t h = hashKey(key);
        Bucket& bucket = m_buckets[h & 0xFF];
        if (!m_index.empty()) {
            const uint64_t slot = indexFind(h, key);
            if (slot == kNoSlot) return false;
            const uint64_t i = m_index[slot].pos - 1;
            indexRemove(slot);
            bucket.erase_at(i);
            --m_size;
            // The later entries of the bucket moved down one place (stored positions are one-based).
            for (uint64_t k = i; k < bucket.size; ++k) m_index[indexAt(bucket.data[k].hash, k + 2)].pos = k + 1;
            return true;
        }
        for (uint64_t i = 0; i < bucket.size; ++i) {
            if (bucket.data[i].hash == h && Equal{}(bucket.data[i].key, key)) {
                bucket.erase_at(i);
                --m_size;
                return true;
            }
        }
        return false;
    }

    /// The number of entries.
    uint64_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    /// Bucket `i` (0-255), its entries in the order they were added.
    const Bucket& bucket(int i) const { return m_buckets[i]; }

    /// Every key, in iteration order.
    Vector<K> keys() const {
        Vector<K> out;
        for (const Entry& e : *this) out.push_back(e.key);
        return out;
    }

    /// Calls `fn(key, value)` for every entry in iteration order. `fn` must not add or remove
    /// entries; forEachSnapshot allows that.
    template <class Fn>
    void forEach(Fn&& fn) {
        for (Entry& e : *this) fn(static_cast<const K&>(e.key), e.value);
    }
    template <class Fn>
    void forEach(Fn&& fn) const {
        for (const Entry& e : *this) fn(e.key, e.value);
    }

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
        for (int i = 0; i < kBucketCount; ++i) m_buckets[i].swap(other.m_buckets[i]);
        std::swap(m_size, other.m_size);
        m_index.swap(other.m_index);
    }

    /// Walks the entries bucket by bucket, each bucket in insertion order.
    template <class MapT, class EntryT>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = EntryT*;
        using reference = EntryT&;

        Iterator() = default;
        Iterator(MapT* map, int bucket) : m_map(map), m_bucket(bucket) { skipEmpty(); }
        EntryT& operator*() const { return m_map->m_buckets[m_bucket].data[m_index]; }
        EntryT* operator->() const { return &**this; }
        Iterator& operator++() {
            ++m_index;
            skipEmpty();
            return *this;
        }
        Iterator operator++(int) {
            Iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const Iterator& o) const {
            return m_bucket == o.m_bucket && m_index == o.m_index;
        }

    private:
        void skipEmpty() {
            while (m_bucket < kBucketCount && m_index >= m_map->m_buckets[m_bucket].size) {
                ++m_bucket;
                m_index = 0;
            }
        }
        MapT* m_map = nullptr;
        int m_bucket = kBucketCount;
        uint64_t m_index = 0;
    };
    using iterator = Iterator<HashMap, Entry>;
    using const_iterator = Iterator<const HashMap, const Entry>;

    /// Iteration over the entries (`for (auto& e : map)` gives e.hash, e.key, e.value).
    /// Adding or removing entries invalidates iterators.
    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, kBucketCount); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, kBucketCount); }

    /// Number of slots of the lookup index; 0 while the map is small. For tests and diagnostics.
    uint64_t indexSlots() const { return m_index.size; }

private:
    // The lookup index starts once the buckets hold this many entries on average.
    static constexpr uint64_t kIndexFrom = 2 * kBucketCount;
    static constexpr uint64_t kNoSlot = ~uint64_t(0);

    // One slot of the lookup index: an entry's full hash and its position in its bucket plus
    // one; pos 0 marks an empty slot. At most half of the slots are used.
    struct Slot {
        uint64_t hash;
        uint64_t pos;
    };

    // The home slot of a hash: multiplicative mixing, so that hashes equal in their low byte
    // (one bucket) still spread over the table.
    uint64_t homeSlot(uint64_t h) const {
        uint64_t x = h * 0x9E3779B97F4A7C15ULL;
        return (x ^ (x >> 32)) & (m_index.size - 1);
    }

    // The slot holding `key`, or kNoSlot.
    uint64_t indexFind(uint64_t h, const K& key) const {
        const Bucket& bucket = m_buckets[h & 0xFF];
        const uint64_t mask = m_index.size - 1;
        for (uint64_t i = homeSlot(h);; i = (i + 1) & mask) {
            const Slot& s = m_index[i];
            if (s.pos == 0) return kNoSlot;
            if (s.hash == h && Equal{}(bucket.data[s.pos - 1].key, key)) return i;
        }
    }

    // The slot that files the entry at bucket position `pos - 1` under `h` (it exists).
    uint64_t indexAt(uint64_t h, uint64_t pos) const {
        const uint64_t mask = m_index.size - 1;
        uint64_t i = homeSlot(h);
        while (!(m_index[i].hash == h && m_index[i].pos == pos)) i = (i + 1) & mask;
        return i;
    }

    void indexInsert(uint64_t h, uint64_t bucketPos) {
        const uint64_t mask = m_index.size - 1;
        uint64_t i = homeSlot(h);
        while (m_index[i].pos != 0) i = (i + 1) & mask;
        m_index[i] = Slot{h, bucketPos + 1};
    }

    // Empties slot `i` and moves later slots of its probe run back, so no run is broken.
    void indexRemove(uint64_t i) {
        const uint64_t mask = m_index.size - 1;
        for (uint64_t j = (i + 1) & mask; m_index[j].pos != 0; j = (j + 1) & mask) {
            const uint64_t home = homeSlot(m_index[j].hash);
            const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (!stays) {
                m_index[i] = m_index[j];
                i = j;
            }
        }
        m_index[i] = Slot{0, 0};
    }

    // A fresh index with room for four times the entries, every entry filed again.
    void rebuildIndex() {
        uint64_t slots = 1024;
        while (slots < 4 * m_size) slots *= 2;
        Vector<Slot> fresh(slots, false, Slot{});
        m_index.swap(fresh);
        for (int b = 0; b < kBucketCount; ++b)
            for (uint64_t k = 0; k < m_buckets[b].size; ++k) indexInsert(m_buckets[b].data[k].hash, k);
    }

    // The hash picks the bucket and rejects most entries fast; the key decides.
    Entry* find(uint64_t h, const K& key) {
        Bucket& bucket = m_buckets[h & 0xFF];
        if (!m_index.empty()) {
            const uint64_t slot = indexFind(h, key);
            return slot == kNoSlot ? nullptr : &bucket.data[m_index[slot].pos - 1];
        }
        for (uint64_t i = 0; i < bucket.size; ++i) {
            Entry& e = bucket.data[i];
            if (e.hash == h && Equal{}(e.key, key)) return &e;
        }
        return nullptr;
    }
    const Entry* find(uint64_t h, const K& key) const {
        return const_cast<HashMap*>(this)->find(h, key);
    }

    template <class Values, class P>
    static bool holds(const Values& values, const P& p) {
        for (const auto& q : values)
            if (q == p) return true;
        return false;
    }

    Bucket m_buckets[kBucketCount];
    uint64_t m_size = 0;
    Vector<Slot> m_index;  // empty until the map reaches kIndexFrom entries
};

}  // namespace zr::ds
