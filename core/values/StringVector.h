#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/Api.h"
#include "core/values/RefCounted.h"
#include "core/values/String.h"
#include "core/values/Vector.h"

namespace zr {

namespace impl {

/// The shared, mutable body of a StringVector: the reference count, then the array.
class ZR_API StringVector : public RefCounted, public ds::Vector<zr::String> {
public:
    StringVector() = default;
    using ds::Vector<zr::String>::Vector;

protected:
    ~StringVector() override = default;
};

}  // namespace impl

/// A shared, mutable list of Strings. Copies of the handle share one list, so a change made
/// through any copy is seen through all of them; dup() makes an independent list. Lookups
/// with `ignoreCase` fold 'A'-'Z' only. Indices are not checked unless stated.
class ZR_API StringVector : public RefersTo<IRefCounted> {
public:
    /// An empty list without storage.
    StringVector();
    /// `n` empty Strings, capacity `n`.
    explicit StringVector(uint64_t n);
    /// The listed Strings in order, capacity exactly their number.
    StringVector(std::initializer_list<String> items);
    /// The elements of `items` in order, appended one by one.
    StringVector(const ds::Vector<String>& items);

    ///@{
    /// Copies and moves share the list: a change through one is seen through the other.
    StringVector(const StringVector& other) = default;
    StringVector(StringVector&& other) = default;
    StringVector& operator=(const StringVector& other) = default;
    StringVector& operator=(StringVector&& other) = default;
    ///@}

    // ---- Elements (the element itself: assigning through it changes the list). ----

    ///@{
    /// Element `i`; requires `i` < size().
    String& operator[](uint64_t i) { return body()->data[i]; }
    const String& operator[](uint64_t i) const { return body()->data[i]; }
    ///@}
    ///@{
    /// The first element; requires a non-empty list.
    String& front() { return body()->front(); }
    const String& front() const { return body()->front(); }
    ///@}
    ///@{
    /// The last element; requires a non-empty list.
    String& back() { return body()->back(); }
    const String& back() const { return body()->back(); }
    ///@}
    ///@{
    /// The storage pointer; null without storage.
    String* begin() { return body()->begin(); }
    const String* begin() const { return body()->begin(); }
    ///@}
    ///@{
    /// One past the last element.
    String* end() { return body()->end(); }
    const String* end() const { return body()->end(); }
    ///@}
    /// The number of elements.
    uint64_t size() const { return body()->size; }
    /// The number of slots.
    uint64_t capacity() const { return body()->capacity; }
    /// True when there are no elements.
    bool empty() const { return body()->size == 0; }

    // ---- Changing the list. ----

    /// Appends `s`, doubling the capacity (from 2) when full.
    void push_back(const String& s);
    /// Appends `s`; returns this list.
    StringVector& operator<<(const String& s);
    /// Inserts `s` before element `index`; requires `index` <= size().
    void insert(uint64_t index, const String& s);
    /// Removes element `index` and returns it; requires `index` < size().
    String extract(uint64_t index);
    /// Removes element `index`; false (and nothing changes) when `index` >= size().
    bool erase_at(uint64_t index);
    /// Removes every element that find(s, ignoreCase) matches; returns how many went.
    uint64_t erase(const String& s, bool ignoreCase = false);
    /// Removes the last element; nothing when empty.
    void pop_back();
    /// Releases the storage: size and capacity 0.
    void clear();
    /// Sets the capacity to exactly `n`, dropping the elements from index `n` on.
    void reserve(uint64_t n);
    /// Sets size and capacity to `n`; new elements are empty Strings (nothing when `n` = size()).
    void resize(uint64_t n);
    /// Replaces the elements by `n` copies of `value`, capacity `n`.
    void assign(uint64_t n, const String& value);
    /// Exchanges the elements of the two lists, as seen through every copy of either handle.
    void swap(StringVector& other);
    /// Sorts in place by compareNatural when `natural`, else ignoring ASCII case; the order of
    /// elements that compare equal is not defined.
    void sort(bool ascending = true, bool natural = false);
    /// A sorted dup().
    StringVector sorted(bool ascending = true, bool natural = false) const;

    // ---- Queries. ----

    /// The index of the first element equal to `s` (ignoring ASCII case when asked); -1 when none.
    int64_t find(const String& s, bool ignoreCase = false) const;
    /// True when find(s, ignoreCase) finds an element.
    bool contains(const String& s, bool ignoreCase = false) const;
    /// Same size and, when `ordered`, equal elements pairwise; in any case every element of
    /// `other` occurs in this list (how often is not compared).
    bool equalTo(const StringVector& other, bool ordered = true, bool ignoreCase = false) const;
    /// The elements joined by `separator`; empty elements after the first are skipped with
    /// their separator; the empty text for an empty list.
    String join(const String& separator) const;
    /// An order-dependent combination of the element hashes; 0 for an empty list.
    uint64_t hash() const;
    /// An independent list holding the same elements.
    StringVector dup() const;

private:
    impl::StringVector* body() const { return static_cast<impl::StringVector*>(m_ptr); }
};

}  // namespace zr
