// A node's links to other nodes: cutting its connections and the node values that hold other
// nodes, dropping the values that hold one node, and reading the node an input holds.

#include "core/platform/Log.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/nodes/Node.h"

namespace zr::kesto_sdk::impl {

namespace {

// Adds to `out`, holding each, the inputs below `input` (the input itself first) for which
// `wanted` answers true.
template <class Wanted>
void gatherBelow(Input* input, const Wanted& wanted, ds::Vector<Input*>& out) {
    if (wanted(input)) {
        input->incRef();
        out.push_back(input);
    }
    for (uint64_t i = 0; i < input->inputCount(); ++i)
        if (Input* child = input->child(i)) gatherBelow(child, wanted, out);
}

// Calls `fn` on every input below the node's inputs that `wanted` picks, gathered first and held:
// `fn` notifies, and observers may remove inputs meanwhile.
template <class Wanted, class Fn>
void forEachBelow(const ds::Vector<Input*>& inputs, const Wanted& wanted, const Fn& fn) {
    ds::Vector<Input*> picked;
    for (uint64_t i = 0; i < inputs.size; ++i) gatherBelow(inputs[i], wanted, picked);
    for (Input* input : picked) fn(input);
    for (Input* input : picked) input->decRef();
}

bool holdsSomeNode(const Input* input) { return input->isNode() && input->valueRef().node(); }

}  // namespace

void Node::cutLinks(bool deep) {
    for (uint64_t i = 0; i < m_outputs.size; ++i) {
        Output* output = m_outputs[i];
        while (output->inputCount()) output->disconnect(output->input(output->inputCount() - 1));
    }
    auto cut = [](Input* input) {
        input->disconnect();
        if (holdsSomeNode(input)) input->storeValue(AttrValue(static_cast<interfaces::INode*>(nullptr)));
    };
    if (deep) {
        forEachBelow(m_inputs, [](const Input* input) { return input->connected() || holdsSomeNode(input); }, cut);
        return;
    }
    ds::Vector<Input*> inputs = m_inputs;  // a disconnection notifies: observers may remove inputs
    for (Input* input : inputs) input->incRef();
    for (Input* input : inputs) input->disconnect();
    for (Input* input : inputs) input->decRef();
}

void Node::dropReferencesTo(interfaces::INode* target) {
    if (!target) return;
    auto holdsTarget = [target](const Input* input) { return input->isNode() && input->valueRef().node() == target; };
    forEachBelow(m_inputs, holdsTarget, [&holdsTarget](Input* input) {
        if (holdsTarget(input)) input->storeValue(AttrValue(static_cast<interfaces::INode*>(nullptr)));
    });
}

interfaces::INode* Node::referencedNode(const String& inputName) const {
    const Input* input = findInputNamed(inputName);
    return input && input->isNode() ? input->valueRef().node() : nullptr;
}

}  // namespace zr::kesto_sdk::impl
