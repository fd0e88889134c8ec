// What an input tells of its description: label, help and accepted node types, and its value
// and default as text. The description is shared as it is (a definition's inputs and the inputs
// of its nodes hold the same object): a change through one input shows through all of them.
// An element of an array without accepted types of its own answers its array's.

#include "kesto_sdk/attrs/AttrInfo.h"
#include "kesto_sdk/attrs/AttrValue.h"
#include "kesto_sdk/attrs/Input.h"

namespace zr::kesto_sdk::impl {

namespace {

// The description that answers accepted-type questions: the array's for an element that has
// none of its own, else the input's own (may be null).
interfaces::IAttrInfo* acceptingInfo(interfaces::IAttrInfo* own, const Input* parent) {
    if (parent && parent->isArray(AttrType::Null) && (!own || own->accepted().empty())) return parent->attrInfo();
    return own;
}

// The literal of a math default: "vec3(1 2 3)".
template <class M>
String mathLiteral(const Input& input, AttrType type) {
    M value = neutral<M>();
    input.getDefault(value);
    return String(attrTypeName(type)).toLower(true) + "(" + math::toString(value) + ")";
}

}  // namespace

StringVector Input::accepted() const {
    interfaces::IAttrInfo* info = acceptingInfo(m_info, m_parent);
    return info ? info->accepted() : StringVector();
}

bool Input::accepts(String nodeType) const {
    interfaces::IAttrInfo* info = acceptingInfo(m_info, m_parent);
    return info && info->accepts(nodeType);
}

bool Input::accepts(interfaces::INode* node) const {
    interfaces::IAttrInfo* info = acceptingInfo(m_info, m_parent);
    return info && info->accepts(node);
}

bool Input::setAccepted(StringVector nodeTypes) { return ownInfo(AttrType::Null)->setAccepted(nodeTypes); }

String Input::label(String language) const {
    // An element is named by its position, whatever its description says.
    if (m_parent && m_parent->isArray(AttrType::Null)) return m_name;
    if (!m_info) return m_name;
    // A description of this library without any label needs no language lookup (which asks
    // for the user's locale): undo names every change by its input's label.
    const auto* own = dynamic_cast<const AttrInfo*>(m_info);
    if (own && own->labels().empty()) return m_name.titleCased(true);
    const String text = m_info->label(language);
    return text.isEmpty() ? m_name.titleCased(true) : text;
}

bool Input::setLabel(String text, String language) { return ownInfo(AttrType::Null)->setLabel(text, language); }

String Input::help(String language) const { return m_info ? m_info->help(language) : String(); }

bool Input::setHelp(String text, String language) { return ownInfo(AttrType::Null)->setHelp(text, language); }

String Input::valueToString() const { return m_value.toLiteral(); }

String Input::defaultToString() const {
    const AttrType type = m_value.type();
    switch (type) {
        case AttrType::Bool: {
            bool value = false;
            getDefault(value);
            return String(value ? "true" : "false");
        }
        case AttrType::Int: {
            int64_t value = 0;
            getDefault(value);
            return String(value);
        }
        case AttrType::UInt: {
            uint64_t value = 0;
            getDefault(value);
            const String text(value);
            return text.endsWith(String("u")) ? text : text + "u";
        }
        case AttrType::Real: {
            double value = 0.0;
            getDefault(value);
            const String text = String::format(value);
            return text.endsWith(String("f")) ? text : text + "f";
        }
        case AttrType::Vec2: return mathLiteral<math::Vec2>(*this, type);
        case AttrType::Vec3: return mathLiteral<math::Vec3>(*this, type);
        case AttrType::Vec4: return mathLiteral<math::Vec4>(*this, type);
        case AttrType::Pos2: return mathLiteral<math::Pos2>(*this, type);
        case AttrType::Pos3: return mathLiteral<math::Pos3>(*this, type);
        case AttrType::Quat: return mathLiteral<math::Quat>(*this, type);
        case AttrType::Rgba: return mathLiteral<math::Rgba>(*this, type);
        case AttrType::Mat3: return mathLiteral<math::Mat3>(*this, type);
        case AttrType::Mat4: return mathLiteral<math::Mat4>(*this, type);
        case AttrType::String: {
            String value;
            getDefault(value);
            return String("\"") + value.escape() + "\"";
        }
        default: return String("null");
    }
}

}  // namespace zr::kesto_sdk::impl
