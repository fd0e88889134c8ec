#pragma once

#include "kesto_sdk/api/Attr.h"
#include "kesto_sdk/api/AttrInfo.h"
#include "kesto_sdk/api/InputContainer.h"
#include "kesto_sdk/api/Neutral.h"
#include "kesto_sdk/api/OpList.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk {

namespace detail {
template <class T>
struct HandleArg {
    using type = ValueIn<T>;
};
template <>
struct HandleArg<Node> {
    using type = const Node&;
};
}  // namespace detail

/// The parameter type of a handle's typed write of kind T (ZR_T16): a node passes as its handle.
template <class T>
using HandleIn = typename detail::HandleArg<T>::type;

namespace interfaces {

/// An input of a node: its value, children, connection and metadata. Objects pass as raw
/// interface pointers; returned ones are borrowed (no reference added for the caller).
class ZR_API IInput : public IRefCounted, public IAttr, public IInputContainer {
public:
#define ZR_OP ZR_DECLARE_INTERFACE_OP
#include "kesto_sdk/api/ops/IInput.def"
#undef ZR_OP
};

}  // namespace interfaces

/// Handle of an input: a node's input, an element of an array input or a member of an object
/// input. A null handle answers the neutral value of each result (false, 0, empty, a null
/// handle, the typed kind's neutral), except: typeString "Null", help "(no help available)",
/// precision 3, step 1.0, realtime true, and index 0 after logging an error.
class ZR_API Input : public RefersTo<interfaces::IInput> {
public:
    using RefersTo::RefersTo;
    Input() = default;
    Input(const Input&) = default;
    Input(Input&&) = default;
    Input& operator=(const Input&) = default;
    Input& operator=(Input&&) = default;
    /// Refers to `input` instead (as every handle does); declared here because the typed
    /// assignments below would otherwise take a raw pointer as the value true.
    Input& operator=(interfaces::IInput* input);
    ~Input() override = default;

    // Identity and description.
#define ZR_OP ZR_DECLARE_HANDLE_OP
#include "kesto_sdk/api/ops/IAttr.def"
#undef ZR_OP

    // Structure, connection, typed reads and writes, text.
#define ZR_OP ZR_DECLARE_HANDLE_OP
#include "kesto_sdk/api/ops/IInput.def"
#undef ZR_OP

    /// Connects `output` (as connect()), dropping the answer.
    void operator|=(const Output& output);

    // The named typed writes and the assignments: each stores as set() does; the assignments
    // drop the answer. NUL-terminated text goes to the String write here, unlike set().
#define ZR_INPUT_NAMED_WRITE(Name, T)     \
    bool set##Name(HandleIn<T> value);    \
    void operator=(HandleIn<T> value);
    ZR_T16(ZR_INPUT_NAMED_WRITE)
#undef ZR_INPUT_NAMED_WRITE
    bool setString(const char* text);
    void operator=(const char* text);

    // Children of an array or object input.
#define ZR_OP ZR_DECLARE_HANDLE_OP
#include "kesto_sdk/api/ops/IInputContainer.def"
#undef ZR_OP
    /// The member of that name, as input(name).
    Input operator[](String name) const;
    /// The member or element at that position, as input(index).
    Input operator[](uint64_t index) const;
    /// Every member or element, in order; empty for a null handle.
    InputVector inputs() const;

    // Metadata.
#define ZR_OP ZR_DECLARE_HANDLE_OP
#include "kesto_sdk/api/ops/InputMetadata.def"
#undef ZR_OP
    /// Every enumeration item, in order; empty without a description.
    EnumItemVector enumItems() const;

    /// The number of live input objects.
    static int64_t instanceCount();
};

}  // namespace zr::kesto_sdk

/// The number of live input objects (a 32-bit counter widened with its sign).
extern "C" ZR_API int64_t impl_inputInstanceCount();
