#pragma once

#include <cstdint>

#include "core/values/HashMap.h"
#include "core/values/String.h"
#include "kesto_sdk/api/Types.h"
#include "kesto_sdk/scene/ShortNameIndex.h"

namespace zr::kesto_sdk::impl {

/// Which node of a scene holds each name. A short name (most are) lives in the short-name index
/// only, where a lookup reads one cache line; a longer one in a hash map. Each name is in
/// exactly one of the two, so naming a node fills one table.
class NodeNameMap {
public:
    using INode = interfaces::INode;

    /// The node named `name`, or null.
    INode* find(const String& name) const {
        if (ShortNameIndex::keeps(name)) return m_short.find(name);
        const auto* entry = m_long.findEntry(name);
        return entry ? entry->value : nullptr;
    }
    /// Whether a node holds `name`.
    bool contains(const String& name) const { return find(name) != nullptr; }

    /// Names `node` (not null) `name`; answers the node that held the name before, or null.
    INode* set(const String& name, INode* node) {
        if (ShortNameIndex::keeps(name)) return m_short.set(name, node);
        INode*& named = m_long[name];
        INode* before = named;
        named = node;
        return before;
    }

    /// Forgets `name` when `node` holds it; answers whether it did.
    bool eraseIfHeldBy(const String& name, INode* node) {
        if (find(name) != node || !node) return false;
        if (ShortNameIndex::keeps(name))
            m_short.erase(name);
        else
            m_long.erase(name);
        return true;
    }

    /// Makes room for `count` names in all, most of them short, or with `longNames` most of them
    /// longer than the short index keeps.
    void reserve(uint64_t count, bool longNames = false) {
        if (longNames)
            m_long.reserve(count);
        else
            m_short.reserve(count);
    }

    /// Forgets every name.
    void clear() {
        m_long = ds::HashMap<String, INode*>();
        m_short.clear();
    }

    /// Asks the processor for the memory a lookup of `name` starts with, ahead of that lookup.
    void prefetch(const String& name) const { m_short.prefetch(name); }

private:
    ShortNameIndex m_short;
    ds::HashMap<String, INode*> m_long;
};

}  // namespace zr::kesto_sdk::impl
