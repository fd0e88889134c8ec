#pragma once

// Shared, reference-counted lists of handles: NodeVector, InputVector, OutputVector, LayoutVector,
// EnumItemVector, PathVector and SvgVector. One template serves all seven.

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "core/Api.h"
#include "core/values/TypedVector.h"
#include "kesto_sdk/api/RefCounted.h"
#include "kesto_sdk/api/Types.h"

/// The seven handle vectors: X(VectorClass, ElementClass).
#define ZR_HANDLE_VECTOR_LIST(X) \
    X(NodeVector, Node)          \
    X(InputVector, Input)        \
    X(OutputVector, Output)      \
    X(LayoutVector, Layout)      \
    X(EnumItemVector, EnumItem)  \
    X(PathVector, Path)          \
    X(SvgVector, Svg)

namespace zr::kesto_sdk {

namespace detail {

/// True for the element classes of the handle vectors.
template <class H>
inline constexpr bool kVectorElement = false;
#define ZR_HANDLE_VECTOR_ELEMENT(Name, Element) \
    template <>                                 \
    inline constexpr bool kVectorElement<Element> = true;
ZR_HANDLE_VECTOR_LIST(ZR_HANDLE_VECTOR_ELEMENT)
#undef ZR_HANDLE_VECTOR_ELEMENT

/// The shared body of a handle vector: the plain array of element handles, then the count.
/// Every slot holds a complete handle; slots past the size hold null handles.
template <class H>
class HandleVectorBody : public ds::impl::Vector<H> {
public:
    HandleVectorBody();
    HandleVectorBody(const HandleVectorBody&) = delete;
    HandleVectorBody& operator=(const HandleVectorBody&) = delete;
    ~HandleVectorBody() override;
};

}  // namespace detail

/// A shared list of handles of class `H`; `Self` is the public vector class. Copies share one
/// list, so a change through one copy is seen through all; dup() makes an independent list.
/// Elements are compared by identity (the object a handle refers to), never by contents.
/// Capacities are exact: appends into a full list double it (from 2), reserve() and resize()
/// set it. Indexes past the size are refused without touching memory: element reads answer a
/// null handle, insert() answers false. No member throws; an allocation that cannot be met
/// leaves the list as it was.
template <class Self, class H>
class HandleVector : public RefersTo<RefCounted> {
public:
    /// The element class.
    using value_type = H;

    /// A new empty list: size 0, capacity 0, no storage.
    HandleVector();
    /// A new list of `n` copies of `value`; capacity `n`.
    HandleVector(uint64_t n, H value);
    /// A new list holding the elements in order; capacity = size.
    HandleVector(std::initializer_list<H> list);
    /// Shares `other`'s list.
    HandleVector(const HandleVector& other);
    /// Shares `other`'s list; `other` keeps it.
    HandleVector(HandleVector&& other);
    /// Shares `other`'s list instead.
    HandleVector& operator=(const HandleVector& other);
    /// Shares `other`'s list instead; `other` keeps it.
    HandleVector& operator=(HandleVector&& other);
    ~HandleVector() override;

    /// A new list referring to the same objects in the same order; capacity = size.
    Self dup() const;

    /// The number of elements.
    uint64_t size() const { return body() ? body()->size : 0; }
    /// The number of slots of the storage.
    uint64_t capacity() const { return body() ? body()->capacity : 0; }
    /// True when there are no elements.
    bool empty() const { return size() == 0; }
    /// The first slot; null while there is no storage.
    H* begin() { return body() ? body()->data : nullptr; }
    /// The first slot; null while there is no storage.
    const H* begin() const { return body() ? body()->data : nullptr; }
    /// The first slot, as begin().
    H* data() { return begin(); }
    /// The first slot, as begin().
    const H* data() const { return begin(); }
    /// The first slot, as begin().
    const H* cdata() const { return begin(); }
    /// begin() plus size().
    H* end() { return begin() + size(); }
    /// begin() plus size().
    const H* end() const { return begin() + size(); }

    /// A copy of element `i`; a null handle when `i` is not below size().
    H operator[](uint64_t i) const;
    /// A copy of element 0; a null handle when the list is empty.
    H front() const;
    /// A copy of the last element; a null handle when the list is empty.
    H back() const;

    /// Appends `value`.
    void push_back(H value);
    /// Appends `value`; returns this vector so that calls chain.
    Self& operator<<(H value) {
        push_back(value);
        return static_cast<Self&>(*this);
    }
    /// Inserts `value` before element `i` (`i` equal to size() appends); false, and nothing
    /// changes, when `i` is past the size.
    bool insert(uint64_t i, H value);
    /// Removes the last element; nothing on an empty list.
    void pop_back();
    /// Removes element `i`; false, and nothing changes, when `i` is not below size().
    bool erase_at(uint64_t i);
    /// Removes element `i` and returns it; a null handle, and nothing changes, when `i` is not
    /// below size().
    H extract(uint64_t i);
    /// Removes every element that refers to `value`'s object; returns how many went.
    uint64_t erase(H value);
    /// Index of the first element that refers to `value`'s object; -1 when there is none.
    int64_t find(H value) const;
    /// True when find(value) is not negative.
    bool contains(H value) const;
    /// Sets the capacity to exactly `n`; elements from position `n` on are dropped, and 0
    /// frees the storage.
    void reserve(uint64_t n);
    /// Nothing when `n` equals size(); otherwise capacity and size become `n`, new positions
    /// holding copies of `value`.
    void resize(uint64_t n, H value);
    /// Removes every element and frees the storage: size 0, capacity 0.
    void clear();

    /// The number of live lists of this class; meant for leak checks.
    static int64_t instanceCount();

private:
    detail::HandleVectorBody<H>* body() const { return static_cast<detail::HandleVectorBody<H>*>(m_ptr); }
};

// The seven handle vectors (the classes of ZR_HANDLE_VECTOR_LIST, in its order). Each is the
// HandleVector of its element class; Name##Impl::Vector names its body.
class NodeVector;
extern template class ZR_API HandleVector<NodeVector, Node>;
/// A shared list of nodes: copies share the list, dup() copies it (see HandleVector).
class ZR_API NodeVector : public HandleVector<NodeVector, Node> {
public:
    using HandleVector::HandleVector;
};
namespace NodeVectorImpl {
using Vector = detail::HandleVectorBody<Node>;
}

class InputVector;
extern template class ZR_API HandleVector<InputVector, Input>;
/// A shared list of inputs: copies share the list, dup() copies it (see HandleVector).
class ZR_API InputVector : public HandleVector<InputVector, Input> {
public:
    using HandleVector::HandleVector;
};
namespace InputVectorImpl {
using Vector = detail::HandleVectorBody<Input>;
}

class OutputVector;
extern template class ZR_API HandleVector<OutputVector, Output>;
/// A shared list of outputs: copies share the list, dup() copies it (see HandleVector).
class ZR_API OutputVector : public HandleVector<OutputVector, Output> {
public:
    using HandleVector::HandleVector;
};
namespace OutputVectorImpl {
using Vector = detail::HandleVectorBody<Output>;
}

class LayoutVector;
extern template class ZR_API HandleVector<LayoutVector, Layout>;
/// A shared list of layout items: copies share the list, dup() copies it (see HandleVector).
class ZR_API LayoutVector : public HandleVector<LayoutVector, Layout> {
public:
    using HandleVector::HandleVector;
};
namespace LayoutVectorImpl {
using Vector = detail::HandleVectorBody<Layout>;
}

class EnumItemVector;
extern template class ZR_API HandleVector<EnumItemVector, EnumItem>;
/// A shared list of enumeration items: copies share the list, dup() copies it (see HandleVector).
class ZR_API EnumItemVector : public HandleVector<EnumItemVector, EnumItem> {
public:
    using HandleVector::HandleVector;
};
namespace EnumItemVectorImpl {
using Vector = detail::HandleVectorBody<EnumItem>;
}

class PathVector;
extern template class ZR_API HandleVector<PathVector, Path>;
/// A shared list of scene paths: copies share the list, dup() copies it (see HandleVector).
class ZR_API PathVector : public HandleVector<PathVector, Path> {
public:
    using HandleVector::HandleVector;
};
namespace PathVectorImpl {
using Vector = detail::HandleVectorBody<Path>;
}

class SvgVector;
extern template class ZR_API HandleVector<SvgVector, Svg>;
/// A shared list of rasters: copies share the list, dup() copies it (see HandleVector).
class ZR_API SvgVector : public HandleVector<SvgVector, Svg> {
public:
    using HandleVector::HandleVector;
};
namespace SvgVectorImpl {
using Vector = detail::HandleVectorBody<Svg>;
}

}  // namespace zr::kesto_sdk

namespace zr::ds {

/// A slot of a handle vector that holds no element holds a null handle, which makes no object
/// (a default-constructed Svg would make a new raster in every spare slot).
template <class H>
    requires kesto_sdk::detail::kVectorElement<H>
struct EmptyElement<H> {
    /// A null handle.
    static H value() { return H(static_cast<decltype(std::declval<const H&>().impl())>(nullptr)); }
};

}  // namespace zr::ds

// The element classes come last: their own headers may include this one for the vector classes,
// which are complete by then whichever header a host includes first.
#include "kesto_sdk/api/EnumItem.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Layout.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Output.h"
#include "kesto_sdk/api/Path.h"
#include "kesto_sdk/api/Svg.h"
