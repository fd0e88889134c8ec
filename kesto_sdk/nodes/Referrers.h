#pragma once

// The inputs whose value holds a node, so that removing the node visits only them.

#include <cstdint>
#include <memory>
#include <unordered_set>  // unordered_multiset

#include "core/values/Vector.h"

namespace zr::kesto_sdk::impl {

class Input;

/// A multiset of inputs (an input that takes the node it already holds is listed twice for a
/// moment) with insertion and removal in constant time. Most nodes are held by a few
/// inputs, which a short list serves; a node held by many (a material on every object) moves to
/// a hashed set. Changed under the same rule as input values: the host serialises the writes of
/// one scene.
class Referrers {
public:
    void add(Input* input) {
        if (m_many.empty() && m_few.size < kFew) {
            m_few.push_back(input);
            return;
        }
        if (m_many.empty()) {
            m_many.insert(m_few.begin(), m_few.end());
            ds::Vector<Input*>().swap(m_few);
        }
        m_many.insert(input);
    }
    void remove(Input* input) {
        if (!m_many.empty()) {
            const auto at = m_many.find(input);
            if (at != m_many.end()) m_many.erase(at);
            return;
        }
        for (uint64_t i = m_few.size; i-- > 0;) {
            if (m_few[i] != input) continue;
            m_few[i] = m_few[m_few.size - 1];
            m_few.pop_back();
            return;
        }
    }
    bool empty() const { return m_few.empty() && m_many.empty(); }
    uint64_t size() const { return m_many.empty() ? m_few.size : m_many.size(); }
    /// Calls `fn` on each input, in no particular order; `fn` must not change the set.
    template <class Fn>
    void forEach(const Fn& fn) const {
        for (Input* input : m_few) fn(input);
        for (Input* input : m_many) fn(input);
    }

private:
    static constexpr uint64_t kFew = 16;
    ds::Vector<Input*> m_few;
    std::unordered_multiset<Input*> m_many;
};

/// The referrers of one node, the first in place: most nodes are held by one input (their
/// parent's child list), and a large scene then makes no list for them. A node held by more
/// keeps the others in a Referrers made for them. The same multiset as Referrers.
class NodeReferrers {
public:
    void add(Input* input) {
        if (!m_first) {
            m_first = input;
            return;
        }
        if (!m_rest) m_rest = std::make_unique<Referrers>();
        m_rest->add(input);
    }
    void remove(Input* input) {
        if (m_first == input) {
            m_first = nullptr;
            return;
        }
        if (m_rest) m_rest->remove(input);
    }
    bool empty() const { return !m_first && (!m_rest || m_rest->empty()); }
    /// Calls `fn` on each input, in no particular order; `fn` must not change the set.
    template <class Fn>
    void forEach(const Fn& fn) const {
        if (m_first) fn(m_first);
        if (m_rest) m_rest->forEach(fn);
    }

private:
    Input* m_first = nullptr;
    std::unique_ptr<Referrers> m_rest;
};

}  // namespace zr::kesto_sdk::impl
