/*
 * Defines the out-of-line members of TypedVector and instantiates one class per data type. Each
 * member reaches the shared body's plain Vector through array() and forwards to it. Members that
 * can allocate run inside withoutThrowing, so a failed allocation is swallowed instead of thrown.
 * Constructors start from an empty body and swap in a filled array. Copying and moving only share
 * the body.
 */
#include "core/values/TypedVector.h"

#include <new>
#include <type_traits>
#include <utility>

namespace zr::ds {
namespace {

// Exported members throw nothing: the plain array keeps its old contents when an allocation
// fails, so dropping the exception leaves the vector as it was.
template <class Op>
void withoutThrowing(Op&& op) {
    try {
        op();
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace

#define ZR_TV_TEMPLATE template <class T, DataType kType, class Naming>
#define ZR_TV TypedVector<T, kType, Naming>

ZR_TV_TEMPLATE ZR_TV::TypedVector() : RefersTo<RefCounted>(new impl::Vector<T>()) {}

// Filling a separate Vector and then swapping it in means a failed allocation leaves the new body
// empty rather than half-filled.
ZR_TV_TEMPLATE ZR_TV::TypedVector(std::initializer_list<T> list) : TypedVector() {
    withoutThrowing([&] {
        ds::Vector<T> filled(list);
        array().swap(filled);
    });
}

// With n 3 and fill false the body holds three all-zero elements, since every element type is
// trivially copyable and new arrays are zeroed.
ZR_TV_TEMPLATE ZR_TV::TypedVector(uint64_t n, bool fill, const T& value) : TypedVector() {
    withoutThrowing([&] {
        ds::Vector<T> filled(n, fill, value);
        array().swap(filled);
    });
}

ZR_TV_TEMPLATE ZR_TV::TypedVector(const TypedVector& other) : RefersTo<RefCounted>(other) {}
// `other` is a named lvalue here, so the base copy constructor runs and both handles end up
// sharing the body.
ZR_TV_TEMPLATE ZR_TV::TypedVector(TypedVector&& other) : RefersTo<RefCounted>(other) {}

ZR_TV_TEMPLATE ZR_TV& ZR_TV::operator=(const TypedVector& other) {
    RefersTo<RefCounted>::operator=(other);
    return *this;
}
ZR_TV_TEMPLATE ZR_TV& ZR_TV::operator=(TypedVector&& other) {
    RefersTo<RefCounted>::operator=(other);
    return *this;
}

ZR_TV_TEMPLATE ZR_TV::~TypedVector() = default;

ZR_TV_TEMPLATE int64_t ZR_TV::find(const T& value) const { return array().find(value); }
ZR_TV_TEMPLATE bool ZR_TV::contains(const T& value) const { return array().contains(value); }

ZR_TV_TEMPLATE ZR_TV::operator BufRef() const {
    BufRef view;
    // The array is const inside a const member; the cast strips that so the pointer fits the
    // view's void pointer field.
    view.ptr = const_cast<void*>(static_cast<const void*>(array().data));
    view.type = kType;
    // A vector with no array gives a null pointer with count 0.
    view.count = array().size;
    view.stride = sizeof(T);
    view.offset = 0;
    view.takeOwnership = false;
    return view;
}

ZR_TV_TEMPLATE void ZR_TV::insert(uint64_t pos, const T& value) {
    withoutThrowing([&] { array().insert(pos, value); });
}
// These members only shrink or free the array, so they are not wrapped.
ZR_TV_TEMPLATE void ZR_TV::pop_back() { array().pop_back(); }
ZR_TV_TEMPLATE bool ZR_TV::erase_at(uint64_t i) { return array().erase_at(i); }
ZR_TV_TEMPLATE T ZR_TV::extract(uint64_t i) { return array().extract(i); }
ZR_TV_TEMPLATE uint64_t ZR_TV::erase(const T& value) { return array().erase(value); }
ZR_TV_TEMPLATE void ZR_TV::assign(uint64_t n, const T& value) {
    withoutThrowing([&] { array().assign(n, value); });
}
ZR_TV_TEMPLATE void ZR_TV::resize(uint64_t n, bool fill, const T& value) {
    withoutThrowing([&] { array().resize(n, fill, value); });
}
ZR_TV_TEMPLATE void ZR_TV::reserve(uint64_t n) {
    withoutThrowing([&] { array().reserve(n); });
}
ZR_TV_TEMPLATE void ZR_TV::clear() { array().clear(); }
ZR_TV_TEMPLATE void ZR_TV::swap(TypedVector& other) { array().swap(other.array()); }

#undef ZR_TV
#undef ZR_TV_TEMPLATE

// Every element type is exactly as wide as its data type says, so views and files agree.
#define ZR_TYPED_VECTOR_DEFINE(Name, ComponentType, ComponentBytes, ElementBytes, CppType)   \
    static_assert(sizeof(CppType) == ElementBytes && std::is_trivially_copyable_v<CppType>, \
                  #Name " has the wrong size");                                            \
    template class TypedVector<CppType, DataType::Name>;
// Each listed data type is checked and then instantiated; for example, a type declaring 12 element
// bytes needs a 12-byte trivially copyable C++ type or the build stops.
ZR_DATA_TYPE_LIST(ZR_TYPED_VECTOR_DEFINE)
#undef ZR_TYPED_VECTOR_DEFINE

#define ZR_UNDECORATED_VECTOR_DEFINE(Name, DForm) \
    template class TypedVector<zr::math::DForm, DataType::DForm, impl::UndecoratedName>;
ZR_UNDECORATED_VECTOR_LIST(ZR_UNDECORATED_VECTOR_DEFINE)
#undef ZR_UNDECORATED_VECTOR_DEFINE

}  // namespace zr::ds
