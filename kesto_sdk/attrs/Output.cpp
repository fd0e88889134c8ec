#include "kesto_sdk/attrs/Output.h"

#include <atomic>

#include "core/platform/Log.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/nodes/Node.h"

namespace zr::kesto_sdk::impl {

namespace {
std::atomic<int32_t> g_liveOutputs{0};
}  // namespace

Output::Output(Node* node, String name, AttrType type, DataType bufferType)
    : m_name(std::move(name)), m_type(type), m_bufferType(bufferType), m_node(node) {
    incRef();
    updatePath();
    g_liveOutputs.fetch_add(1);
}

Output::Output(Node* node, String name, AttrType type) : Output(node, std::move(name), type, DataType::Null) {
    switch (type) {
        case AttrType::Node:
        case AttrType::Buffer:
        case AttrType::Array:
        case AttrType::Object: logError("Outputs of type %s are not supported.", attrTypeName(type)); break;
        default: break;
    }
}

Output::Output(Node* node, String name, DataType bufferType)
    : Output(node, std::move(name), AttrType::Buffer, bufferType) {}

Output* Output::clone(const Output* source, Node* node) {
    auto* out = new Output(node, source->m_name, source->m_type, source->m_bufferType);
    out->setAttrInfo(source->m_info);
    return out;
}

Output::~Output() {
    // Taken out first: releasing an input may end objects that reach back here.
    ds::Vector<Input*> inputs;
    inputs.swap(m_inputs);
    for (uint64_t i = 0; i < inputs.size; ++i) {
        inputs[i]->clearOutputLink();
        inputs[i]->decRef();
    }
    if (m_info) m_info->decRef();
    g_liveOutputs.fetch_sub(1);
}

int64_t Output::liveCount() { return g_liveOutputs.load(); }

void Output::updatePath() { m_path = m_node ? m_node->id() + "." + m_name : m_name; }

String Output::typeString() const {
    if (m_type == AttrType::Buffer) return String(dataTypeName(m_bufferType)) + "[]";
    return String(attrTypeName(m_type));
}

interfaces::INode* Output::node() const { return m_node; }

uint64_t Output::index() const {
    if (m_node) {
        const int64_t i = m_node->outputPosition(this);
        if (i >= 0) return static_cast<uint64_t>(i);
    }
    logError("Output::index() called on orphan output '%s', returning 0.", m_path.buf());
    return 0;
}

bool Output::isBuffer(DataType element) const {
    return m_type == AttrType::Buffer && (element == DataType::Null || m_bufferType == element);
}

bool Output::setAttrInfo(interfaces::IAttrInfo* info) {
    holdInstead(m_info, info);
    return true;
}

void Output::disconnect(interfaces::IInput* input) {
    if (!input) return;
    const int64_t at = m_inputs.find(static_cast<Input*>(input));
    if (at < 0) return;
    Input* in = m_inputs[static_cast<uint64_t>(at)];
    m_inputs.erase_at(static_cast<uint64_t>(at));
    in->clearOutputLink();
    if (Node* node = in->nodeImpl()) node->notifyInputConnected(in, nullptr, this);
    in->decRef();
}

bool Output::connectedTo(interfaces::IInput* input) const {
    return input && m_inputs.contains(static_cast<Input*>(input));
}

interfaces::IInput* Output::input(String name) {
    for (uint64_t i = 0; i < m_inputs.size; ++i)
        if (m_inputs[i]->name().compareNoCase(name) == 0) return m_inputs[i];
    return nullptr;
}

interfaces::IInput* Output::input(uint64_t index) {
    if (index < m_inputs.size) return m_inputs[index];
    logError("Index (%s) out of range for %s '%s' [count=%s].", String(index).buf(), attrTypeName(m_type),
             m_name.buf(), String(m_inputs.size).buf());
    return nullptr;
}

void Output::addInput(Input* input) {
    input->incRef();
    m_inputs.push_back(input);
}

bool Output::dropInput(Input* input) {
    const int64_t at = m_inputs.find(input);
    if (at < 0) return false;
    m_inputs.erase_at(static_cast<uint64_t>(at));
    return true;
}

void Output::detach() {
    m_node = nullptr;
    updatePath();
    // Held for the walk: disconnecting may release the last reference a caller relied on.
    incRef();
    while (m_inputs.size) disconnect(m_inputs[m_inputs.size - 1]);
    decRef();
}

}  // namespace zr::kesto_sdk::impl

extern "C" int64_t impl_outputInstanceCount() { return zr::kesto_sdk::impl::Output::liveCount(); }
