// A node's outputs: made, found by name or path, removed.

#include "core/platform/Log.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/nodes/NamedLists.h"

namespace zr::kesto_sdk::impl {

// Looks the name up through positionOf over the output list and its name table; a negative result
// means that no output has this name.
int64_t Node::findOutputPosition(const String& name) const { return positionOf(m_outputs, m_outputNames, name); }

Output* Node::findOutputNamed(const String& name) const {
    const int64_t at = findOutputPosition(name);
    return at < 0 ? nullptr : m_outputs[static_cast<uint64_t>(at)];
}

// Compares pointers, not names, in a linear scan. Returns -1 when the output is held by no slot of
// this node.
int64_t Node::outputPosition(const Output* output) const {
    for (uint64_t i = 0; i < m_outputs.size; ++i)
        if (m_outputs[i] == output) return static_cast<int64_t>(i);
    return -1;
}

void Node::logOutputNotFound(const String& name) const {
    logError("Output '%s' not found in '%s' node '%s'.", name.buf(), m_type.buf(), m_name.buf());
}

Output* Node::addOutput(const String& name, AttrType type, DataType bufferType) {
    // Buffer outputs take the element data type. Every other kind is built from the attribute type
    // alone, so bufferType is unused there.
    Output* output = type == AttrType::Buffer ? new Output(this, name, bufferType) : new Output(this, name, type);
    try {
        m_outputs.push_back(output);
    } catch (...) {
        // If the list cannot grow, the new output's reference is dropped before the exception is
        // rethrown. The name table is only touched after the push has succeeded, which keeps the
        // two in step.
        output->decRef();
        throw;
    }
    m_outputNames.appended(name, m_outputs.size);
    m_dirty = true;
    notifyOutputsChanged(output);
    return output;
}

interfaces::IOutput* Node::createOutput(String name, AttrType type) {
    if (!checkName("Output", name)) return nullptr;
    // Node, Buffer, Array and Object kinds are refused here. Buffer outputs are made through
    // createBufferOutput instead.
    switch (type) {
        case AttrType::Node:
        case AttrType::Buffer:
        case AttrType::Array:
        case AttrType::Object:
            logError("Cannot create output %s '%s' (type not supported for output).", name.buf(), attrTypeName(type));
            return nullptr;
        default: break;
    }
    // An output that already has this name is returned even when its type differs. The mismatch is
    // only warned about, so callers must check the type themselves.
    if (Output* existing = findOutputNamed(name)) {
        if (existing->type() != type)
            logWarning("Cannot re-create %s output %s as %s.", existing->typeString().buf(), existing->path().buf(),
                       attrTypeName(type));
        return existing;
    }
    return addOutput(name, type, DataType::Null);
}

interfaces::IOutput* Node::createBufferOutput(String name, DataType bufferType) {
    if (!checkName("Output", name)) return nullptr;
    // Buffers are matched by element data type through isBuffer. A mismatch is warned about and
    // the existing output is returned as it is.
    if (Output* existing = findOutputNamed(name)) {
        if (!existing->isBuffer(bufferType))
            logWarning("Cannot re-create %s output %s as %s[].", existing->typeString().buf(), existing->path().buf(),
                       dataTypeName(bufferType));
        return existing;
    }
    return addOutput(name, AttrType::Buffer, bufferType);
}

bool Node::hasOutput(String name, AttrType type) const {
    const Output* output = findOutputNamed(name);
    // AttrType::Null works as a wildcard that matches any output type.
    return output && (type == AttrType::Null || output->type() == type);
}

bool Node::hasOutput(uint64_t index, AttrType type) const {
    return index < m_outputs.size && (type == AttrType::Null || m_outputs[index]->type() == type);
}

interfaces::IOutput* Node::output(uint64_t index) const {
    if (index < m_outputs.size) return m_outputs[index];
    logError("Output index %llu out of range (%llu) for '%s' node '%s'.", static_cast<unsigned long long>(index),
             static_cast<unsigned long long>(m_outputs.size), m_type.buf(), m_name.buf());
    return nullptr;
}

interfaces::IOutput* Node::output(String name) const {
    if (Output* found = findOutputNamed(name)) return found;
    logOutputNotFound(name);
    return nullptr;
}

bool Node::removeOutput(uint64_t index) {
    // output(index) both checks the range and logs an index that is out of it.
    if (!output(index)) return false;
    m_dirty = true;
    // takeAt removes the entry from the output list and the name table together.
    Output* removed = takeAt(m_outputs, m_outputNames, index);
    graphChanged();
    notifyOutputsChanged(removed);
    // A removed output that lives on (in a handle) keeps no inputs and forgets this node.
    removed->detach();
    // The node's own reference is dropped last, after listeners were told and the output was
    // detached.
    removed->decRef();
    return true;
}

bool Node::removeOutput(String name) {
    const int64_t at = findOutputPosition(name);
    if (at < 0) {
        logOutputNotFound(name);
        return false;
    }
    return removeOutput(static_cast<uint64_t>(at));
}

// The size check keeps size - 1 from wrapping around on a node with no outputs.
bool Node::removeLastOutput() { return m_outputs.size != 0 && removeOutput(m_outputs.size - 1); }

bool Node::clearOutputs() {
    // Always removes index 0 until the list is empty. It stops at the first failure and leaves the
    // remaining outputs in place.
    while (m_outputs.size)
        if (!removeOutput(uint64_t(0))) return false;
    return true;
}

}  // namespace zr::kesto_sdk::impl
