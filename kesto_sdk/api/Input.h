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
///
/// An input's value carries no lock: one thread writing an input while another reads it is a
/// data race; the host serialises the reads and writes of one scene's inputs.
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
    // drop the answer. NUL-terminated text goes to the String write, with the same result as
    // set(const char*).
    ///@{
    /// Stores `value` as set() does; the answer of set().
    bool setBool(HandleIn<bool> value);
    bool setInt(HandleIn<int64_t> value);
    bool setUInt(HandleIn<uint64_t> value);
    bool setReal(HandleIn<double> value);
    bool setVec2(HandleIn<::zr::math::Vec2> value);
    bool setVec3(HandleIn<::zr::math::Vec3> value);
    bool setVec4(HandleIn<::zr::math::Vec4> value);
    bool setPos2(HandleIn<::zr::math::Pos2> value);
    bool setPos3(HandleIn<::zr::math::Pos3> value);
    bool setQuat(HandleIn<::zr::math::Quat> value);
    bool setRgba(HandleIn<::zr::math::Rgba> value);
    bool setMat3(HandleIn<::zr::math::Mat3> value);
    bool setMat4(HandleIn<::zr::math::Mat4> value);
    bool setString(HandleIn<::zr::String> value);
    bool setNode(HandleIn<::zr::kesto_sdk::Node> value);
    bool setBuffer(HandleIn<::zr::BufRef> value);
    /// Stores NUL-terminated `text` as a String value, as set(const char*) does: text inputs only,
    /// never parsed.
    bool setString(const char* text);
    ///@}
    ///@{
    /// Stores `value` as set() does, dropping the answer.
    void operator=(HandleIn<bool> value);
    void operator=(HandleIn<int64_t> value);
    void operator=(HandleIn<uint64_t> value);
    void operator=(HandleIn<double> value);
    void operator=(HandleIn<::zr::math::Vec2> value);
    void operator=(HandleIn<::zr::math::Vec3> value);
    void operator=(HandleIn<::zr::math::Vec4> value);
    void operator=(HandleIn<::zr::math::Pos2> value);
    void operator=(HandleIn<::zr::math::Pos3> value);
    void operator=(HandleIn<::zr::math::Quat> value);
    void operator=(HandleIn<::zr::math::Rgba> value);
    void operator=(HandleIn<::zr::math::Mat3> value);
    void operator=(HandleIn<::zr::math::Mat4> value);
    void operator=(HandleIn<::zr::String> value);
    void operator=(HandleIn<::zr::kesto_sdk::Node> value);
    void operator=(HandleIn<::zr::BufRef> value);
    /// Stores NUL-terminated `text` as a String value, as setString(const char*).
    void operator=(const char* text);
    ///@}

    // Children of an array or object input.
#define ZR_OP ZR_DECLARE_HANDLE_OP
#include "kesto_sdk/api/ops/IInputContainer.def"
#undef ZR_OP
    /// The member of that name, as input(name): an object input adds a missing member.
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
