#pragma once

// A node's inputs and outputs are each an ordered list with a hashed index of their names
// (attrs/internal/NameIndex.h): the lookups and removals that keep the two together.

#include <cstdint>

#include "core/values/String.h"
#include "core/values/Vector.h"
#include "kesto_sdk/attrs/internal/NameIndex.h"

namespace zr::kesto_sdk::impl {

// The position of the first entry of `list` named `name` ignoring ASCII case, or -1.
template <class T>
int64_t positionOf(const ds::Vector<T*>& list, NameIndex& names, const String& name) {
    auto nameAt = [&list](uint64_t i) -> const String& { return list[i]->nameRef(); };
    return names.find(name, list.size, nameAt, NameMatch::IgnoreCase);
}

// Takes the entry at `index` (every occurrence of its pointer) out of `list`.
template <class T>
T* takeAt(ds::Vector<T*>& list, NameIndex& names, uint64_t index) {
    T* entry = list[index];
    list.erase(entry);
    names.invalidate();
    return entry;
}

}  // namespace zr::kesto_sdk::impl
