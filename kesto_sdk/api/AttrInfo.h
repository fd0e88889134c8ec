#pragma once

#include <type_traits>

#include "kesto_sdk/api/EnumItem.h"
#include "kesto_sdk/api/OpList.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk {

namespace detail {
template <class T>
struct ValueArgs {
    using Out = T&;
    // Scalars travel by value; vectors, matrices, texts and buffer views by reference.
    using In = std::conditional_t<std::is_arithmetic_v<T>, T, const T&>;
};
// A node value crosses an interface as an interface pointer, never as a handle.
template <>
struct ValueArgs<Node> {
    using Out = interfaces::INode*&;
    using In = interfaces::INode*;
};
}  // namespace detail

/// The parameter type of a typed read of kind T (ZR_T16): the reference that receives the value.
template <class T>
using ValueOut = typename detail::ValueArgs<T>::Out;
/// The parameter type of a typed write of kind T (ZR_T16).
template <class T>
using ValueIn = typename detail::ValueArgs<T>::In;

namespace interfaces {

/// The description of an attribute: its type, default and range values, display precision and
/// step, realtime flag, units, labels and help by language, accepted node types and enumeration
/// items. Typed getters answer false (out holding its neutral value) when the stored value does
/// not read as the requested kind; node and buffer setters always answer false.
class ZR_API IAttrInfo : public IRefCounted {
public:
#define ZR_OP ZR_DECLARE_INTERFACE_OP
#include "kesto_sdk/api/ops/IAttrInfo.def"
#undef ZR_OP
};

}  // namespace interfaces

}  // namespace zr::kesto_sdk
