#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace zr::ds {

/// Equality used by Vector::find, contains and erase. Math types overload it with their
/// tolerance equality; everything else compares with ==.
template <class T>
inline bool elementEqual(const T& a, const T& b) {
    return a == b;
}

/// The element that a slot of a Vector holds when it holds none (spare capacity, a vacated slot),
/// and what extract() answers past the size: T() unless a type specialises this. A type whose
/// default constructor does work (a handle that makes a new object) gives one that does none.
template <class T>
struct EmptyElement {
    /// T(), or a value that allocates nothing where a type specialises this.
    static T value() { return T(); }
};

/// Plain growable array {data, size, capacity}, owned by value. Capacities are exact: only
/// appends into a full array double (starting at 2); reserve() can shrink and then drops the
/// elements past the new capacity. Trivially copyable elements move as bytes; every slot past
/// size holds zero bytes (new arrays are zeroed, vacated slots are cleared), so no stale or
/// unset value is ever read. Other elements are constructed in every slot, past the size as the
/// empty element (EmptyElement), and copied by assignment. A failed allocation throws
/// std::bad_alloc and leaves the array unchanged.
template <class T>
class Vector {
    static constexpr bool kTrivial = std::is_trivially_copyable_v<T>;

public:
    /// The empty array, with no storage.
    Vector() = default;
    /// The elements of `list`, capacity exactly their number.
    Vector(std::initializer_list<T> list) {
        allocateExactly(list.size());
        uint64_t i = 0;
        for (const T& v : list) data[i++] = v;
        size = list.size();
    }
    /// `n` elements; set to `value` when `fill`, else empty elements.
    Vector(uint64_t n, bool fill, const T& value) {
        allocateExactly(n);
        if (fill)
            for (uint64_t i = 0; i < n; ++i) data[i] = value;
        size = n;
    }
    /// A copy holds exactly its elements: capacity = size.
    Vector(const Vector& other) {
        allocateExactly(other.size);
        for (uint64_t i = 0; i < other.size; ++i) data[i] = other.data[i];
        size = other.size;
    }
    /// Takes over the other array's storage; `other` is left empty with no storage.
    Vector(Vector&& other) noexcept { takeFrom(other); }
    /// A copy of the other array's elements, capacity = size; self-assignment changes nothing.
    Vector& operator=(const Vector& other) {
        if (this != &other) {
            Vector copy(other);
            release();
            takeFrom(copy);
        }
        return *this;
    }
    /// Takes over the other array's storage, releasing this one's; `other` is left empty.
    Vector& operator=(Vector&& other) noexcept {
        if (this != &other) {
            release();
            takeFrom(other);
        }
        return *this;
    }
    ~Vector() { release(); }

    ///@{
    /// Element `i`, unchecked.
    T& operator[](uint64_t i) { return data[i]; }
    const T& operator[](uint64_t i) const { return data[i]; }
    ///@}
    ///@{
    /// The first element, for range-for loops; null for an array with no storage.
    T* begin() { return data; }
    const T* begin() const { return data; }
    ///@}
    ///@{
    /// One past the last element.
    T* end() { return data + size; }
    const T* end() const { return data + size; }
    ///@}
    ///@{
    /// The first element, unchecked (the array must not be empty).
    T& front() { return data[0]; }
    const T& front() const { return data[0]; }
    ///@}
    ///@{
    /// The last element, unchecked (the array must not be empty).
    T& back() { return data[size - 1]; }
    const T& back() const { return data[size - 1]; }
    ///@}
    /// True when size is 0.
    bool empty() const { return size == 0; }

    ///@{
    /// Appends `value`; a full array first doubles its capacity (2 when it has none).
    void push_back(const T& value) {
        if (size == capacity) {
            T copy(value);  // `value` may live in the array that growth replaces
            grow();
            data[size++] = std::move(copy);
        } else {
            data[size++] = value;
        }
    }
    void push_back(T&& value) {
        if (size == capacity) {
            T moved(std::move(value));
            grow();
            data[size++] = std::move(moved);
        } else {
            data[size++] = std::move(value);
        }
    }
    ///@}

    /// Inserts before element `pos`; a `pos` at or past size appends.
    void insert(uint64_t pos, const T& value) {
        if (pos >= size) return push_back(value);
        T copy(value);
        if (size == capacity) grow();
        if constexpr (kTrivial) {
            std::memmove(static_cast<void*>(data + pos + 1), data + pos, (size - pos) * sizeof(T));
        } else {
            for (uint64_t i = size; i > pos; --i) data[i] = std::move(data[i - 1]);
        }
        data[pos] = std::move(copy);
        ++size;
    }

    /// Removes the last element; nothing happens to an empty array.
    void pop_back() {
        if (size == 0) return;
        vacate(--size);
    }

    /// Removes element `i`; false (and nothing changes) when `i` is not below size.
    bool erase_at(uint64_t i) {
        if (i >= size) return false;
        if constexpr (kTrivial) {
            std::memmove(static_cast<void*>(data + i), data + i + 1, (size - i - 1) * sizeof(T));
        } else {
            for (uint64_t k = i + 1; k < size; ++k) data[k - 1] = std::move(data[k]);
        }
        vacate(--size);
        return true;
    }

    /// Removes element `i` and returns it; the empty element (and no change) when `i` is not
    /// below size.
    T extract(uint64_t i) {
        if (i >= size) return EmptyElement<T>::value();
        T value(std::move(data[i]));
        erase_at(i);
        return value;
    }

    /// Index of the first element equal to `value`, -1 when there is none.
    int64_t find(const T& value) const {
        for (uint64_t i = 0; i < size; ++i)
            if (elementEqual(data[i], value)) return static_cast<int64_t>(i);
        return -1;
    }
    /// True when find() finds `value`.
    bool contains(const T& value) const { return find(value) >= 0; }

    /// Removes every element equal to `value`, keeping the others in order; returns how many
    /// went. The capacity stays.
    uint64_t erase(const T& value) {
        T copy(value);  // `value` may be one of the elements that go
        uint64_t kept = 0;
        for (uint64_t i = 0; i < size; ++i) {
            if (elementEqual(data[i], copy)) continue;
            if (kept != i) data[kept] = std::move(data[i]);
            ++kept;
        }
        const uint64_t removed = size - kept;
        while (size > kept) vacate(--size);
        return removed;
    }

    /// Replaces the elements with `n` copies of `value`, capacity exactly `n`.
    void assign(uint64_t n, const T& value) {
        Vector filled(n, true, value);
        *this = std::move(filled);
    }

    /// Nothing when `n` equals size; otherwise the capacity becomes exactly `n` and new
    /// elements are set to `value` when `fill` (empty elements otherwise).
    void resize(uint64_t n, bool fill, const T& value) {
        if (n == size) return;
        T copy(value);
        uint64_t old = size;
        reserve(n);
        if (fill)
            for (uint64_t i = old; i < n; ++i) data[i] = copy;
        size = n;
    }

    /// Sets the capacity to exactly `n`, dropping elements from index `n` on.
    void reserve(uint64_t n) {
        if (n == capacity) return;
        if (n == 0) return release();
        Vector bigger;
        bigger.allocateExactly(n);
        uint64_t keep = size < n ? size : n;
        if constexpr (kTrivial) {
            if (keep) std::memcpy(static_cast<void*>(bigger.data), data, keep * sizeof(T));
        } else {
            for (uint64_t i = 0; i < keep; ++i) bigger.data[i] = std::move(data[i]);
        }
        bigger.size = keep;
        release();
        takeFrom(bigger);
    }

    /// Removes every element and releases the storage (capacity 0).
    void clear() { release(); }

    /// Exchanges the storage of two arrays without copying elements.
    void swap(Vector& other) noexcept {
        std::swap(data, other.data);
        std::swap(size, other.size);
        std::swap(capacity, other.capacity);
    }

    /// The elements; null when the capacity is 0.
    T* data = nullptr;
    /// The number of elements in use.
    uint64_t size = 0;
    /// The number of slots allocated.
    uint64_t capacity = 0;

private:
    void grow() { reserve(capacity ? capacity * 2 : 2); }

    // A vacated slot holds no stale value: zero bytes, or the empty element.
    void vacate(uint64_t i) {
        if constexpr (kTrivial)
            std::memset(static_cast<void*>(data + i), 0, sizeof(T));
        else
            data[i] = EmptyElement<T>::value();
    }

    void allocateExactly(uint64_t n) {
        if (n == 0) return;
        // Like std::vector, no array is larger than PTRDIFF_MAX bytes; a count whose bytes
        // overflow is refused before the allocator sees a wrapped size.
        if (n > static_cast<uint64_t>(PTRDIFF_MAX) / sizeof(T)) throw std::bad_alloc();
        if constexpr (kTrivial) {
            data = static_cast<T*>(std::calloc(n, sizeof(T)));
            if (!data) throw std::bad_alloc();
        } else {
            // Each slot is made as the empty element, never default-constructed.
            std::allocator<T> slots;
            T* made = slots.allocate(n);
            uint64_t i = 0;
            try {
                for (; i < n; ++i) ::new (static_cast<void*>(made + i)) T(EmptyElement<T>::value());
            } catch (...) {
                std::destroy_n(made, i);
                slots.deallocate(made, n);
                throw;
            }
            data = made;
        }
        capacity = n;
    }

    void release() {
        if constexpr (kTrivial) {
            std::free(data);
        } else if (data) {
            std::destroy_n(data, capacity);
            std::allocator<T>().deallocate(data, capacity);
        }
        data = nullptr;
        size = capacity = 0;
    }

    void takeFrom(Vector& other) {
        data = other.data;
        size = other.size;
        capacity = other.capacity;
        other.data = nullptr;
        other.size = other.capacity = 0;
    }
};

}  // namespace zr::ds
