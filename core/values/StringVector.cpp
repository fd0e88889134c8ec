/*
 * Each handle method forwards through body() to the one impl::StringVector that the handle's
 * RefersTo base holds, so a change made through any copy of the handle is seen through all of
 * them. The constructors each allocate a fresh body, and dup() builds a separate one element by
 * element. Searching, sorting, equality, joining and hashing are built on String's own comparisons
 * and hashes. erase relies on find, and sorted relies on dup and sort.
 */
#include "core/values/StringVector.h"

#include <algorithm>
#include <string>

namespace zr {

StringVector::StringVector() : RefersTo(new impl::StringVector()) {}
StringVector::StringVector(uint64_t n) : RefersTo(new impl::StringVector(n, false, String())) {}
StringVector::StringVector(std::initializer_list<String> items) : RefersTo(new impl::StringVector(items)) {}

// Appending one by one means capacity grows by push_back's doubling rather than matching the size
// of `items`.
StringVector::StringVector(const ds::Vector<String>& items) : StringVector() {
    for (const String& s : items) push_back(s);
}

void StringVector::push_back(const String& s) { body()->push_back(s); }

StringVector& StringVector::operator<<(const String& s) {
    push_back(s);
    return *this;
}

void StringVector::insert(uint64_t index, const String& s) { body()->insert(index, s); }
String StringVector::extract(uint64_t index) { return body()->extract(index); }
bool StringVector::erase_at(uint64_t index) { return body()->erase_at(index); }

uint64_t StringVector::erase(const String& s, bool ignoreCase) {
    // erase_at can destroy the element that `s` refers to, so the search uses a copy. Example:
    // erasing "a" from ["a","b","a"] finds index 0, then index 1 (the old index 2), and returns 2.
    String target = s;  // `s` may be one of the elements that go
    uint64_t removed = 0;
    for (int64_t i; (i = find(target, ignoreCase)) >= 0; ++removed) body()->erase_at(uint64_t(i));
    return removed;
}

void StringVector::pop_back() { body()->pop_back(); }
void StringVector::clear() { body()->clear(); }
void StringVector::reserve(uint64_t n) { body()->reserve(n); }
void StringVector::resize(uint64_t n) { body()->resize(n, false, String()); }
void StringVector::assign(uint64_t n, const String& value) { body()->assign(n, value); }
void StringVector::swap(StringVector& other) { body()->swap(*other.body()); }

void StringVector::sort(bool ascending, bool natural) {
    if (empty()) return;
    // The comparisons return three-way ints, and std::sort needs a strict less-than. For
    // descending order the lambda swaps the arguments instead of negating the result.
    auto order = [natural](const String& a, const String& b) {
        return natural ? a.compareNatural(b) : a.compareNoCase(b);
    };
    if (ascending)
        std::sort(begin(), end(), [&](const String& a, const String& b) { return order(a, b) < 0; });
    else
        std::sort(begin(), end(), [&](const String& a, const String& b) { return order(b, a) < 0; });
}

StringVector StringVector::sorted(bool ascending, bool natural) const {
    // Sorting a dup leaves the list shared by other handles untouched.
    StringVector copy = dup();
    copy.sort(ascending, natural);
    return copy;
}

int64_t StringVector::find(const String& s, bool ignoreCase) const {
    for (uint64_t i = 0; i < size(); ++i) {
        const String& element = (*this)[i];
        // Case folding keeps lengths, so texts of other lengths are passed over at once.
        if (element.len() != s.len()) continue;
        if (ignoreCase ? s.compare(element, true) == 0 : s == element) return int64_t(i);
    }
    return -1;
}

bool StringVector::contains(const String& s, bool ignoreCase) const { return find(s, ignoreCase) >= 0; }

bool StringVector::equalTo(const StringVector& other, bool ordered, bool ignoreCase) const {
    // A handle compared with itself, or two handles sharing one body, are equal without any
    // element comparison.
    if (this == &other || impl() == other.impl()) return true;
    if (size() != other.size()) return false;
    if (ordered)
        for (uint64_t i = 0; i < size(); ++i)
            if ((*this)[i].compare(other[i], ignoreCase) != 0) return false;
    for (const String& s : other)
        if (!contains(s, ignoreCase)) return false;
    return true;
}

String StringVector::join(const String& separator) const {
    if (empty()) return String();
    if (size() == 1) return front();
    // The first element is always copied, even when empty, so ["", "a"] joined by "," gives ",a".
    std::string text(front().buf(), front().len());
    for (uint64_t i = 1; i < size(); ++i) {
        const String& s = (*this)[i];
        if (s.isEmpty()) continue;
        text.append(separator.buf(), separator.len());
        text.append(s.buf(), s.len());
    }
    return text.empty() ? String() : String(text.data(), text.size());
}

uint64_t StringVector::hash() const {
    uint64_t h = 0;
    // Each step mixes in shifts of the running value, so the same elements in another order give a
    // different hash.
    for (const String& s : *this) h ^= (h << 6) + s.hash() + 0x9E3779B9ull + (h >> 2);
    return h;
}

StringVector StringVector::dup() const {
    StringVector copy;
    for (const String& s : *this) copy.push_back(s);
    return copy;
}

}  // namespace zr
