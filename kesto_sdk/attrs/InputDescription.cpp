// What an input's description gives it: the default value applied, written and read back, and
// the ranges kept in a description of the input's own when it has none.

#include "kesto_sdk/attrs/Input.h"

#include <typeinfo>

#include "kesto_sdk/attrs/AttrInfo.h"
#include "kesto_sdk/nodes/Node.h"

namespace zr::kesto_sdk::impl {

namespace {

// Fills a getter's output with the neutral value of its type before any description is asked, so a
// getter that finds no description still leaves a defined value.
template <class T>
void setNeutral(T& out) {
    out = neutral<T>();
}
// Node pointers take null as their neutral value instead of going through neutral<T>.
void setNeutral(interfaces::INode*& out) { out = nullptr; }

}  // namespace

// ---- Defaults ----

void Input::applyValueAsDefault() {
    // Turns the current value into the described default through the typed setDefault, which goes
    // through ownInfo and so creates a description of the input's own when it has none.
    switch (m_value.type()) {
        case AttrType::Bool: setDefault(m_value.boolValue()); break;
        case AttrType::Int: setDefault(m_value.intValue()); break;
        case AttrType::UInt: setDefault(m_value.uintValue()); break;
        case AttrType::Real: setDefault(m_value.realValue()); break;
// Math types have no direct accessor here: each is read into a local through the value's typed
// reader, then passed on as the default.
#define ZR_DEFAULT_FROM_VALUE(Name)         \
    case AttrType::Name: {                  \
        math::Name v;                       \
        m_value.read##Name(v);              \
        setDefault(v);                      \
        break;                              \
    }
            ZR_DEFAULT_FROM_VALUE(Vec2)
            ZR_DEFAULT_FROM_VALUE(Vec3)
            ZR_DEFAULT_FROM_VALUE(Vec4)
            ZR_DEFAULT_FROM_VALUE(Pos2)
            ZR_DEFAULT_FROM_VALUE(Pos3)
            ZR_DEFAULT_FROM_VALUE(Quat)
            ZR_DEFAULT_FROM_VALUE(Rgba)
            ZR_DEFAULT_FROM_VALUE(Mat3)
            ZR_DEFAULT_FROM_VALUE(Mat4)
#undef ZR_DEFAULT_FROM_VALUE
        case AttrType::Node: setDefault(m_value.node()); break;
        default: break;  // String, Buffer, Null, Array and Object write nothing
    }
}

// The default of this input's type as `info` gives it (the neutral value when it gives none).
AttrValue Input::defaultValue(interfaces::IAttrInfo* info) const {
    // Each case starts from the neutral value and lets info overwrite it, so with info null an Int
    // input gives 0 and a Bool input gives false.
    switch (m_value.type()) {
#define ZR_DEFAULT_OF(Name, T)               \
    case AttrType::Name: {                   \
        T v = neutral<T>();                  \
        if (info) info->getDefault(v);       \
        return AttrValue(v);                 \
    }
        ZR_DEFAULT_OF(Bool, bool)
        ZR_DEFAULT_OF(Int, int64_t)
        ZR_DEFAULT_OF(UInt, uint64_t)
        ZR_DEFAULT_OF(Real, double)
        ZR_DEFAULT_OF(Vec2, math::Vec2)
        ZR_DEFAULT_OF(Vec3, math::Vec3)
        ZR_DEFAULT_OF(Vec4, math::Vec4)
        ZR_DEFAULT_OF(Pos2, math::Pos2)
        ZR_DEFAULT_OF(Pos3, math::Pos3)
        ZR_DEFAULT_OF(Quat, math::Quat)
        ZR_DEFAULT_OF(Rgba, math::Rgba)
        ZR_DEFAULT_OF(Mat3, math::Mat3)
        ZR_DEFAULT_OF(Mat4, math::Mat4)
        ZR_DEFAULT_OF(String, String)
#undef ZR_DEFAULT_OF
        case AttrType::Node: {
            interfaces::INode* node = nullptr;
            if (info) info->getDefault(node);
            return AttrValue(node);
        }
        // A Buffer default comes as a view, so it is set into an empty Buffer value rather than
        // passed to a constructor.
        case AttrType::Buffer: {
            BufRef view;
            if (info) info->getDefault(view);
            AttrValue v(AttrType::Buffer);
            v.setBuffer(view);
            return v;
        }
        // Null, Array and Object give an empty value of the input's type.
        default: return AttrValue(m_value.type());
    }
}

// Empties what the value holds while its type stays. A Buffer's bytes go to std::free, an Array's
// list goes through releaseList, and an Object clears each of its fields, recursing into nested
// fields.
void Input::clearContents() {
    switch (m_value.type()) {
        case AttrType::Buffer: std::free(m_value.releaseBuffer().data); break;  // the element type stays
        case AttrType::Array: releaseList(); break;
        case AttrType::Object: {
            const AttrValue::List list = m_value.list();
            // Null slots in the list are skipped.
            for (uint64_t i = 0; i < list.count; ++i)
                if (list.items[i]) static_cast<Input*>(list.items[i])->clearContents();
            break;
        }
        default: break;
    }
}

// ---- Description access ----

interfaces::IAttrInfo* Input::ownInfo(AttrType setterType) {
    // The description is created at most once and kept; later calls return the same object.
    if (!m_info) {
        // An input without description is labelled by its name as it stands.
        if (m_node) m_node->labelsMayChangeHere();
        // A Null-typed input takes the type of the setter that asked, so setMin on a Null input
        // with a double makes a Real description.
        auto* info = new AttrInfo(m_value.type() == AttrType::Null ? setterType : m_value.type());
        // The input holds one reference to the new description.
        info->incRef();
        m_info = info;
    }
    return m_info;
}

// Reads never create a description. An input without one borrows its parent's when the parent's
// isArray(AttrType::Null) holds; otherwise it gets null.
interfaces::IAttrInfo* Input::readableInfo() const {
    if (m_info) return m_info;
    if (m_parent && m_parent->isArray(AttrType::Null)) return m_parent->m_info;
    return nullptr;
}

const AttrValue* Input::describedDefault() const {
    // AttrInfo is final: its type tag decides, without a cast search (writers ask per input).
    const interfaces::IAttrInfo* info = readableInfo();
    // Any other IAttrInfo implementation gives null, so callers must handle a missing default.
    if (!info || typeid(*info) != typeid(AttrInfo)) return nullptr;
    return &static_cast<const AttrInfo*>(info)->defaultValue();
}

// Each getter returns true only when a description exists and its own getter succeeds; on false,
// out still holds the neutral value.
#define ZR_INPUT_META_GETTER(group, T)                  \
    bool Input::group(ValueOut<T> out) const {          \
        setNeutral(out);                                \
        interfaces::IAttrInfo* info = readableInfo();   \
        return info && info->group(out);                \
    }
// Each setter writes into the input's own description, creating it typed as Name when missing, so
// the first setter call decides that type for a Null input.
#define ZR_INPUT_META_SETTER(group, Name, T) \
    bool Input::group(ValueIn<T> value) { return ownInfo(AttrType::Name)->group(value); }
#define ZR_INPUT_META_ACCESS(Name, T)               \
    ZR_INPUT_META_GETTER(getDefault, T)             \
    ZR_INPUT_META_GETTER(getMin, T)                 \
    ZR_INPUT_META_GETTER(getMax, T)                 \
    ZR_INPUT_META_GETTER(getSoftMin, T)             \
    ZR_INPUT_META_GETTER(getSoftMax, T)             \
    ZR_INPUT_META_SETTER(setDefault, Name, T)       \
    ZR_INPUT_META_SETTER(setMin, Name, T)           \
    ZR_INPUT_META_SETTER(setMax, Name, T)           \
    ZR_INPUT_META_SETTER(setSoftMin, Name, T)       \
    ZR_INPUT_META_SETTER(setSoftMax, Name, T)
// Expands the five getters and five setters for each type ZR_T16 lists.
ZR_T16(ZR_INPUT_META_ACCESS)
#undef ZR_INPUT_META_ACCESS
#undef ZR_INPUT_META_SETTER
#undef ZR_INPUT_META_GETTER

}  // namespace zr::kesto_sdk::impl
