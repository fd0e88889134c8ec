#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// A table of large entries (a layer's prim entries) that never move once added: growing never
// copies the entries read so far, so references to them stay good. Entries live in slices of
// kSlice; a reader that knows how many entries come reserves them, and they are then made in
// one allocation rather than one per slice.

namespace zr::usd {

template <class T>
class StableTable {
public:
    static constexpr size_t kSliceBits = 8;
    static constexpr size_t kSlice = size_t(1) << kSliceBits;

    StableTable() = default;
    StableTable(const StableTable&) = delete;
    StableTable& operator=(const StableTable&) = delete;
    ~StableTable() {
        for (size_t i = size_; i-- > 0;) (*this)[i].~T();
        for (void* block : blocks_) ::operator delete(block, std::align_val_t(alignof(T)));
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t i) { return slices_[i >> kSliceBits][i & (kSlice - 1)]; }
    const T& operator[](size_t i) const { return slices_[i >> kSliceBits][i & (kSlice - 1)]; }

    /// A new entry at the end, made from `args`.
    template <class... Args>
    T& emplace_back(Args&&... args) {
        if (size_ == slices_.size() * kSlice) addRoom(kSlice);
        T* at = &(*this)[size_];
        new (at) T(std::forward<Args>(args)...);
        ++size_;
        return *at;
    }

    /// Makes room for `count` entries in all, in one allocation for those beyond the room there is.
    void reserve(size_t count) {
        const size_t room = slices_.size() * kSlice;
        if (count > room) addRoom(count - room);
    }

    class Iterator {
    public:
        Iterator(const StableTable* table, size_t i) : table_(table), i_(i) {}
        const T& operator*() const { return (*table_)[i_]; }
        const T* operator->() const { return &(*table_)[i_]; }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const Iterator& o) const { return i_ == o.i_; }
        bool operator!=(const Iterator& o) const { return i_ != o.i_; }

    private:
        const StableTable* table_;
        size_t i_;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size_); }

private:
    // Whole slices for at least `count` more entries, in one block of raw storage.
    void addRoom(size_t count) {
        const size_t slices = (count + kSlice - 1) / kSlice;
        slices_.reserve(slices_.size() + slices);
        blocks_.reserve(blocks_.size() + 1);
        T* block = static_cast<T*>(::operator new(slices * kSlice * sizeof(T), std::align_val_t(alignof(T))));
        blocks_.push_back(block);
        for (size_t s = 0; s < slices; ++s) slices_.push_back(block + s * kSlice);
    }

    std::vector<T*> slices_;
    std::vector<void*> blocks_;
    size_t size_ = 0;
};

}  // namespace zr::usd
