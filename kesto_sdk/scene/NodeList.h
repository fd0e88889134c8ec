#pragma once

#include <cstdint>

#include "core/values/Vector.h"
#include "kesto_sdk/api/Types.h"
#include "kesto_sdk/nodes/NodeTable.h"

namespace zr::kesto_sdk::impl {

/// The nodes of a scene in the order they joined it, each at most once, with removal in
/// constant time: a removed node leaves a hole that iteration skips, and the holes are squeezed
/// out once they are as many as the nodes. Holds no references; the scene does.
class NodeList {
public:
    using INode = interfaces::INode;
    using NodePtrs = ds::Vector<INode*>;

    /// Appends `node` (which the list must not hold).
    void push_back(INode* node) {
        *m_where.insert(node, 0).first = m_slots.size;
        m_slots.push_back(node);
    }
    /// Makes room for `count` more nodes.
    void reserveMore(uint64_t count) {
        m_where.reserve(m_where.size() + count);
        m_slots.reserve(m_slots.size + count);
    }
    /// Takes `node` out, the others keeping their order; false when it is not listed.
    bool erase(INode* node) {
        const uint64_t* at = m_where.find(node);
        if (!at) return false;
        m_slots[*at] = nullptr;
        m_where.erase(node);
        if (m_slots.size >= 64 && 2 * m_where.size() <= m_slots.size) squeeze();
        return true;
    }
    bool contains(INode* node) const { return m_where.contains(node); }
    /// A number that orders the listed nodes as the list does (not their index: holes count);
    /// -1 when `node` is not listed.
    int64_t position(INode* node) const {
        const uint64_t* at = m_where.find(node);
        return at ? int64_t(*at) : -1;
    }
    /// The number of nodes listed.
    uint64_t size() const { return m_where.size(); }
    bool empty() const { return m_where.size() == 0; }
    /// The nodes in order.
    NodePtrs vector() const {
        NodePtrs out;
        out.reserve(size());
        for (INode* node : m_slots)
            if (node) out.push_back(node);
        return out;
    }
    /// Empties the list and answers what it held, in order.
    NodePtrs takeAll() {
        NodePtrs out = vector();
        NodePtrs().swap(m_slots);
        m_where.clear();
        return out;
    }

    /// Iteration in order, skipping holes. It goes by position, so a list that grows meanwhile
    /// never leaves it pointing into freed storage.
    class const_iterator {
    public:
        const_iterator(const NodeList* list, uint64_t at) : m_list(list), m_at(at) { skip(); }
        INode* operator*() const { return m_list->m_slots[m_at]; }
        const_iterator& operator++() {
            ++m_at;
            skip();
            return *this;
        }
        bool operator!=(const const_iterator&) const { return m_at < m_list->m_slots.size; }
        bool operator==(const const_iterator& other) const { return !(*this != other); }

    private:
        void skip() {
            while (m_at < m_list->m_slots.size && !m_list->m_slots[m_at]) ++m_at;
        }
        const NodeList* m_list;
        uint64_t m_at;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, ~uint64_t(0)); }

private:
    void squeeze() {
        uint64_t to = 0;
        for (uint64_t from = 0; from < m_slots.size; ++from) {
            INode* node = m_slots[from];
            if (!node) continue;
            m_slots[to] = node;
            *m_where.find(node) = to;
            ++to;
        }
        m_slots.resize(to, false, nullptr);
    }

    NodePtrs m_slots;
    // Each listed node's slot.
    NodeTable<uint64_t> m_where;
};

}  // namespace zr::kesto_sdk::impl
