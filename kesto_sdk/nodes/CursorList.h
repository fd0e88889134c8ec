#pragma once

// Fixed lists of counted objects walked by a cursor: the shape of the node and path iterators.

#include <cstdint>
#include <utility>
#include <vector>

#include "kesto_sdk/api/Iterators.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/RefCounted.h"

namespace zr::kesto_sdk::impl {

/// A growable list of pointers that holds one reference on each object in it.
template <class T>
class RefList {
public:
    RefList() = default;
    RefList(const RefList& other) : m_items(other.m_items) {
        for (T* p : m_items) p->incRef();
    }
    RefList& operator=(const RefList&) = delete;
    ~RefList() { clear(); }

    /// Appends `p` (not null) and takes a reference on it.
    void push(T* p) {
        m_items.push_back(p);
        p->incRef();
    }
    /// Appends `p` taking over a reference the caller holds.
    void adopt(T* p) {
        try {
            m_items.push_back(p);
        } catch (...) {
            p->decRef();
            throw;
        }
    }
    /// Releases every object and empties the list.
    void clear() {
        std::vector<T*> items;
        items.swap(m_items);
        for (T* p : items) p->decRef();
    }
    void reserve(uint64_t n) { m_items.reserve(n); }

    uint64_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    T* operator[](uint64_t i) const { return m_items[i]; }
    T* front() const { return m_items.front(); }
    T* back() const { return m_items.back(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }
    /// True when this very object is in the list.
    bool contains(const T* p) const {
        for (T* q : m_items)
            if (q == p) return true;
        return false;
    }
    /// Keeps, in order, the objects for which `keep` answers true and releases the others.
    template <class Keep>
    void filter(Keep keep) {
        std::vector<T*> dropped;
        std::erase_if(m_items, [&](T* p) {
            if (keep(p)) return false;
            dropped.push_back(p);
            return true;
        });
        for (T* p : dropped) p->decRef();
    }

private:
    std::vector<T*> m_items;
};

/// The cursor walk shared by the iterators: `first` moves to position 0 (null on an empty list,
/// cursor unchanged), `next` moves one on and answers null after the last item, where the cursor
/// goes back to -1 so that a further `next` starts over. Items are returned borrowed.
template <class Interface, class Item>
class CursorList : public Counted<Interface> {
public:
    uint64_t count() const override { return m_items.size(); }
    bool contains(Item* item) const override { return item && m_items.contains(item); }
    Item* first() override {
        if (m_items.empty()) return nullptr;
        m_cursor = 0;
        return m_items[0];
    }
    Item* next() override {
        ++m_cursor;
        if (m_cursor >= static_cast<int64_t>(m_items.size())) {
            m_cursor = -1;
            return nullptr;
        }
        return m_items[static_cast<uint64_t>(m_cursor)];
    }

protected:
    RefList<Item> m_items;
    int64_t m_cursor = -1;
};

}  // namespace zr::kesto_sdk::impl
