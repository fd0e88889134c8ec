// The content hash of a node over the graph upstream of it, on the library's own nodes linked
// through connections.
//   Diamonds: a chain of N diamonds, each a node feeding two nodes that both feed the next
//   joint. Every joint is reached along 2^N routes, so a walk that does not remember what it
//   has hashed takes exponential time; remembering makes it linear in N. The links are
//   connections (followed by every hash), or node values (followed when the skip list is not
//   empty, so those are hashed with a skip list naming no input).
//   RandomDag: 10,000 nodes, each connected to the one before it and to up to two other earlier
//   ones; the last is hashed, which reaches every node.
// Each iteration is one whole hash call: nothing is cached between calls.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/values/PcgRng.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "kesto_sdk/attrs/AttrValue.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/nodes/Node.h"

namespace {

using zr::String;
using zr::StringVector;
using zr::kesto_sdk::AttrType;
using zr::kesto_sdk::impl::AttrValue;
using zr::kesto_sdk::impl::Input;
using zr::kesto_sdk::impl::Node;
using zr::kesto_sdk::impl::Output;

// Nodes without a scene, each with a Real "value", three Real inputs to connect, a node value
// "ref", an array of node values "list" and one output; the benchmark holds one reference of
// each and releases the latest first.
class Graph {
public:
    Graph() : m_type(new Node(nullptr, String("node"), String("node"))) {
        m_type->createInput(String("value"), AttrType::Real);
        for (const char* name : {"a", "b", "c"}) m_type->createInput(String(name), AttrType::Real);
        m_type->createInput(String("ref"), AttrType::Node);
        m_type->createArray(String("list"), AttrType::Node);
        m_type->createOutput(String("out"), AttrType::Real);
    }
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;
    ~Graph() {
        for (auto it = m_nodes.rbegin(); it != m_nodes.rend(); ++it) (*it)->decRef();
        m_type->decRef();
    }

    Node* add() {
        Node* node = m_type->create(nullptr, String::format("n%zu", m_nodes.size()));
        static_cast<Input*>(node->inputAt(0))->assignValue(AttrValue(double(m_nodes.size())));
        m_nodes.push_back(node);
        return node;
    }
    // Connects input `slot` (0 to 2) of `to` to the output of `from`.
    static void link(Node* to, uint64_t slot, Node* from) { to->inputAt(1 + slot)->attachTo(from->outputAt(0)); }
    // Makes `to` refer to `from`: through "ref", or with `listed` through a new element of "list".
    static void refer(Node* to, Node* from, bool listed) {
        Input* holder = listed ? static_cast<Input*>(to->inputAt(5)->appendElement()) : to->inputAt(4);
        holder->assignValue(AttrValue(static_cast<zr::kesto_sdk::interfaces::INode*>(from)));
    }
    const std::vector<Node*>& nodes() const { return m_nodes; }

private:
    Node* m_type;
    std::vector<Node*> m_nodes;
};

// The joint at the end of a chain of `count` diamonds, linked by connections or node values.
Node* diamonds(Graph& graph, int64_t count, bool byReference) {
    Node* joint = graph.add();
    for (int64_t i = 0; i < count; ++i) {
        Node* left = graph.add();
        Node* right = graph.add();
        Node* next = graph.add();
        if (byReference) {
            Graph::refer(left, joint, false);
            Graph::refer(right, joint, false);
            Graph::refer(next, left, true);
            Graph::refer(next, right, true);
        } else {
            Graph::link(left, 0, joint);
            Graph::link(right, 0, joint);
            Graph::link(next, 0, left);
            Graph::link(next, 1, right);
        }
        joint = next;
    }
    return joint;
}

void hashLoop(benchmark::State& state, Node* top, const StringVector& skip = StringVector()) {
    for (auto _ : state) benchmark::DoNotOptimize(top->hash(skip));
}

void BM_HashDiamonds(benchmark::State& state) {
    Graph graph;
    const bool byReference = state.range(1) != 0;
    Node* top = diamonds(graph, state.range(0), byReference);
    hashLoop(state, top, byReference ? StringVector{String("none")} : StringVector());
    const auto nodes = double(graph.nodes().size());
    state.counters["nodes"] = nodes;
    state.counters["per_node"] =
        benchmark::Counter(nodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HashDiamonds)
    ->ArgNames({"diamonds", "byReference"})
    ->ArgsProduct({{10, 20, 40}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

void BM_HashRandomDag(benchmark::State& state) {
    Graph graph;
    zr::PcgRng rng(2026, 17);
    const auto count = uint32_t(state.range(0));
    for (uint32_t i = 0; i < count; ++i) {
        Node* node = graph.add();
        if (i == 0) continue;
        Graph::link(node, 0, graph.nodes()[i - 1]);
        const uint32_t links = rng.uniformUInt(3);
        for (uint32_t k = 0; k < links; ++k) Graph::link(node, 1 + k, graph.nodes()[rng.uniformUInt(i)]);
    }
    hashLoop(state, graph.nodes().back());
    state.counters["per_node"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HashRandomDag)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
