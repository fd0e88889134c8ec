#include "kesto_sdk/formats/DescribedInputs.h"

#include <cmath>
#include <cstring>

#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/internal/NameIndex.h"
#include "kesto_sdk/formats/SkippedNodeTypes.h"
#include "kesto_sdk/nodes/Node.h"

namespace zr::kesto_sdk::impl {

namespace {

template <class T>
T defaultOf(const Input* input) {
    T value{};
    input->getDefault(value);
    return value;
}

bool bitsDiffer(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) != 0; }

bool componentDiffers(double value, double reference, ComponentMatch match) {
    if (match == ComponentMatch::NansMatch) {
        if (std::isnan(value) && std::isnan(reference)) return false;
        return !(std::fabs(value - reference) < 1e-12);
    }
    if (std::isfinite(value) && std::isfinite(reference)) return std::fabs(value - reference) >= 1e-12;
    return bitsDiffer(value, reference);
}

template <class M>
bool mathDiffers(const Input* input, ComponentMatch match) {
    const M reference = defaultOf<M>(input);
    const double* value = input->valueRef().components();
    for (int i = 0; i < M::kComponents; ++i)
        if (componentDiffers(value[i], math::components(reference)[i], match)) return true;
    return false;
}

/// Whether every input of `prototype` is the one its own name finds: no name repeats.
bool namesAreDistinct(const Node* prototype) {
    for (uint64_t i = 0; i < prototype->inputCount(); ++i) {
        const Input* input = prototype->inputAt(i);
        if (!input || prototype->findInputNamed(input->nameRef()) != input) return false;
    }
    return true;
}

}  // namespace

bool differsFromDefault(const Input* input, ComponentMatch match, SkippedTypes& skipped) {
    const AttrValue& value = input->valueRef();
    switch (value.type()) {
        case AttrType::Bool: return value.boolValue() != defaultOf<bool>(input);
        case AttrType::Int: return value.intValue() != defaultOf<int64_t>(input);
        case AttrType::UInt: return value.uintValue() != defaultOf<uint64_t>(input);
        case AttrType::Real: return bitsDiffer(value.realValue(), defaultOf<double>(input));
        case AttrType::Vec2: return mathDiffers<math::Vec2>(input, match);
        case AttrType::Vec3: return mathDiffers<math::Vec3>(input, match);
        case AttrType::Vec4: return mathDiffers<math::Vec4>(input, match);
        case AttrType::Pos2: return mathDiffers<math::Pos2>(input, match);
        case AttrType::Pos3: return mathDiffers<math::Pos3>(input, match);
        case AttrType::Quat: return mathDiffers<math::Quat>(input, match);
        case AttrType::Rgba: return mathDiffers<math::Rgba>(input, match);
        case AttrType::Mat3: return mathDiffers<math::Mat3>(input, match);
        case AttrType::Mat4: return mathDiffers<math::Mat4>(input, match);
        case AttrType::String: {
            // The texts as Strings would compare, without making them.
            const char* text = value.text();
            if (const AttrValue* reference = input->describedDefault()) return std::strcmp(text, reference->text()) != 0;
            const String reference = defaultOf<String>(input);
            return std::strcmp(text, reference.buf()) != 0;
        }
        case AttrType::Node: return skipped.stored(value.node()) != nullptr;
        case AttrType::Buffer: return value.buffer().count > 0;
        case AttrType::Array:
        case AttrType::Object: return true;
        default: return false;
    }
}

void DescribedInputs::startNode(const Node* prototype) {
    m_prototype = prototype;
    m_byPosition = false;
    if (!prototype) return;
    const auto [at, added] = m_distinctNames.try_emplace(prototype, false);
    if (added) at->second = namesAreDistinct(prototype);
    m_byPosition = at->second;
}

const Input* DescribedInputs::find(uint64_t position, const Input* input) const {
    if (!m_prototype) return nullptr;
    // The lookup finds the first input whose name matches in any case: with distinct names, the
    // only one. A node's input made from the prototype's shares its name text.
    const String& name = input->nameRef();
    if (const Input* same = m_byPosition ? m_prototype->inputAt(position) : nullptr) {
        if (same->nameRef().impl() == name.impl() || equalIgnoringCase(same->nameRef(), name)) return same;
    }
    return m_prototype->findInputNamed(name);
}

}  // namespace zr::kesto_sdk::impl
