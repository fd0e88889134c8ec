/*
 * Decides whether an input's value differs from its prototype's default, and finds the prototype's
 * input or object member that matches a given one. Defaults are read in place from the
 * description's stored value when it has the input's type, and otherwise through the typed
 * getDefault. DescribedInputs remembers, per prototype or object, whether its names are distinct,
 * asking a four-entry recent list before the map. startNode sets the prototype and that answer;
 * find and findMember then take the input at the same position before falling back to a lookup by
 * name.
 */
#include "kesto_sdk/formats/DescribedInputs.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>

#include "kesto_sdk/formats/SkippedNodeTypes.h"

namespace zr::kesto_sdk::impl {

namespace {

template <class T>
T defaultOf(const Input* input) {
    T value{};
    input->getDefault(value);
    return value;
}

// Compares the raw bits, so 0.0 and -0.0 differ, and a NaN matches only a NaN with the same bits.
bool bitsDiffer(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) != 0; }

bool componentDiffers(double value, double reference, ComponentMatch match) {
    if (match == ComponentMatch::NansMatch) {
        if (std::isnan(value) && std::isnan(reference)) return false;
        // Apart from two NaNs, a NaN difference fails the < test and counts as a difference. This
        // includes inf minus inf, so even equal infinities differ.
        return !(std::fabs(value - reference) < 1e-12);
    }
    // Outside the finite case the bits decide: +inf equals +inf, and a NaN of another sign
    // differs.
    if (std::isfinite(value) && std::isfinite(reference)) return std::fabs(value - reference) >= 1e-12;
    return bitsDiffer(value, reference);
}

/// The default of `input` as its description stores it, when it has the type of `value`: read
/// in place, it is what the typed read would give.
const AttrValue* defaultOfSameType(const Input* input, const AttrValue& value) {
    const AttrValue* stored = input->describedDefault();
    return stored && stored->type() == value.type() ? stored : nullptr;
}

template <class M>
bool mathDiffers(const Input* input, const AttrValue* stored, ComponentMatch match) {
    M read{};
    // The typed default is read only when no stored default of the same type exists; reference
    // then points into that local copy.
    if (!stored) read = defaultOf<M>(input);
    const double* reference = stored ? stored->components() : math::components(read);
    const double* value = input->valueRef().components();
    for (int i = 0; i < M::kComponents; ++i)
        if (componentDiffers(value[i], reference[i], match)) return true;
    return false;
}

/// Whether every member of the object `described` is the one its own name finds: no name
/// repeats in any case.
bool membersAreDistinct(const Input* described) {
    const uint64_t count = described->inputCount();
    for (uint64_t i = 0; i < count; ++i) {
        const Input* member = described->child(i);
        // A missing child makes the answer false, which sends every lookup to findChild.
        if (!member) return false;
        // Each pair is compared once, ignoring ASCII case, so an object of n members costs
        // n(n-1)/2 comparisons; distinctNames pays this once per object.
        for (uint64_t j = 0; j < i; ++j)
            if (equalIgnoringCase(described->child(j)->nameRef(), member->nameRef())) return false;
    }
    return true;
}

/// Whether every input of `prototype` is the one its own name finds: no name repeats.
bool namesAreDistinct(const Node* prototype) {
    for (uint64_t i = 0; i < prototype->inputCount(); ++i) {
        const Input* input = prototype->inputAt(i);
        // findInputNamed gives the first input with a name, so a later input sharing that name
        // finds another input, and the answer is false.
        if (!input || prototype->findInputNamed(input->nameRef()) != input) return false;
    }
    return true;
}

}  // namespace

bool differsFromDescribedDefault(const Input* input, ComponentMatch match) {
    const AttrValue& value = input->valueRef();
    const AttrValue* stored = nullptr;
    // Only the types from Bool through Mat4, in AttrType's order, look for a stored default here;
    // strings look theirs up in their own case.
    if (value.type() >= AttrType::Bool && value.type() <= AttrType::Mat4) stored = defaultOfSameType(input, value);
    switch (value.type()) {
        case AttrType::Bool: return value.boolValue() != (stored ? stored->boolValue() : defaultOf<bool>(input));
        case AttrType::Int: return value.intValue() != (stored ? stored->intValue() : defaultOf<int64_t>(input));
        case AttrType::UInt: return value.uintValue() != (stored ? stored->uintValue() : defaultOf<uint64_t>(input));
        // Reals compare by bits, unlike vector components: -0.0 differs from a 0.0 default.
        case AttrType::Real: return bitsDiffer(value.realValue(), stored ? stored->realValue() : defaultOf<double>(input));
        case AttrType::Vec2: return mathDiffers<math::Vec2>(input, stored, match);
        case AttrType::Vec3: return mathDiffers<math::Vec3>(input, stored, match);
        case AttrType::Vec4: return mathDiffers<math::Vec4>(input, stored, match);
        case AttrType::Pos2: return mathDiffers<math::Pos2>(input, stored, match);
        case AttrType::Pos3: return mathDiffers<math::Pos3>(input, stored, match);
        case AttrType::Quat: return mathDiffers<math::Quat>(input, stored, match);
        case AttrType::Rgba: return mathDiffers<math::Rgba>(input, stored, match);
        case AttrType::Mat3: return mathDiffers<math::Mat3>(input, stored, match);
        case AttrType::Mat4: return mathDiffers<math::Mat4>(input, stored, match);
        case AttrType::String: {
            // The texts as Strings would compare, without making them.
            const char* text = value.text();
            if (const AttrValue* reference = input->describedDefault()) {
                // A value copied from its default shares the default's text.
                const char* other = reference->text();
                // Pointer equality answers without reading the text; otherwise strcmp decides, so
                // equal texts held in different places still match.
                return text != other && std::strcmp(text, other) != 0;
            }
            const String reference = defaultOf<String>(input);
            return std::strcmp(text, reference.buf()) != 0;
        }
        // Any other type counts as not differing.
        default: return false;
    }
}

void DescribedInputs::startNode(const Node* prototype) {
    m_prototype = prototype;
    // Without a prototype, lookup by position is off and no names are checked.
    m_byPosition = prototype && distinctNames(prototype, [prototype] { return namesAreDistinct(prototype); });
}

template <class Check>
bool DescribedInputs::distinctNames(const void* owner, Check&& check) {
    // The recent list is asked first; a hit returns without touching the map or reordering the
    // list.
    for (const Known& known : m_recent)
        if (known.owner == owner) return known.distinctNames;
    const auto [at, added] = m_distinctNames.try_emplace(owner, false);
    // check runs only when the owner is new to the map, so each owner's names are checked once per
    // DescribedInputs.
    if (added) at->second = check();
    // Entries shift one place back, dropping the oldest, and the owner takes the front.
    std::copy_backward(std::begin(m_recent), std::end(m_recent) - 1, std::end(m_recent));
    m_recent[0] = Known{owner, at->second};
    return at->second;
}

const Input* DescribedInputs::findMember(const Input* described, uint64_t position, const Input* member) {
    const String& name = member->nameRef();
    if (distinctNames(described, [described] { return membersAreDistinct(described); })) {
        // With distinct names, the member at the same position is taken when its name matches;
        // otherwise findChild looks it up by name.
        if (const Input* same = described->child(position); same && sameName(*same, name)) return same;
    }
    return described->findChild(name);
}

}  // namespace zr::kesto_sdk::impl
