// Writing a value into an input: the typed writes, the copy of another input's value, the write
// of a tagged value and the reset to the default.
//
// Every write follows one rule set. A Null input (an ad hoc input) takes the type of its first
// write; any other input keeps its type: a value of a related type is converted with a warning,
// an unrelated one refused with an error. A write that leaves the value as it was raises
// nothing; any other successful write hands the value it replaced to the node, which turns it
// into the change event, the dirty mark and the undo record. Every check runs before anything
// changes, so a refused write leaves the input exactly as it was, type included.

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "core/platform/Log.h"
#include "core/values/HashMap.h"
#include "kesto_sdk/attrs/AttrValue.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/StateIndex.h"
#include "kesto_sdk/attrs/internal/ValueKinds.h"
#include "kesto_sdk/nodes/Node.h"

namespace zr::kesto_sdk::impl {

namespace {

// How a Null input takes the type of a write: announced as a new ad hoc input (typed writes),
// or quietly as the tagged value's type (setValue, which readers and undo use).
enum class AdHoc { Announce, Quiet };

// Bytes past the end of a buffer block that the library allocates, for readers that load a
// whole vector from the last element.
constexpr uint64_t kBufferSlack = 32;

const char* typeName(AttrType type) { return attrTypeName(type); }

// The value as the write messages quote it.
String valueText(const AttrValue& value) {
    switch (value.type()) {
        case AttrType::Bool: return String(value.boolValue() ? "true" : "false");
        case AttrType::Int: return String(value.intValue());
        case AttrType::UInt: return String(value.uintValue());
        case AttrType::Real: return String::format(value.realValue());
        default: return math::toString(value.components(), componentCount(value.type()));
    }
}


// A value of a vector kind or matrix type made from its components.
template <class M>
AttrValue fromComponents(const double* d) {
    M m{};
    std::memcpy(math::components(m), d, sizeof(double) * M::kComponents);
    return AttrValue(m);
}

AttrValue ofType(AttrType type, const double* d) {
    switch (type) {
        case AttrType::Vec2: return fromComponents<math::Vec2>(d);
        case AttrType::Vec3: return fromComponents<math::Vec3>(d);
        case AttrType::Vec4: return fromComponents<math::Vec4>(d);
        case AttrType::Pos2: return fromComponents<math::Pos2>(d);
        case AttrType::Pos3: return fromComponents<math::Pos3>(d);
        case AttrType::Quat: return fromComponents<math::Quat>(d);
        case AttrType::Rgba: return fromComponents<math::Rgba>(d);
        case AttrType::Mat3: return fromComponents<math::Mat3>(d);
        default: return fromComponents<math::Mat4>(d);
    }
}

// A Real written into an unsigned input: truncated toward zero; from 2^63 up as unsigned,
// below 0 with the bits of the signed truncation; saturating, NaN 0.
uint64_t realToUInt(double x) {
    if (x >= 9223372036854775808.0)
        return x >= 18446744073709551616.0 ? ~uint64_t(0) : static_cast<uint64_t>(x);
    return static_cast<uint64_t>(truncToInt64(x));
}

// `value` (of the setter's type) stored into an input of type `to`, which it converts into
// (AttrValue::canConvert holds and the types differ).
AttrValue converted(const AttrValue& value, AttrType to) {
    const AttrType from = value.type();
    const double* d = value.components();
    switch (to) {
        case AttrType::Bool: return AttrValue(from == AttrType::Int ? value.intValue() != 0 : value.uintValue() != 0);
        case AttrType::Int:
            if (from == AttrType::Bool) return AttrValue(int64_t(value.boolValue() ? 1 : 0));
            if (from == AttrType::UInt) return AttrValue(static_cast<int64_t>(value.uintValue()));
            return AttrValue(truncToInt64(value.realValue()));
        case AttrType::UInt:
            if (from == AttrType::Bool) return AttrValue(uint64_t(value.boolValue() ? 1 : 0));
            if (from == AttrType::Int) return AttrValue(static_cast<uint64_t>(value.intValue()));
            return AttrValue(realToUInt(value.realValue()));
        case AttrType::Real:
            if (from == AttrType::Bool) return AttrValue(value.boolValue() ? 1.0 : 0.0);
            if (from == AttrType::Int) return AttrValue(static_cast<double>(value.intValue()));
            return AttrValue(static_cast<double>(value.uintValue()));
        case AttrType::Mat3: {
            double m[9];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) m[i * 3 + j] = d[i * 4 + j];
            return ofType(to, m);
        }
        case AttrType::Mat4: {
            double m[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) m[i * 4 + j] = d[i * 3 + j];
            return ofType(to, m);
        }
        default: {
            double c[16] = {d[0], d[1], d[2], d[3]};  // room for any kind ofType may make
            if (from == AttrType::Real) {
                // As a Real reads as a vector: repeated, with w or alpha 1 where that means "whole".
                c[1] = c[2] = c[0];
                c[3] = to == AttrType::Quat || to == AttrType::Rgba ? 1.0 : 0.0;
            } else if (from == AttrType::Pos3) {
                c[3] = 1.0;  // a point is a homogeneous (x, y, z, 1)
            }
            return ofType(to, c);
        }
    }
}

// ---- The steps every write shares ----

// A Null input takes `type`; announced as an ad hoc input, which the node hears of as added.
void adoptType(Input& input, AttrType type, AdHoc mode) {
    input.value()->reset(type);
    if (mode == AdHoc::Quiet) return;
    logInfo("Setting ad hoc input '%s' to type %s.", input.path().buf(), typeName(type));
    if (Node* node = input.nodeImpl()) node->notifyInputAdded(&input);
}

// Replaces the stored value by `next` and hands the value replaced to the node.
void replaceValue(Input& input, AttrValue&& next) {
    AttrValue* stored = input.value();
    AttrValue previous(std::move(*stored));
    *stored = std::move(next);
    if (Node* node = input.nodeImpl()) node->notifyInputChanged(&input, previous);
}

// The global node's current state must name a state its scene can select: a file saved with
// any other index would open on no state. Readers and undo (quiet writes) store what they find;
// the scene settles a file's index when it opens it.
bool refusedAsStateIndex(const Input& input, const AttrValue& value) {
    if (input.parentImpl() || input.nameRef() != "currentState") return false;
    const Node* node = input.nodeImpl();
    if (!node || !node->isTypeOf(String("global"))) return false;
    uint64_t index = 0;
    switch (value.type()) {
        case AttrType::UInt:
            index = value.uintValue();
            break;
        case AttrType::Int:
            index = static_cast<uint64_t>(value.intValue());
            break;
        default:
            return false;
    }
    const Input* states = node->findInputNamed(String("states"));
    const uint64_t count = states && states->isArray(AttrType::Node) ? states->inputCount() : 0;
    if (stateIndexFits(index, count)) return false;
    logError("Cannot select state %llu: the scene has %llu states.", static_cast<unsigned long long>(index),
             static_cast<unsigned long long>(count));
    return true;
}

// Bool to Mat4: `value` holds the setter's type.
bool writePlain(Input& input, AttrValue&& value, AdHoc mode) {
    const AttrType setter = value.type();
    const AttrType type = input.type();
    if (type == setter) {
        if (writeChangesNothing(input.valueRef(), value)) return true;
    } else if (type == AttrType::Null) {
        adoptType(input, setter, mode);
        // A quiet adoption compares with the empty value of the new type.
        if (mode == AdHoc::Quiet && writeChangesNothing(input.valueRef(), value)) return true;
    } else if (AttrValue::canConvert(setter, type)) {
        logWarning("Setting %s '%s' to %s [%s].", typeName(type), input.path().buf(), typeName(setter),
                   valueText(value).buf());
        value = converted(value, type);
    } else {
        logError("Cannot set %s '%s' to %s [%s].", typeName(type), input.path().buf(), typeName(setter),
                 valueText(value).buf());
        return false;
    }
    if (mode == AdHoc::Announce && refusedAsStateIndex(input, value)) return false;
    replaceValue(input, std::move(value));
    return true;
}

bool writeText(Input& input, const char* text, AdHoc mode) {
    const char* given = text ? text : "";
    AttrType type = input.type();
    if (type == AttrType::String && std::strcmp(input.valueRef().text(), given) == 0) return true;
    if (type == AttrType::Null) {
        adoptType(input, AttrType::String, mode);
        type = AttrType::String;
    }
    if (type != AttrType::String) {
        logError("Cannot set %s '%s' to '%s'.", typeName(type), input.path().buf(), text ? text : "<null>");
        return false;
    }
    AttrValue* stored = input.value();
    AttrValue previous(std::move(*stored));  // keeps the replaced text alive for the event
    const bool changed = std::strcmp(previous.text(), given) != 0;
    if (*given) {
        interfaces::IAttrInfo* info = input.attrInfo();
        if (info && info->isEnum() && !info->findEnumItem(String(given)) && input.nameRef() != "colorSpace")
            logWarning("Setting %s '%s' to non-existent enum value '%s'.", typeName(type), input.path().buf(), given);
        stored->setText(given);
    }
    if (changed)
        if (Node* node = input.nodeImpl()) node->notifyInputChanged(&input, previous);
    return true;
}

bool writeNode(Input& input, interfaces::INode* target, AdHoc mode) {
    AttrType type = input.type();
    if (type == AttrType::Node && input.valueRef().node() == target) return true;
    Node* owner = input.nodeImpl();
    if (target && owner) {
        const Node* targetNode = Node::fromInterface(target);
        // A node taken out of the scene (kept for redo) is as far away as one of another scene:
        // files store names, and another node may take its name.
        if (target->scene(false) != owner->scene(false) || (targetNode && targetNode->removed())) {
            logError("Cannot assign '%s' to '%s', it is in a different scene.", target->name().buf(), input.path().buf());
            return false;
        }
        if (target == static_cast<interfaces::INode*>(owner)) {
            logError("Cannot assign '%s' to itself at '%s'.", target->name().buf(), input.path().buf());
            return false;
        }
        if (targetNode && targetNode->dependsOn(owner)) {
            logError("Cannot assign '%s' to '%s', as it would create a cycle.", target->name().buf(),
                     input.path().buf());
            return false;
        }
    }
    if (type == AttrType::Null) {
        adoptType(input, AttrType::Node, mode);
        type = AttrType::Node;
        if (mode == AdHoc::Quiet && !target) return true;  // the empty value of a Node input
    }
    if (type != AttrType::Node) {
        logError("Cannot set %s '%s' to Node.", typeName(type), input.path().buf());
        return false;
    }
    AttrValue next(target);  // holds its own reference
    if (target) target->setDirty(true);
    AttrValue previous(std::move(*input.value()));
    *input.value() = std::move(next);
    if (owner) owner->notifyInputChanged(&input, previous);
    if (interfaces::INode* before = previous.node()) before->setDirty(true);
    return true;  // `previous` releases the reference on the node it held
}

String bufferText(const BufRef& buf) {
    return String::format("[type=%s count=%s stride=%s offset=%s takeOwnership=%s]", dataTypeName(buf.type),
                          String(buf.count).buf(), String(buf.stride).buf(), String(buf.offset).buf(),
                          buf.takeOwnership ? "true" : "false");
}

// The name of the "_stash" sibling of an input named `name`, made once per name and thread: every
// buffer write asks for it, and a scene's buffers go by a few names. The memo is bounded.
String stashNameOf(const String& name) {
    thread_local ds::HashMap<String, String> made;
    if (const auto* entry = made.findEntry(name)) return entry->value;
    if (made.size() >= 256) made = ds::HashMap<String, String>();
    return made.set(name, name + "_stash");
}

// Removes the "_stash" sibling of a buffer input after a successful write, unless its node keeps
// stashes or has its events off (while it is being read).
void dropStash(Input& input) {
    Node* node = input.nodeImpl();
    if (!node || node->keepsStash() || node->eventsOff()) return;
    Input* parent = input.parentImpl();
    // An array names its elements by their positions ("[3]"), so it never holds a "[3]_stash":
    // not asking keeps a write into each element of a long array from scanning all of them.
    if (parent && parent->type() == AttrType::Array) return;
    const String name = stashNameOf(input.nameRef());
    interfaces::IInputContainer* container = parent;
    if (!container) container = node;
    if (container->hasInput(name, input.type())) container->removeInput(name);
}

// A host's buffer on an input whose description declares its element type, kept so that every
// scene file gives it back. An empty buffer has no elements to keep: it takes the declared type,
// which the files write for it. Vec3f and Pos3f hold the same numbers: stored as the declared
// one, as the text reader stores them. Any other type is stored as it comes.
void matchDeclaredElements(const Input& input, BufRef& buf) {
    const DataType declared = input.declaredBufferType();
    if (declared == DataType::Null || buf.type == declared) return;
    if (!buf.ptr || !buf.count) {
        buf.type = declared;
        return;
    }
    if (!areVectorAndPoint(declared, buf.type)) return;
    logInfo("Setting Buffer '%s' to  BufRef %s: its elements are stored as %s.", input.path().buf(),
            bufferText(buf).buf(), dataTypeName(declared));
    buf.type = declared;
}

bool writeBuffer(Input& input, const BufRef& given, AdHoc mode) {
    const AttrType type = input.type();
    if (type != AttrType::Null && type != AttrType::Buffer) {
        logError("Cannot set %s '%s' to  BufRef %s.", typeName(type), input.path().buf(),
                 bufferText(given).buf());
        return false;
    }
    // Readers and undo store what they find: a file's buffer reads as it always has.
    BufRef buf = given;
    if (mode == AdHoc::Announce) matchDeclaredElements(input, buf);
    const bool hasData = buf.ptr && buf.count;
    const uint64_t size = dataTypeSize(buf.type);
    const uint64_t stride = buf.stride ? buf.stride : size;
    const AttrValue::Buffer old = input.valueRef().buffer();
    void* block = nullptr;
    if (hasData) {
        if (stride < size) {
            logError("cannot use stride=%s with %s buffer (elemSize=%zu).", String(buf.stride).buf(),
                     dataTypeName(buf.type), static_cast<size_t>(size));
            return false;
        }
        if (buf.takeOwnership && stride != size) {
            logError("cannot take ownership of %s buffer with elemSize=%zu and stride=%s.", dataTypeName(buf.type),
                     static_cast<size_t>(size), String(buf.stride).buf());
            return false;
        }
        // The bytes read from the source and the bytes stored must both be addressable.
        const uint64_t last = buf.count - 1;
        if ((size && buf.count > (UINT64_MAX - kBufferSlack) / size) ||
            (stride && last > (UINT64_MAX - size - buf.offset) / stride) || buf.offset > UINT64_MAX - size) {
            logError("Cannot set Buffer '%s' to  BufRef %s: the buffer is too large.", input.path().buf(),
                     bufferText(buf).buf());
            return false;
        }
        const uint64_t bytes = buf.count * size;
        const bool packed = stride == size && buf.offset == 0;
        if (buf.ptr == old.data) {
            // The input's own block: kept as it is when the write describes it exactly; read
            // from only within its bytes otherwise.
            if (packed && buf.type == old.type && buf.count == old.count) {
                dropStash(input);
                return true;
            }
            if (buf.offset + last * stride + size > old.bytes) {
                logError("Cannot set Buffer '%s' to  BufRef %s: the view reaches past the end of the buffer it holds.",
                         input.path().buf(), bufferText(buf).buf());
                return false;
            }
        }
        if (buf.takeOwnership && buf.offset == 0 && buf.ptr != old.data) {
            block = buf.ptr;
        } else {
            block = std::malloc(bytes + kBufferSlack);
            if (!block) {
                logError("Cannot set Buffer '%s' to  BufRef %s: out of memory.", input.path().buf(), bufferText(buf).buf());
                return false;
            }
            const char* from = static_cast<const char*>(buf.ptr) + buf.offset;
            if (stride == size) {
                std::memcpy(block, from, bytes);
            } else {
                for (uint64_t i = 0; i < buf.count; ++i) std::memcpy(static_cast<char*>(block) + i * size, from + i * stride, size);
            }
            // A block handed over at an offset was copied from: only its start may be freed.
            if (buf.takeOwnership && buf.ptr != old.data) std::free(buf.ptr);
        }
    } else if (buf.takeOwnership && buf.ptr && buf.ptr != old.data) {
        std::free(buf.ptr);  // an empty block handed over is still the input's to free
    }

    if (type == AttrType::Null) adoptType(input, AttrType::Buffer, mode);
    dropStash(input);
    AttrValue* stored = input.value();
    AttrValue previous(std::move(*stored));  // frees the block it replaced when it goes
    stored->adoptBuffer(block, block ? buf.count : 0, buf.type);
    if (block || previous.buffer().data)
        if (Node* node = input.nodeImpl()) node->notifyInputChanged(&input, previous);
    return true;
}

// The typed write of the value's own type with the value's payload.
bool writeValue(Input& input, const AttrValue& value, AdHoc mode) {
    switch (value.type()) {
        case AttrType::String: return writeText(input, value.text(), mode);
        case AttrType::Node: return writeNode(input, value.node(), mode);
        case AttrType::Buffer: return writeBuffer(input, value.bufferView(), mode);
        case AttrType::Null:
        case AttrType::Array:
        case AttrType::Object: return false;
        default: return writePlain(input, AttrValue(value), mode);
    }
}

}  // namespace

// ---- Typed writes ----

namespace {

// A node taken out of its scene keeps its inputs for undo and for handles, but a write there
// would reach nothing: it is refused, and said so.
bool refusedAsRemoved(const Input& input) {
    const Node* node = input.nodeImpl();
    if (!node || !node->removed()) return false;
    logError("Cannot set '%s': its node was removed from the scene.", input.path().buf());
    return true;
}

// The typed write of one kind with its own rules: plain values, texts, nodes and buffers.
template <class T>
bool writeKind(Input& input, const T& value) {
    return !refusedAsRemoved(input) && writePlain(input, AttrValue(value), AdHoc::Announce);
}
bool writeKind(Input& input, const String& text) {
    return !refusedAsRemoved(input) && writeText(input, text.buf(), AdHoc::Announce);
}
bool writeKind(Input& input, interfaces::INode* node) {
    return !refusedAsRemoved(input) && writeNode(input, node, AdHoc::Announce);
}
bool writeKind(Input& input, const BufRef& buffer) {
    return !refusedAsRemoved(input) && writeBuffer(input, buffer, AdHoc::Announce);
}

}  // namespace

#define ZR_INPUT_TYPED_WRITE(Name, T) \
    bool Input::set(ValueIn<T> value) { return writeKind(*this, value); }
ZR_T16(ZR_INPUT_TYPED_WRITE)
#undef ZR_INPUT_TYPED_WRITE

bool Input::set(const char* text) { return !refusedAsRemoved(*this) && writeText(*this, text, AdHoc::Announce); }

bool Input::set(interfaces::IInput* other) {
    if (!other || refusedAsRemoved(*this)) return false;
    if (auto* source = dynamic_cast<Input*>(other)) {
        // The other input's own value, copied first: it may be this input.
        const AttrValue value(source->valueRef());
        return writeValue(*this, value, AdHoc::Announce);
    }
    // Another implementation: read through its typed read of its own type, not evaluated.
    switch (other->type()) {
#define ZR_INPUT_COPY_FROM(Name, T)                                    \
    case AttrType::Name: {                                             \
        std::remove_reference_t<ValueOut<T>> v{};                      \
        return other->as##Name(v, false, nullptr) && set(v);           \
    }
        ZR_T16(ZR_INPUT_COPY_FROM)
#undef ZR_INPUT_COPY_FROM
        default: return false;
    }
}

// ---- Tagged values ----

bool Input::setValue(const AttrValue& value) {
    const AttrType from = value.type();
    const AttrType type = this->type();
    if (from == AttrType::Array || from == AttrType::Object) {
        if (type != AttrType::Null) {
            logError("Input::set does not support type %s on non-null node.", typeName(from));
            return false;
        }
        // Taken over with its elements or members, which become this input's (links and paths).
        return assignValue(value);
    }
    if (from == AttrType::Null) return false;
    if (from != type && type != AttrType::Null && !AttrValue::canConvert(from, type)) {
        logError("Cannot change type of Input '%s' from %s to %s.", path().buf(), typeName(type), typeName(from));
        return false;
    }
    return writeValue(*this, value, AdHoc::Quiet);
}

// ---- Reset ----

void Input::resetToDefault() {
    disconnect();
    switch (m_value.type()) {
        case AttrType::Null: break;
        case AttrType::Array: clearContents(); break;
        case AttrType::Object: {
            const AttrValue::List list = m_value.list();
            for (uint64_t i = 0; i < list.count; ++i)
                if (list.items[i]) static_cast<Input*>(list.items[i])->resetToDefault();
            break;
        }
        case AttrType::Node: {
            interfaces::INode* node = nullptr;
            getDefault(node);
            writeNode(*this, node, AdHoc::Announce);
            break;
        }
        case AttrType::Buffer: {
            BufRef view;
            getDefault(view);
            view.takeOwnership = false;  // the description's data stays the description's
            writeBuffer(*this, view, AdHoc::Announce);
            break;
        }
        default: writeValue(*this, defaultValue(readableInfo()), AdHoc::Announce); break;
    }
}

}  // namespace zr::kesto_sdk::impl
