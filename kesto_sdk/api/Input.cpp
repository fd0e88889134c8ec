/*
 * Defines the Input handle's members. The .def files are expanded with ZR_OP as
 * ZR_DEFINE_HANDLE_OP, and each block first sets ZR_HANDLE_TARGET to the object its calls go to.
 * The hand-written members build on those ops: typed reads go through detail::readTyped, text
 * writes and assignments go through set(), and child and enum lists are gathered by index.
 */
#include "kesto_sdk/api/Input.h"

#include "kesto_sdk/api/EnumItem.h"
#include "kesto_sdk/api/HandleVectors.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Output.h"
#include "kesto_sdk/api/internal/HandleForwarding.h"
#include "kesto_sdk/api/internal/TypedAccess.h"

namespace zr::kesto_sdk {

#define ZR_OP ZR_DEFINE_HANDLE_OP
#define ZR_HANDLE_CLASS Input

// IInput inherits both IAttr and IInputContainer, so the cast selects the matching base subobject
// of the same object.
#define ZR_HANDLE_TARGET static_cast<interfaces::IAttr*>(m_ptr)
#include "kesto_sdk/api/ops/IAttr.def"
#undef ZR_HANDLE_TARGET

#define ZR_HANDLE_TARGET m_ptr
#include "kesto_sdk/api/ops/IInput.def"
#undef ZR_HANDLE_TARGET

#define ZR_HANDLE_TARGET static_cast<interfaces::IInputContainer*>(m_ptr)
#include "kesto_sdk/api/ops/IInputContainer.def"
#undef ZR_HANDLE_TARGET

// Metadata ops are sent to the attribute info that detail::attrInfoOf finds for the input, not to
// the input itself.
#define ZR_HANDLE_TARGET detail::attrInfoOf(m_ptr)
#include "kesto_sdk/api/ops/InputMetadata.def"
#undef ZR_HANDLE_TARGET

#undef ZR_HANDLE_CLASS
#undef ZR_OP

Input& Input::operator=(interfaces::IInput* input) {
    RefersTo::operator=(input);
    return *this;
}

// The text is what gets logged when the handle is null, before 0 is answered.
uint64_t Input::index() const {
    return detail::attrIndex(m_ptr, "index() called on orphan Input, returning 0");
}

// For example, ZR_INPUT_READ(Real, double) defines asReal, which lets readTyped name the call
// "asReal" and fill a ValueOut<double> through the interface.
#define ZR_INPUT_READ(Name, T)                                                                  \
    T Input::as##Name(bool evaluate, EvalCtx* context) const {                                  \
        return detail::readTyped<T>(m_ptr, "as" #Name,                                          \
                                    [&](ValueOut<T> out) { return m_ptr->as##Name(out, evaluate, context); }); \
    }
ZR_T16(ZR_INPUT_READ)
#undef ZR_INPUT_READ

#define ZR_INPUT_NAMED_WRITE(Name, T)                   \
    bool Input::set##Name(HandleIn<T> value) {          \
        return set(value);                              \
    }                                                   \
    void Input::operator=(HandleIn<T> value) {          \
        set(value);                                     \
    }
ZR_T16(ZR_INPUT_NAMED_WRITE)
#undef ZR_INPUT_NAMED_WRITE

bool Input::setString(const char* text) {
    // The text is wrapped in a String, so it is stored as text and never parsed.
    return set(String(text));
}

void Input::operator=(const char* text) {
    setString(text);
}

void Input::operator|=(const Output& output) {
    connect(output);
}

Input Input::operator[](String name) const {
    return input(name);
}

Input Input::operator[](uint64_t index) const {
    return input(index);
}

// The count is read once, and then input(i) is called for each index below it.
InputVector Input::inputs() const {
    return detail::collectByIndex<InputVector>([this] { return inputCount(); },
                                               [this](uint64_t i) { return input(i); });
}

EnumItemVector Input::enumItems() const {
    return detail::collectByIndex<EnumItemVector>([this] { return enumItemCount(); },
                                                  [this](uint64_t i) { return enumItem(i); });
}

// Forwards to the C-linkage counter.
int64_t Input::instanceCount() {
    return impl_inputInstanceCount();
}

}  // namespace zr::kesto_sdk
