#pragma once

// Defines the forwarding bodies of a handle class from its interface's operation list (see
// kesto_sdk/api/OpList.h). Include this in the handle's .cpp file only, then for each list:
//
//   #define ZR_OP ZR_DEFINE_HANDLE_OP
//   #define ZR_HANDLE_CLASS Node
//   #define ZR_HANDLE_TARGET m_ptr                       // or static_cast<IAttr*>(m_ptr), ...
//   #include "kesto_sdk/api/ops/INode.def"
//   #undef ZR_HANDLE_TARGET
//   #undef ZR_HANDLE_CLASS
//   #undef ZR_OP
//
// Every body tests the handle, calls the operation, wraps the result by the row's kind, and answers
// the row's neutral value on a null handle or when the operation throws (the exception is logged:
// none crosses the public interface).

#include <cstdint>
#include <exception>
#include <type_traits>

#include "core/platform/Log.h"
#include "kesto_sdk/api/OpList.h"
#include "kesto_sdk/nodes/NodeIterator.h"

#undef ZR_DEFAULT
#define ZR_DEFAULT(value)

namespace zr::kesto_sdk::detail {

/// Logs an exception caught at the public interface.
inline void logCaught(const char* where) {
    try {
        throw;
    } catch (const std::exception& e) {
        logError("%s: %s", where, e.what());
    } catch (...) {
        logError("%s: unknown exception", where);
    }
}

/// A result whose reference passes to the caller: the handle takes its own, then the passed one
/// is dropped, so the handle holds the only reference the caller owns.
template <class Handle, class Ptr>
Handle adopt(Ptr* p) {
    Handle h(p);
    if (p) p->decRef();
    return h;
}

/// Collects an iterator that holds one reference for the caller into a new handle vector, then
/// releases that reference (also when appending throws).
template <class Vector, class Iterator>
Vector collect(Iterator* it) {
    Vector out;
    if (!it) return out;
    struct Release {
        Iterator* it;
        ~Release() { it->decRef(); }
    } release{it};
    if constexpr (std::is_same_v<Iterator, interfaces::INodeIterator>)
        if (impl::handOverNodes(it, out)) return out;
    for (auto* p = it->first(); p; p = it->next()) out.push_back(typename Vector::value_type(p));
    return out;
}

/// A new vector of at(0), at(1) ... while the index is below count(), which is asked again
/// before every element, so a list changed meanwhile (by another thread, or by an element's
/// own call) yields whatever was reached. A failure part-way gives the elements collected so far.
template <class Vector, class Count, class At>
Vector collectByIndex(Count&& count, At&& at) {
    Vector out;
    try {
        for (uint64_t i = 0; i < count(); ++i) out.push_back(at(i));
    } catch (...) {
        logCaught("collect");
    }
    return out;
}

}  // namespace zr::kesto_sdk::detail

#define ZR_DEFINE_HANDLE_OP(Kind, HandleResult, InterfaceResult, name, HandleParams, InterfaceParams, \
                            CallArgs, Neutral)                                                       \
    ZR_DEFINE_HANDLE_OP_##Kind(HandleResult, name, HandleParams, CallArgs, Neutral)

#define ZR_DEFINE_HANDLE_BODY(HandleResult, name, HandleParams, Neutral, ...)   \
    HandleResult ZR_HANDLE_CLASS::name HandleParams {                          \
        auto* target = ZR_HANDLE_TARGET;                                       \
        if (!target) return Neutral;                                           \
        try {                                                                  \
            return __VA_ARGS__;                                                \
        } catch (...) {                                                        \
            ::zr::kesto_sdk::detail::logCaught(#name);                         \
            return Neutral;                                                    \
        }                                                                      \
    }

#define ZR_DEFINE_HANDLE_OP_Value(HandleResult, name, HandleParams, CallArgs, Neutral) \
    ZR_DEFINE_HANDLE_BODY(HandleResult, name, HandleParams, Neutral, target->name CallArgs)
#define ZR_DEFINE_HANDLE_OP_Borrow(HandleResult, name, HandleParams, CallArgs, Neutral) \
    ZR_DEFINE_HANDLE_BODY(HandleResult, name, HandleParams, Neutral, HandleResult(target->name CallArgs))
#define ZR_DEFINE_HANDLE_OP_Adopt(HandleResult, name, HandleParams, CallArgs, Neutral) \
    ZR_DEFINE_HANDLE_BODY(HandleResult, name, HandleParams, Neutral,                    \
                          ::zr::kesto_sdk::detail::adopt<HandleResult>(target->name CallArgs))
#define ZR_DEFINE_HANDLE_OP_List(HandleResult, name, HandleParams, CallArgs, Neutral) \
    ZR_DEFINE_HANDLE_BODY(HandleResult, name, HandleParams, Neutral,                   \
                          ::zr::kesto_sdk::detail::collect<HandleResult>(target->name CallArgs))
#define ZR_DEFINE_HANDLE_OP_Void(HandleResult, name, HandleParams, CallArgs, Neutral) \
    void ZR_HANDLE_CLASS::name HandleParams {                                          \
        auto* target = ZR_HANDLE_TARGET;                                               \
        if (!target) return;                                                           \
        try {                                                                          \
            target->name CallArgs;                                                     \
        } catch (...) {                                                                \
            ::zr::kesto_sdk::detail::logCaught(#name);                                 \
        }                                                                              \
    }
#define ZR_DEFINE_HANDLE_OP_Custom(HandleResult, name, HandleParams, CallArgs, Neutral)
#define ZR_DEFINE_HANDLE_OP_Hidden(HandleResult, name, HandleParams, CallArgs, Neutral)
