#pragma once

// The elements of arrays that the text reader has given their element type.

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "core/values/RefCounted.h"
#include "kesto_sdk/attrs/Input.h"

namespace zr::kesto_sdk::impl {

/// Whether `element` of `array` waits for the element type that a value stored into the array
/// shows: a buffer without an element type in an array of buffers, an array without one in an
/// array of arrays. Elements of other arrays have their type from the array.
inline bool awaitsElementType(const Input* array, const Input* element) {
    switch (array->arrayType()) {
        case AttrType::Buffer: return element->type() == AttrType::Buffer && element->bufferType() == DataType::Null;
        case AttrType::Array: return element->isArray(AttrType::Null) && element->arrayType() == AttrType::Null;
        default: return false;
    }
}

/// For each array a read stores elements into: how many of its first elements are known to
/// have their element type. A text fills an array one line per element, and each line types
/// the elements that wait for it; with these counts every element is looked at about once,
/// not once per line. Each array is held for the read, so that its address names it until the
/// end. Whatever may take an element's type away other than a store, or remove elements, calls
/// forget().
class TypedElementCounts {
public:
    /// The elements of `array` before the answer have their element type.
    uint64_t typedBefore(const Input* array) const {
        const auto found = m_counts.find(array);
        if (found == m_counts.end() || found->second.arrayType != array->arrayType()) return 0;
        return std::min(found->second.typed, array->inputCount());
    }
    /// The elements of `array` before `typed` have their element type.
    void note(Input* array, uint64_t typed) {
        Count& count = m_counts[array];
        if (!count.held) count.held = array;
        count.arrayType = array->arrayType();
        count.typed = typed;
    }
    /// The element at `index` of `array` waits for its element type again.
    void untyped(const Input* array, uint64_t index) {
        if (const auto found = m_counts.find(array); found != m_counts.end())
            found->second.typed = std::min(found->second.typed, index);
    }
    void forget() { m_counts.clear(); }

private:
    struct Count {
        RefersTo<Input> held;
        AttrType arrayType = AttrType::Null;
        uint64_t typed = 0;
    };
    std::unordered_map<const Input*, Count> m_counts;
};

}  // namespace zr::kesto_sdk::impl
