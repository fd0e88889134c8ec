#pragma once

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

// A vector that costs one pointer while it is empty. Layer entries carry many lists that are
// almost always empty (list edits, time samples, unknown fields, reorder statements); as plain
// vectors they made up most of a large layer's heap. Reads see the items as a std::vector.

namespace zr::usd {

template <class T>
class LeanVector {
public:
    LeanVector() = default;
    LeanVector(std::vector<T> items) { assign(std::move(items)); }  // NOLINT: a vector reads as one
    LeanVector(std::initializer_list<T> items) { assign(std::vector<T>(items)); }
    LeanVector(const LeanVector& other)
        : body_(other.body_ ? std::make_unique<std::vector<T>>(*other.body_) : nullptr) {}
    LeanVector(LeanVector&&) noexcept = default;
    LeanVector& operator=(const LeanVector& other) {
        if (this != &other) *this = LeanVector(other);
        return *this;
    }
    LeanVector& operator=(LeanVector&&) noexcept = default;
    LeanVector& operator=(std::vector<T> items) {
        assign(std::move(items));
        return *this;
    }

    /// The items; an empty vector shared by every empty list.
    const std::vector<T>& items() const { return body_ ? *body_ : emptyItems(); }
    operator const std::vector<T>&() const { return items(); }  // NOLINT: reads as a vector

    size_t size() const { return body_ ? body_->size() : 0; }
    bool empty() const { return !body_ || body_->empty(); }
    const T* begin() const { return body_ ? body_->data() : nullptr; }
    const T* end() const { return body_ ? body_->data() + body_->size() : nullptr; }
    T* begin() { return body_ ? body_->data() : nullptr; }
    T* end() { return body_ ? body_->data() + body_->size() : nullptr; }
    const T& operator[](size_t i) const { return (*body_)[i]; }
    T& operator[](size_t i) { return (*body_)[i]; }
    const T& at(size_t i) const { return items().at(i); }
    T& at(size_t i) { return edit().at(i); }
    const T& front() const { return body_->front(); }
    const T& back() const { return body_->back(); }

    void push_back(T item) { edit().push_back(std::move(item)); }
    template <class... Args>
    T& emplace_back(Args&&... args) {
        return edit().emplace_back(std::forward<Args>(args)...);
    }
    void clear() { body_.reset(); }

    bool operator==(const LeanVector& other) const { return items() == other.items(); }

private:
    static const std::vector<T>& emptyItems() {
        static const std::vector<T>* const empty = new std::vector<T>();  // never destroyed
        return *empty;
    }
    void assign(std::vector<T> items) {
        if (items.empty()) body_.reset();
        else body_ = std::make_unique<std::vector<T>>(std::move(items));
    }
    std::vector<T>& edit() {
        if (!body_) body_ = std::make_unique<std::vector<T>>();
        return *body_;
    }

    std::unique_ptr<std::vector<T>> body_;
};

}  // namespace zr::usd
