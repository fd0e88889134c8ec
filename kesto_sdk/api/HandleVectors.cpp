#include "kesto_sdk/api/HandleVectors.h"

#include <atomic>
#include <new>

#include "kesto_sdk/nodes/CountAhead.h"

namespace zr::kesto_sdk {
namespace {

// Live bodies per element class.
template <class H>
std::atomic<int64_t> g_liveBodies{0};

// The null handle of an element class. Not H(): a default-constructed Svg holds a new object.
template <class H>
H nullHandle() {
    return ds::EmptyElement<H>::value();
}

// Members throw nothing: the plain array keeps its old contents when an allocation fails, so
// dropping the exception leaves the list as it was. Answers whether `op` completed.
template <class Op>
bool withoutThrowing(Op&& op) {
    try {
        op();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

template <class H>
detail::HandleVectorBody<H>* newBody() {
    return new (std::nothrow) detail::HandleVectorBody<H>();
}

}  // namespace

template <class H>
detail::HandleVectorBody<H>::HandleVectorBody() {
    g_liveBodies<H>.fetch_add(1);
}

template <class H>
detail::HandleVectorBody<H>::~HandleVectorBody() {
    // Detach the storage first, so that an element whose release reaches back into this list
    // finds it already empty.
    ds::Vector<H> detached;
    detached.swap(*this);
    for (uint64_t i = 0; i < detached.size; ++i) {
        if (i + impl::kCountAhead < detached.size) impl::fetchCountLine(detached[i + impl::kCountAhead].impl());
        detached[i] = H();
    }
    g_liveBodies<H>.fetch_sub(1);
}

#define ZR_HV_TEMPLATE template <class Self, class H>
#define ZR_HV HandleVector<Self, H>

// A list whose body could not be allocated holds null and behaves as an empty list that
// refuses every append.
ZR_HV_TEMPLATE ZR_HV::HandleVector() : RefersTo<RefCounted>(newBody<H>()) {}

ZR_HV_TEMPLATE ZR_HV::HandleVector(uint64_t n, H value) : HandleVector() {
    if (!body()) return;
    withoutThrowing([&] {
        ds::Vector<H> filled(n, true, value);
        body()->swap(filled);
    });
}

ZR_HV_TEMPLATE ZR_HV::HandleVector(std::initializer_list<H> list) : HandleVector() {
    if (!body()) return;
    withoutThrowing([&] {
        ds::Vector<H> filled(list);
        body()->swap(filled);
    });
}

ZR_HV_TEMPLATE ZR_HV::HandleVector(const HandleVector& other) : RefersTo<RefCounted>(other) {}
ZR_HV_TEMPLATE ZR_HV::HandleVector(HandleVector&& other) : RefersTo<RefCounted>(other) {}

ZR_HV_TEMPLATE ZR_HV& ZR_HV::operator=(const HandleVector& other) {
    RefersTo<RefCounted>::operator=(other);
    return *this;
}
ZR_HV_TEMPLATE ZR_HV& ZR_HV::operator=(HandleVector&& other) {
    RefersTo<RefCounted>::operator=(other);
    return *this;
}

ZR_HV_TEMPLATE ZR_HV::~HandleVector() = default;

ZR_HV_TEMPLATE Self ZR_HV::dup() const {
    Self out;
    auto* target = static_cast<const HandleVector&>(out).body();
    if (body() && target) {
        withoutThrowing([&] {
            ds::Vector<H> copy(*body());
            target->swap(copy);
        });
    }
    return out;
}

ZR_HV_TEMPLATE H ZR_HV::operator[](uint64_t i) const {
    return i < size() ? body()->data[i] : nullHandle<H>();
}
ZR_HV_TEMPLATE H ZR_HV::front() const { return (*this)[0]; }
ZR_HV_TEMPLATE H ZR_HV::back() const { return empty() ? nullHandle<H>() : (*this)[size() - 1]; }

ZR_HV_TEMPLATE void ZR_HV::push_back(H value) {
    if (body()) withoutThrowing([&] { body()->push_back(value); });
}

ZR_HV_TEMPLATE bool ZR_HV::insert(uint64_t i, H value) {
    if (!body() || i > size()) return false;
    return withoutThrowing([&] { body()->insert(i, value); });
}

ZR_HV_TEMPLATE void ZR_HV::pop_back() {
    if (body()) body()->pop_back();
}

ZR_HV_TEMPLATE bool ZR_HV::erase_at(uint64_t i) { return body() && body()->erase_at(i); }

ZR_HV_TEMPLATE H ZR_HV::extract(uint64_t i) {
    if (i >= size()) return nullHandle<H>();
    return body()->extract(i);
}

// One pass that keeps the others in order: the same result as removing the first match and
// searching again from the start, without the quadratic cost.
ZR_HV_TEMPLATE uint64_t ZR_HV::erase(H value) { return body() ? body()->erase(value) : 0; }

ZR_HV_TEMPLATE int64_t ZR_HV::find(H value) const { return body() ? body()->find(value) : -1; }
ZR_HV_TEMPLATE bool ZR_HV::contains(H value) const { return find(value) >= 0; }

ZR_HV_TEMPLATE void ZR_HV::reserve(uint64_t n) {
    if (body()) withoutThrowing([&] { body()->reserve(n); });
}

ZR_HV_TEMPLATE void ZR_HV::resize(uint64_t n, H value) {
    if (body()) withoutThrowing([&] { body()->resize(n, true, value); });
}

ZR_HV_TEMPLATE void ZR_HV::clear() {
    if (!body()) return;
    // Detach first: the elements are released once the list is already empty.
    ds::Vector<H> detached;
    detached.swap(*body());
}

ZR_HV_TEMPLATE int64_t ZR_HV::instanceCount() { return g_liveBodies<H>.load(); }

#undef ZR_HV
#undef ZR_HV_TEMPLATE

#define ZR_HANDLE_VECTOR_DEFINE(Name, Element)           \
    template class detail::HandleVectorBody<Element>;    \
    template class HandleVector<Name, Element>;
ZR_HANDLE_VECTOR_LIST(ZR_HANDLE_VECTOR_DEFINE)
#undef ZR_HANDLE_VECTOR_DEFINE

}  // namespace zr::kesto_sdk
