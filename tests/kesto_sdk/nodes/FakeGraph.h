#pragma once

// Stand-ins for nodes, inputs and outputs that know just enough to form a graph: a node's id,
// type and bases, its inputs (node values, arrays and objects of further inputs, connections to
// other nodes' outputs) and one output. Every other operation answers an empty value (the stubs
// of tests/kesto_sdk/api/Fakes.h).

#include <cstdint>
#include <utility>
#include <vector>

#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Output.h"
#include "kesto_sdk/nodes/NodeIterator.h"
#include "tests/kesto_sdk/api/Fakes.h"

namespace zr::kesto_sdk::fakes {

using interfaces::IInput;
using interfaces::INode;
using interfaces::IOutput;

/// An output that only knows its node (borrowed).
class GraphOutput final : public StubOutput {
public:
    explicit GraphOutput(INode* node) : m_node(node) {}
    INode* node() const override { return m_node; }

private:
    INode* m_node;
};

/// An input of some type: a node value (borrowed), children (held), a connection (borrowed).
class GraphInput final : public StubInput {
public:
    explicit GraphInput(AttrType type) : m_type(type) {}
    ~GraphInput() override {
        for (GraphInput* child : m_children) child->decRef();
    }

    using StubInput::input;
    AttrType type() const override { return m_type; }
    bool asNode(ValueOut<Node> out, bool, EvalCtx*) const override {
        out = m_value;
        return m_type == AttrType::Node;
    }
    uint64_t inputCount() const override { return m_children.size(); }
    IInput* input(uint64_t index) override { return index < m_children.size() ? m_children[index] : nullptr; }
    bool connected() const override { return m_source != nullptr; }
    IOutput* output() const override { return m_source; }

    /// Appends a child input of `type` and returns it.
    GraphInput* add(AttrType type) {
        auto* child = new GraphInput(type);
        child->incRef();
        m_children.push_back(child);
        return child;
    }

    INode* m_value = nullptr;
    IOutput* m_source = nullptr;

private:
    AttrType m_type;
    std::vector<GraphInput*> m_children;
};

/// A node with an id (also its name), a type with bases, inputs and one output.
class GraphNode final : public StubNode {
public:
    GraphNode(String id, String type, StringVector bases)
        : m_id(std::move(id)), m_type(std::move(type)), m_bases(std::move(bases)), m_output(new GraphOutput(this)) {
        m_output->incRef();
    }
    ~GraphNode() override {
        for (GraphInput* input : m_inputs) input->decRef();
        m_output->decRef();
    }

    using StubNode::input;
    using StubNode::isTypeOf;
    String id() const override { return m_id; }
    String name() const override { return m_id; }
    String type() const override { return m_type; }
    bool isAbstract() const override { return abstract; }
    bool isInternal() const override { return internal; }
    bool isTypeOf(StringVector types) const override {
        for (const String& t : types)
            if (t == m_type || m_bases.contains(t)) return true;
        return false;
    }
    uint64_t inputCount() const override { return m_inputs.size(); }
    IInput* input(uint64_t index) override { return index < m_inputs.size() ? m_inputs[index] : nullptr; }

    /// The node's one output.
    IOutput* ownOutput() const { return m_output; }

    /// Appends an input of `type` and returns it.
    GraphInput* add(AttrType type) {
        auto* input = new GraphInput(type);
        input->incRef();
        m_inputs.push_back(input);
        return input;
    }
    /// A node-valued input referring to `target`.
    GraphInput* refer(INode* target) {
        GraphInput* input = add(AttrType::Node);
        input->m_value = target;
        return input;
    }
    /// A Real input connected to the output of `source`.
    GraphInput* connectFrom(GraphNode* source) {
        GraphInput* input = add(AttrType::Real);
        input->m_source = source->m_output;
        return input;
    }

    bool abstract = false;
    bool internal = false;

private:
    String m_id;
    String m_type;
    StringVector m_bases;
    GraphOutput* m_output;
    std::vector<GraphInput*> m_inputs;
};

/// Owns its nodes (one reference each); links between them are borrowed, so cycles are fine.
class FakeGraph {
public:
    FakeGraph() = default;
    FakeGraph(const FakeGraph&) = delete;
    FakeGraph& operator=(const FakeGraph&) = delete;
    ~FakeGraph() {
        for (GraphNode* node : m_nodes) node->decRef();
    }

    GraphNode* add(const char* id, const char* type = "node", StringVector bases = StringVector()) {
        auto* node = new GraphNode(String(id), String(type), std::move(bases));
        node->incRef();
        m_nodes.push_back(node);
        return node;
    }

    /// A chain of `count` nodes n0 ... in which each node refers to the one before it,
    /// alternately by a node value and by a connection.
    void chain(uint64_t count) {
        GraphNode* previous = nullptr;
        for (uint64_t i = 0; i < count; ++i) {
            GraphNode* node = add(String::format("n%llu", static_cast<unsigned long long>(i)).buf());
            if (previous) i % 2 ? node->refer(previous) : node->connectFrom(previous);
            previous = node;
        }
    }

    /// The nodes in the order they were added.
    impl::NodePtrs all() const {
        impl::NodePtrs out;
        for (GraphNode* node : m_nodes) out.push_back(node);
        return out;
    }
    /// The same nodes, last added first.
    impl::NodePtrs reversed() const {
        impl::NodePtrs out;
        for (auto it = m_nodes.rbegin(); it != m_nodes.rend(); ++it) out.push_back(*it);
        return out;
    }

private:
    std::vector<GraphNode*> m_nodes;
};

}  // namespace zr::kesto_sdk::fakes
