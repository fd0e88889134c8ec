#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>

#include "core/Api.h"
#include "core/values/BufRef.h"
#include "core/values/DataType.h"
#include "core/values/Math.h"
#include "core/values/RefCounted.h"
#include "core/values/Vector.h"

// The thirteen double classes named without a suffix, each beside its d form:
//   X(Name, DataTypeOfTheDForm)
#define ZR_UNDECORATED_VECTOR_LIST(X) \
    X(Vec2, Vec2d)                    \
    X(Vec3, Vec3d)                    \
    X(Vec4, Vec4d)                    \
    X(Pos2, Pos2d)                    \
    X(Pos3, Pos3d)                    \
    X(Quat, Quatd)                    \
    X(Rgb, Rgbd)                      \
    X(Rgba, Rgbad)                    \
    X(Mat3, Mat3d)                    \
    X(Mat4, Mat4d)                    \
    X(Xform, Xformd)                  \
    X(Aabb, Aabbd)                    \
    X(Obb, Obbd)

namespace zr::ds {

namespace impl {

/// The shared body of a typed vector: the plain array, then the reference count.
template <class T>
class Vector : public ds::Vector<T>, public RefCounted {};

/// Marks the suffix-less double classes (Vec3Vector) so that they are types of their own,
/// distinct from and not convertible to their d forms (Vec3dVector).
struct ZR_API UndecoratedName {};

}  // namespace impl

/// A shared, reference-counted array of `T` elements that reports `kType` in its buffer view.
/// Copies and assignments share one body and every change is seen through every handle; no
/// member copies on write or makes an independent copy. `==` compares bodies, not contents.
/// Capacities follow the plain Vector: appends into a full array double it (from 2), reserve,
/// resize and assign set it exactly. Elements never hold unset bytes. No member throws: an
/// allocation that cannot be met leaves the vector as it was (size() and capacity() tell).
template <class T, DataType kType, class Naming = void>
class TypedVector : public RefersTo<RefCounted> {
public:
    /// The element type, as the standard containers name it.
    using value_type = T;
    /// The data type the vector's buffer view reports.
    static constexpr DataType kDataType = kType;

    /// A new empty body: no array, size 0, capacity 0.
    TypedVector();
    /// A new body holding the list's elements, capacity = size = list length.
    TypedVector(std::initializer_list<T> list);
    /// A new body of exactly `n` elements, all `value` when `fill`, else zero.
    TypedVector(uint64_t n, bool fill, const T& value);
    /// Shares `other`'s body.
    TypedVector(const TypedVector& other);
    /// Shares `other`'s body; `other` keeps it.
    TypedVector(TypedVector&& other);
    /// Shares `other`'s body and releases the old one.
    TypedVector& operator=(const TypedVector& other);
    /// Shares `other`'s body and releases the old one; `other` keeps its body.
    TypedVector& operator=(TypedVector&& other);
    ~TypedVector() override;

    // The queries and appends are defined here so that loops inline them; they are exported
    // like every other member.

    /// The number of elements.
    uint64_t size() const { return array().size; }
    /// True when there are no elements.
    bool empty() const { return array().size == 0; }
    /// The number of slots of the array.
    uint64_t capacity() const { return array().capacity; }
    ///@{
    /// The array; null while there is none.
    T* data() { return array().data; }
    const T* data() const { return array().data; }
    ///@}
    ///@{
    /// The first element, for range-for loops; null while there is no array.
    T* begin() { return array().data; }
    const T* begin() const { return array().data; }
    ///@}
    ///@{
    /// The array, read-only; null while there is none.
    const T* cdata() { return array().data; }
    const T* cdata() const { return array().data; }
    ///@}
    ///@{
    /// One past the last element.
    T* end() { return array().data + array().size; }
    const T* end() const { return array().data + array().size; }
    ///@}
    ///@{
    /// Element 0 (the vector must not be empty).
    T& front() { return array().data[0]; }
    const T& front() const { return array().data[0]; }
    ///@}
    ///@{
    /// The last element (the vector must not be empty).
    T& back() { return array().data[array().size - 1]; }
    const T& back() const { return array().data[array().size - 1]; }
    ///@}
    ///@{
    /// Element `i`, unchecked (i below size()).
    T& operator[](uint64_t i) { return array().data[i]; }
    const T& operator[](uint64_t i) const { return array().data[i]; }
    ///@}
    /// Index of the first element equal to `value` (math tolerance equality), -1 when none.
    int64_t find(const T& value) const;
    /// True when find() gives an index.
    bool contains(const T& value) const;
    /// A view of the elements: type kType, count size(), stride sizeof(T), offset 0, no
    /// ownership. Valid while the body lives and its array is not replaced.
    operator BufRef() const;

    /// Appends `value` (which may be an element of this vector).
    void push_back(const T& value) {
        try {
            array().push_back(value);
        } catch (const std::bad_alloc&) {
            // The array is unchanged; size() shows that nothing was appended.
        }
    }
    /// Appends `value`; returns this handle for chaining.
    TypedVector& operator<<(const T& value) {
        push_back(value);
        return *this;
    }
    /// Inserts `value` before element `pos`; a `pos` at or past size() appends.
    void insert(uint64_t pos, const T& value);
    /// Removes the last element, if any; the capacity stays.
    void pop_back();
    /// Removes element `i`; false (nothing changes) when `i` is not below size().
    bool erase_at(uint64_t i);
    /// Removes element `i` and returns it; a zero element (nothing changes) when `i` is not
    /// below size().
    T extract(uint64_t i);
    /// Removes every element equal to `value`; returns how many were removed.
    uint64_t erase(const T& value);
    /// Replaces the contents by `n` copies of `value`; capacity n.
    void assign(uint64_t n, const T& value);
    /// Nothing when `n` equals size(); otherwise capacity n, elements past n dropped, new
    /// elements `value` when `fill`, else zero.
    void resize(uint64_t n, bool fill, const T& value);
    /// Sets the capacity to exactly `n` (0 frees the array); drops elements from index n on.
    void reserve(uint64_t n);
    /// Frees the array: size and capacity 0.
    void clear();
    /// Exchanges the contents of the two bodies; every handle sharing either body sees it.
    void swap(TypedVector& other);

private:
    impl::Vector<T>* body() const { return static_cast<impl::Vector<T>*>(m_ptr); }
    ds::Vector<T>& array() const { return *body(); }
};

// The handle classes: one per data type, named after it, then the suffix-less double forms.
#define ZR_TYPED_VECTOR_DECLARE(Name, ComponentType, ComponentBytes, ElementBytes, CppType) \
    extern template class ZR_API TypedVector<CppType, DataType::Name>;                    \
    using Name##Vector = TypedVector<CppType, DataType::Name>;
ZR_DATA_TYPE_LIST(ZR_TYPED_VECTOR_DECLARE)
#undef ZR_TYPED_VECTOR_DECLARE

#define ZR_UNDECORATED_VECTOR_DECLARE(Name, DForm)                                                 \
    extern template class ZR_API TypedVector<zr::math::DForm, DataType::DForm, impl::UndecoratedName>; \
    using Name##Vector = TypedVector<zr::math::DForm, DataType::DForm, impl::UndecoratedName>;
ZR_UNDECORATED_VECTOR_LIST(ZR_UNDECORATED_VECTOR_DECLARE)
#undef ZR_UNDECORATED_VECTOR_DECLARE

}  // namespace zr::ds
