#pragma once

// The inputs of node type prototypes that the scene writers compare a node's inputs with: the
// prototype's input of the same name. A node holds its type's inputs in the type's order, so
// that input is usually the one at the same position; it is taken from there, without a lookup
// by name, whenever no two inputs of the prototype share a name (in any ASCII case), which is
// found out once per prototype. The members of a prototype's objects are found alike.

#include <cstdint>
#include <unordered_map>

#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/internal/NameIndex.h"
#include "kesto_sdk/formats/SkippedNodeTypes.h"
#include "kesto_sdk/nodes/Node.h"

namespace zr::kesto_sdk::impl {

/// How the components of vectors, colours and matrices are compared with their default's: both
/// forms count a difference of 1e-12 or more between finite components.
enum class ComponentMatch {
    /// A non-finite component differs when its bits do (text: an infinity equal to its
    /// default is left out, a NaN of another sign is written).
    FiniteOrBits,
    /// Two NaNs match; an infinity differs from everything (binary form).
    NansMatch,
};

/// Whether the value an input holds is written although defaults are not: a scalar other than
/// its default (reals by their bits, so -0 and NaN are values), a vector or matrix whose
/// components differ as `match` says, another text, a node the file holds (`skipped` tells
/// them), a buffer of elements, any array or object. A missing default counts as the type's
/// neutral value.
inline bool differsFromDefault(const Input* input, ComponentMatch match, SkippedTypes& skipped);

/// differsFromDefault for the values compared with a description (scalars, vectors, matrices,
/// texts); false for any other.
bool differsFromDescribedDefault(const Input* input, ComponentMatch match);

inline bool differsFromDefault(const Input* input, ComponentMatch match, SkippedTypes& skipped) {
    // Most inputs of a scene hold no value, or no node, or a container: told in place, as the
    // writers ask of every input.
    const AttrValue& value = input->valueRef();
    switch (value.type()) {
        case AttrType::Null: return false;
        case AttrType::Node: return skipped.stored(value.node()) != nullptr;
        case AttrType::Buffer: return value.buffer().count > 0;
        case AttrType::Array:
        case AttrType::Object: return true;
        default: return differsFromDescribedDefault(input, match);
    }
}

/// Whether `input` has the name `name` in any ASCII case; an input made from a prototype's
/// shares its name text, which answers at once.
inline bool sameName(const Input& input, const String& name) {
    return input.nameRef().impl() == name.impl() || equalIgnoringCase(input.nameRef(), name);
}

/// The described inputs of the nodes of one write (the prototypes must not change during it).
class DescribedInputs {
public:
    /// Starts the inputs of a node whose type's prototype is `prototype` (null for none).
    void startNode(const Node* prototype);
    /// The input of the prototype that `findInputNamed` gives for the name of `input`, the
    /// node's input at `position`; null without a prototype or when none has the name.
    const Input* find(uint64_t position, const Input* input) const {
        if (!m_prototype) return nullptr;
        // The lookup finds the first input whose name matches in any case: with distinct
        // names, the only one.
        const Input* same = m_byPosition ? m_prototype->inputAt(position) : nullptr;
        return same && sameName(*same, input->nameRef()) ? same : m_prototype->findInputNamed(input->nameRef());
    }
    /// The member of `described` (an object of a prototype) that findChild gives for the name of
    /// `member`, the member at `position` of the object being written; null when none has it.
    const Input* findMember(const Input* described, uint64_t position, const Input* member);

private:
    /// Whether the names of `owner` (a prototype or one of its objects) are distinct, found out
    /// once per owner by `check`.
    template <class Check>
    bool distinctNames(const void* owner, Check&& check);

    struct Known {
        const void* owner;
        bool distinctNames;
    };
    std::unordered_map<const void*, bool> m_distinctNames;
    // The owners met last, asked before the map: a scene's nodes come in runs of a few types,
    // each with an object or two.
    Known m_recent[4] = {};
    const Node* m_prototype = nullptr;
    bool m_byPosition = false;
};

}  // namespace zr::kesto_sdk::impl
