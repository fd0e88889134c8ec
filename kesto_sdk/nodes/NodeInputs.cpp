// A node's inputs: made, found by name, removed; and found by path, the path of an input being
// its node's name, then the input names joined by "." with element positions in brackets.

#include "core/platform/Log.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/nodes/InputPath.h"
#include "kesto_sdk/nodes/NamedLists.h"

namespace zr::kesto_sdk::impl {

int64_t Node::findInputPosition(const String& name) const { return positionOf(m_inputs, m_inputNames, name); }

Input* Node::findInputNamed(const String& name) const {
    const int64_t at = findInputPosition(name);
    return at < 0 ? nullptr : m_inputs[static_cast<uint64_t>(at)];
}

int64_t Node::inputPosition(const Input* input) const {
    if (!input) return -1;
    const int64_t at = findInputPosition(input->nameRef());
    if (at >= 0 && m_inputs[static_cast<uint64_t>(at)] == input) return at;
    for (uint64_t i = 0; i < m_inputs.size; ++i)
        if (m_inputs[i] == input) return static_cast<int64_t>(i);
    return -1;
}

void Node::logInputNotFound(const String& name) const {
    logError("Input '%s' not found in '%s' node '%s'.", name.buf(), m_type.buf(), m_name.buf());
}

bool Node::checkName(const char* kind, const String& name) const {
    if (name.isSimpleCID()) return true;
    logError("Cannot create illegally-named %s '%s' on node %s.", kind, name.buf(), m_name.buf());
    return false;
}

Input* Node::addInput(const String& name, AttrType type, AttrType elementType) {
    Input* input = new Input(this, nullptr, name, type, elementType);
    adoptInput(input);
    return announceNewInput(input);
}

interfaces::IInput* Node::createInput(String name, AttrType type) {
    if (!checkName("Input", name)) return nullptr;
    if (Input* existing = findInputNamed(name)) {
        if (type == AttrType::Buffer) {
            if (!existing->isBuffer(DataType::Null))
                logWarning("Cannot re-create %s input %s as %s[].", existing->typeString().buf(), existing->path().buf(),
                           dataTypeName(DataType::Null));
        } else if (existing->type() != type) {
            logWarning("Cannot re-create %s input %s as %s.", existing->typeString().buf(), existing->path().buf(),
                       attrTypeName(type));
        }
        return existing;
    }
    return addInput(name, type, AttrType::Null);
}

interfaces::IInput* Node::createArray(String name, AttrType elementType) {
    if (!checkName("Input", name)) return nullptr;
    if (Input* existing = findInputNamed(name)) {
        if (!existing->isArray(elementType))
            logWarning("Cannot re-create %s input %s as %s[].", existing->typeString().buf(), existing->path().buf(),
                       attrTypeName(elementType));
        return existing;
    }
    return addInput(name, AttrType::Array, elementType);
}

bool Node::hasInput(String name, AttrType type) const {
    const Input* input = findInputNamed(name);
    return input && (type == AttrType::Null || input->type() == type);
}

bool Node::hasInput(uint64_t index, AttrType type) const {
    return index < m_inputs.size && (type == AttrType::Null || m_inputs[index]->type() == type);
}

interfaces::IInput* Node::input(uint64_t index) {
    if (index < m_inputs.size) return m_inputs[index];
    logError("Input index %llu out of range (%llu) for '%s' node '%s'.", static_cast<unsigned long long>(index),
             static_cast<unsigned long long>(m_inputs.size), m_type.buf(), m_name.buf());
    return nullptr;
}

interfaces::IInput* Node::input(String name) {
    if (Input* found = findInputNamed(name)) return found;
    logInputNotFound(name);
    return createInput(name, AttrType::Null);
}

bool Node::removeInput(uint64_t index) {
    if (!input(index)) return false;
    m_dirty = true;
    Input* removed = takeAt(m_inputs, m_inputNames, index);
    graphChanged();
    displayNameMayChange();
    notifyInputRemoved(removed);
    // A removed input that lives on (in a handle) is disconnected and forgets this node, so it
    // can never reach it after the node has gone.
    removed->detach();
    removed->decRef();
    return true;
}

bool Node::removeInput(String name) {
    const int64_t at = findInputPosition(name);
    if (at < 0) {
        logInputNotFound(name);
        return false;
    }
    return removeInput(static_cast<uint64_t>(at));
}

bool Node::removeLastInput() { return m_inputs.size != 0 && removeInput(m_inputs.size - 1); }

bool Node::clearInputs() {
    while (m_inputs.size)
        if (!removeInput(uint64_t(0))) return false;
    return true;
}

// ---- Lookups by path ----

// The path of an input is its node's name, then the input names joined by "." with element
// positions in brackets. Names are unique ignoring case at every level, so the walk follows one
// branch: the same input that a search of every path would find first.
interfaces::IInput* Node::findInput(String path) const {
    const String prefix = m_name + ".";
    const String full = path.startsWith(prefix, true) ? path : prefix + path;
    const char* s = full.buf();
    const uint64_t len = full.len();
    uint64_t i = prefix.len();
    Input* current = nullptr;
    for (;;) {
        uint64_t end = i;
        if (s[end] == '[') {
            while (end < len && s[end] != ']') ++end;
            if (end == len) return nullptr;
            ++end;
        } else {
            while (end < len && s[end] != '.' && s[end] != '[') ++end;
        }
        if (end == i) return nullptr;
        const String name(s + i, end - i);
        current = current ? current->findChild(name) : findInputNamed(name);
        if (!current) return nullptr;
        if (end == len) return current;
        // An element follows its array directly; a member follows its object after a ".".
        if (s[end] == '.') {
            if (current->isArray(AttrType::Null)) return nullptr;
            i = end + 1;
        } else {
            if (!current->isArray(AttrType::Null)) return nullptr;
            i = end;
        }
    }
}

interfaces::IOutput* Node::findOutput(String path) const {
    const String prefix = m_name + ".";
    const String full = path.startsWith(prefix, true) ? path : prefix + path;
    for (uint64_t i = 0; i < m_outputs.size; ++i)
        if (m_outputs[i]->path() == full) return m_outputs[i];
    return nullptr;
}

interfaces::IInput* Node::parseInputPath(String path) {
    if (path.isEmpty()) return nullptr;
    // The type name (or a base name) stands for this node's name.
    const int dot = path.find('.');
    const String head = dot < 0 ? path : path.left(static_cast<uint64_t>(dot));
    if (head == m_type || m_typeData->bases.find(head, true) >= 0)
        path = path.replace(head + ".", m_name + ".", false, false);
    const String prefix = m_name + ".";
    if (!path.startsWith(prefix, true)) path = prefix + path;
    return findInputByPath(splitInputPath(path));
}

Input* Node::pathStep(Input* current, const String& text, int64_t index, uint64_t& appendBudget) {
    if (index == -1) return current ? current->findChild(text) : findInputNamed(text);
    if (!current || !current->isArray(AttrType::Null)) return nullptr;
    const uint64_t count = current->inputCount();
    // "[*]" and an unreadable index stand for the next element.
    const uint64_t at = index < 0 ? count : static_cast<uint64_t>(index);
    if (at >= count) {
        // Paths come from files and hosts: one lookup never grows an array without bound.
        if (at - count >= appendBudget) {
            current->input(at);  // reports the index as out of range
            return nullptr;
        }
        appendBudget -= at - count + 1;
        // Each element is announced: an observer may take the array away meanwhile.
        current->incRef();
        bool appended = true;
        while (appended && current->inputCount() <= at) appended = current->appendElement() != nullptr;
        Input* found = appended && holds(current) ? current->child(at) : nullptr;
        current->decRef();
        return found;
    }
    return current->child(at);
}

interfaces::IInput* Node::meta() { return metaObject(); }

Input* Node::metaObject() { return static_cast<Input*>(createInput(String("_meta"), AttrType::Object)); }

Input* Node::metaInput() const {
    // Asked on every connection: the name is made once.
    static const String* const kMeta = new String("_meta");
    Input* input = findInputNamed(*kMeta);
    return input && input->isObject() ? input : nullptr;
}

}  // namespace zr::kesto_sdk::impl
