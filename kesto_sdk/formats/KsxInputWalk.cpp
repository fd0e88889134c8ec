#include "kesto_sdk/formats/KsxInputWalk.h"

#include <cstring>

#include "core/platform/Log.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/internal/NameIndex.h"
#include "kesto_sdk/attrs/internal/ValueKinds.h"
#include "kesto_sdk/formats/InputPathCache.h"
#include "kesto_sdk/formats/InputPathLimit.h"
#include "kesto_sdk/formats/UntypedArrays.h"
#include "kesto_sdk/nodes/Node.h"

namespace zr::kesto_sdk::impl {

namespace {

// One walk never grows arrays by more than this many elements in all.
constexpr uint64_t kMaxAppendPerWalk = 65536;

/// The type the input at element `k` must have, from the elements behind it; `elementType` is
/// the element type when that is an array.
AttrType typeAt(const InputPathElements& elements, uint64_t k, AttrType valueType, AttrType& elementType) {
    elementType = AttrType::Null;
    if (k + 1 >= elements.size) return valueType;
    if (!elements[k + 1].isIndex()) return AttrType::Object;
    if (k + 2 >= elements.size)
        elementType = valueType;
    else
        elementType = elements[k + 2].isIndex() ? AttrType::Array : AttrType::Object;
    return AttrType::Array;
}

bool isScalar(AttrType t) { return t == AttrType::Bool || t == AttrType::Int || t == AttrType::UInt; }

bool isVector(AttrType t) {
    return (t >= AttrType::Vec2 && t <= AttrType::Rgba);
}

bool isMatrix(AttrType t) { return t == AttrType::Mat3 || t == AttrType::Mat4; }

/// The pairs (value type -> input type) a file may store into an input of another type.
bool storable(AttrType from, AttrType to) {
    if (isScalar(from)) return isScalar(to) || to == AttrType::Real;
    if (from == AttrType::Real) return to == AttrType::Int || to == AttrType::UInt || to == AttrType::Real || isVector(to);
    if (isVector(from)) return isVector(to);
    if (isMatrix(from)) return isMatrix(to);
    return false;
}

/// True when the numbers of two values of one numeric type are the same bits.
bool sameBits(const AttrValue& a, const AttrValue& b) {
    return std::memcmp(a.components(), b.components(), sizeof(double) * static_cast<size_t>(componentCount(a.type()))) == 0;
}

AttrValue emptyContainer(AttrType type, AttrType elementType) {
    AttrValue value(type);
    if (type == AttrType::Array) value.setArrayType(elementType);
    return value;
}

/// What one walk carries from step to step.
struct Walk {
    /// How many more elements the walk may append.
    uint64_t appendBudget = kMaxAppendPerWalk;
    const UntypedArrays* untyped = nullptr;
    /// Where the named inputs stood last time, one per element; null when not kept.
    InputPathHint* hints = nullptr;
    /// The numbers of the value when it holds only its type; null when it holds them.
    const void* components = nullptr;

    bool keepsUntyped(const Input* array) const { return untyped && untyped->contains(array); }
};

/// The entry at `hint`'s position of a list of `count` entries (`entryAt(i)`, which may answer
/// null), when it is named exactly as `hint` says and `earlierMatches` accepts none of the
/// entries before it (an earlier one that a lookup by name would answer first).
template <class EntryAt, class EarlierMatches>
Input* hintedEntry(const InputPathHint& hint, uint64_t count, EntryAt&& entryAt, EarlierMatches&& earlierMatches) {
    if (hint.position >= count) return nullptr;
    Input* entry = entryAt(hint.position);
    // Nodes of one type share their inputs' names: the name's identity mostly answers.
    if (!entry || (entry->nameRef().impl() != hint.name.impl() && entry->nameRef() != hint.name)) return nullptr;
    for (uint32_t i = 0; i < hint.position; ++i)
        if (const Input* other = entryAt(i); other && earlierMatches(other->nameRef())) return nullptr;
    return entry;
}

/// Keeps where `entry` stands among the `count` entries (`entryAt(i)`) in `hint`, with its name
/// when that is exactly `name` (a hint that another case of the name found is never taken).
template <class EntryAt>
void keepHint(InputPathHint& hint, const Input* entry, const String& name, uint64_t count, EntryAt&& entryAt) {
    hint = InputPathHint();
    if (!entry || entry->nameRef() != name) return;
    for (uint64_t i = 0; i < count && i < InputPathHint::kUnknown; ++i)
        if (entryAt(i) == entry) {
            hint.position = static_cast<uint32_t>(i);
            hint.name = entry->nameRef();
            return;
        }
}

/// The member of `object` that Input::findChild(name) answers, looked for first where `hint`
/// says (the lookup prefers the first exact match); `hint` then tells where it was found.
Input* findMemberAt(const Input* object, const String& name, InputPathHint& hint) {
    auto memberAt = [object](uint64_t i) { return object->child(i); };
    const uint64_t count = object->inputCount();
    if (Input* member = hintedEntry(hint, count, memberAt, [&name](const String& other) { return other == name; }))
        return member;
    Input* member = object->findChild(name);
    keepHint(hint, member, name, count, memberAt);
    return member;
}

}  // namespace

Input* findInputNamedAt(const Node* node, const String& name, InputPathHint& hint) {
    // The lookup ignores case: the first input of the name in any case is the one.
    auto inputAt = [node](uint64_t i) { return node->inputAt(i); };
    const uint64_t count = node->inputCount();
    auto sameIgnoringCase = [&name](const String& other) {
        return other.len() == name.len() && equalIgnoringCase(other, name);
    };
    if (Input* input = hintedEntry(hint, count, inputAt, sameIgnoringCase)) return input;
    Input* input = node->findInputNamed(name);
    keepHint(hint, input, name, count, inputAt);
    return input;
}

namespace {

Input* walkBelow(const File& file, Input* parent, AttrValue& value, const InputPathElements& elements, uint64_t k,
                 Walk& walk);

/// The walk from element `k` on under `input`, or the store when `k` was the last element.
Input* finishAt(const File& file, Input* input, AttrValue& value, const InputPathElements& elements, uint64_t k,
                Walk& walk) {
    if (elements.isLast(k)) return storeKsxValue(file, input, value, walk.components) ? input : nullptr;
    return walkBelow(file, input, value, elements, k + 1, walk);
}

Input* walkBelow(const File& file, Input* parent, AttrValue& value, const InputPathElements& elements, uint64_t k,
                 Walk& walk) {
    if (!parent) return nullptr;
    const InputPathElement& element = elements[k];
    AttrType elementType;
    const AttrType type = typeAt(elements, k, value.type(), elementType);

    // The parent's own value, read in place (it follows the changes below).
    const AttrValue& held = parent->valueRef();
    if (held.type() == AttrType::Null) {
        parent->setValue(element.isIndex() ? emptyContainer(AttrType::Array, type) : AttrValue(AttrType::Object));
    } else if (held.type() != AttrType::Array) {
        // Members are looked up below.
    } else if (walk.keepsUntyped(parent)) {
        // Stated untyped by its record: its elements keep their own types.
    } else if (held.arrayType() == AttrType::Null && held.list().count == 0) {
        parent->value()->setArrayType(type);  // an array made by its own record learns its type here
    } else if (held.arrayType() != type) {
        logError("Expected %s for %s, found %s.", attrTypeName(type), parent->path().buf(),
                 attrTypeName(parent->arrayType()));
        return nullptr;
    }

    Input* child = nullptr;
    if (held.type() == AttrType::Array) {
        const uint64_t count = held.list().count;
        // "[*]" and an index that did not parse stand for the next element.
        const uint64_t at = element.index < 0 ? count : static_cast<uint64_t>(element.index);
        if (at >= count) {
            // Indices come from files: one walk never grows an array without bound.
            if (at - count >= walk.appendBudget) {
                parent->input(at);  // reports the index as out of range
                return nullptr;
            }
            walk.appendBudget -= at - count + 1;
            while (parent->inputCount() <= at)
                if (!parent->appendElement()) return nullptr;
        }
        child = parent->child(at);
    } else {
        child = walk.hints && held.type() == AttrType::Object ? findMemberAt(parent, element.text, walk.hints[k])
                                                 : parent->findChild(element.text);
        if (!child) {
            interfaces::IInput* made = type == AttrType::Array ? parent->createArray(element.text, elementType)
                                                               : parent->createInput(element.text, type);
            child = static_cast<Input*>(made);
        }
    }
    if (!child) return nullptr;
    return finishAt(file, child, value, elements, k, walk);
}

}  // namespace

namespace {

// Every step of a path may make an input: a bound keeps a hostile path from costing without end.
bool withinDepth(const Node* node, const InputPathElements& elements) {
    if (elements.size <= kMaxInputPathSteps) return true;
    logError("Cannot find or create an input of %s by a path of %llu steps (the most is %llu).",
             node->name().buf(), static_cast<unsigned long long>(elements.size),
             static_cast<unsigned long long>(kMaxInputPathSteps));
    return false;
}

}  // namespace

Input* findOrCreateInput(const File& file, Node* node, AttrValue& value, const InputPathElements& elements,
                         const UntypedArrays* untyped, InputPathHint* hints, const void* components) {
    // A node's inputs have names: a path whose first element is an index names nothing.
    if (!node || elements.size == 0 || elements[0].isIndex()) return nullptr;
    if (!withinDepth(node, elements)) return nullptr;
    const InputPathElement& first = elements[0];
    AttrType elementType;
    const AttrType type = typeAt(elements, 0, value.type(), elementType);
    // An existing input is taken whatever its type: the store decides whether the value fits.
    Input* input = hints ? findInputNamedAt(node, first.text, hints[0]) : node->findInputNamed(first.text);
    if (!input) {
        interfaces::IInput* made = type == AttrType::Array ? node->createArray(first.text, elementType)
                                                           : node->createInput(first.text, type);
        input = static_cast<Input*>(made);
    }
    if (!input) return nullptr;
    Walk walk{kMaxAppendPerWalk, untyped, hints, components};
    return finishAt(file, input, value, elements, 0, walk);
}

Input* findOrCreateChildInput(const File& file, Input* parent, AttrValue& value, const InputPathElements& elements,
                              uint64_t k, const UntypedArrays* untyped) {
    if (k >= elements.size || !parent) return nullptr;
    if (const Node* node = parent->nodeImpl(); node && !withinDepth(node, elements)) return nullptr;
    Walk walk{kMaxAppendPerWalk, untyped};
    return walkBelow(file, parent, value, elements, k, walk);
}

bool storeKsxValue(const File& file, Input* input, AttrValue& value, const void* components) {
    if (components) {
        // Numbers of the input's own type go straight into its value, as the store below would
        // leave them (see there); the other cases store the value made from them.
        if (input && input->type() == value.type() && componentCount(value.type()) > 0) {
            const size_t bytes = sizeof(double) * static_cast<size_t>(componentCount(value.type()));
            if (std::memcmp(input->valueRef().components(), components, bytes) != 0)
                input->value()->overwriteComponents(components);
            if (Node* node = input->nodeImpl()) node->setDirty(true);
            return true;
        }
        value.overwriteComponents(components);
    }
    if (!input) {
        logError("Cannot set %s on null input (near file offset %llu).", value.toLiteral().buf(),
                 (unsigned long long)file.pos());
        return false;
    }
    const AttrType to = input->type();
    const AttrType from = value.type();
    if (to != AttrType::Null && to != from && !storable(from, to)) {
        logError("Attempting to change %s from %s to %s.", input->path().buf(), attrTypeName(to), attrTypeName(from));
        return false;
    }
    // Array and object records stand for the container itself: one that exists is kept as it is.
    if ((from == AttrType::Array || from == AttrType::Object) && to == from) return true;
    // A value of the input's own type is stored as read: a buffer's elements are handed over, not
    // copied, and numbers keep their bits (-0, steps below the typed write's 1e-12), as the text
    // reader stores them.
    bool stored;
    if (to == from && (from == AttrType::Buffer || componentCount(from) > 0)) {
        // A number the input holds already to the bit (a default the file records) is left in
        // place: the node hears of the write as the store would tell it.
        if (from != AttrType::Buffer && sameBits(input->valueRef(), value)) {
            if (Node* node = input->nodeImpl()) node->setDirty(true);
            return true;
        }
        stored = input->assignValue(std::move(value));
    } else {
        stored = input->setValue(value);
    }
    if (!stored) {
        logError("Failed to set data of type %s on %s (near file offset %llu).", attrTypeName(from),
                 input->path().buf(), (unsigned long long)file.pos());
        return false;
    }
    return true;
}

}  // namespace zr::kesto_sdk::impl
