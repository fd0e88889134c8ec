#pragma once

// The arrays a scene file states as untyped.

#include <unordered_set>
#include <vector>

#include "core/values/RefCounted.h"
#include "kesto_sdk/attrs/Input.h"

namespace zr::kesto_sdk::impl {

/// True for an array of element type Null that holds typed elements. An array that a reader
/// makes on the way takes the type of the first element stored into it, so the writers state
/// such an array untyped before its elements.
inline bool holdsTypedElementsUntyped(const Input* input) {
    if (!input->isArray(AttrType::Null) || input->arrayType() != AttrType::Null) return false;
    for (uint64_t i = 0; i < input->inputCount(); ++i)
        if (const Input* element = input->child(i); element && element->type() != AttrType::Null) return true;
    return false;
}

/// Arrays a file made with element type Null ("null[]" in text, an array record of element
/// type Null in binary files). An array made on the way takes the type of the first element a
/// path stores into it; these keep element type Null, whatever their elements hold. Each array
/// is held for the read, so that its address names it until the end.
class UntypedArrays {
public:
    void add(Input* array) {
        if (m_known.insert(array).second) m_held.emplace_back(array);
    }
    bool contains(const Input* array) const { return !m_known.empty() && m_known.contains(array); }

private:
    std::unordered_set<const Input*> m_known;
    std::vector<RefersTo<Input>> m_held;
};

}  // namespace zr::kesto_sdk::impl
