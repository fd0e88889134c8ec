// Dependency order of node lists at scene sizes, on the library's own nodes linked through
// connections: a chain in which every node is connected to the one before it (listed last first,
// so the walk goes the whole depth at once), and a random graph in which every node is connected
// to up to three earlier ones. The graph is built once per size; only the ordering is
// timed. BM_ReadRandomGraph is the floor: the same interface calls on every node and input with
// nothing recorded, so the difference is the cost of the ordering itself.
// Freed memory stays in the process, so that the figures measure the library rather than the
// kernel's first touch of new pages.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <vector>

#include "core/values/PcgRng.h"
#include "core/values/String.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/nodes/NodeIterator.h"

namespace {

using zr::String;
using zr::kesto_sdk::AttrType;
using zr::kesto_sdk::impl::Input;
using zr::kesto_sdk::impl::Node;
using zr::kesto_sdk::impl::NodeIterator;
using zr::kesto_sdk::impl::NodePtrs;
using zr::kesto_sdk::impl::Output;

const bool kKeepFreedMemory = [] {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    return true;
}();

// Nodes without a scene, each holding the benchmark's reference; every node refers only to
// earlier ones, and the latest go first, so no release runs down a chain.
class Graph {
public:
    Graph() = default;
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;
    ~Graph() {
        for (auto it = m_nodes.rbegin(); it != m_nodes.rend(); ++it) (*it)->decRef();
    }

    Node* add() {
        auto* node = new Node(nullptr, String("node"), String::format("n%zu", m_nodes.size()));
        node->createOutput(String("out"), AttrType::Real);
        m_nodes.push_back(node);
        return node;
    }
    // A new input of `from` connected to the output of `to`.
    static void link(Node* from, Node* to) {
        const String name = String::format("in%llu", static_cast<unsigned long long>(from->inputCount()));
        static_cast<Input*>(from->createInput(name, AttrType::Real))
            ->attachTo(static_cast<Output*>(to->output(uint64_t(0))));
    }

    // Latest first.
    NodePtrs reversed() const {
        NodePtrs out;
        for (auto it = m_nodes.rbegin(); it != m_nodes.rend(); ++it) out.push_back(*it);
        return out;
    }
    const std::vector<Node*>& nodes() const { return m_nodes; }

private:
    std::vector<Node*> m_nodes;
};

void chain(Graph& graph, uint64_t count) {
    Node* previous = nullptr;
    for (uint64_t i = 0; i < count; ++i) {
        Node* node = graph.add();
        if (previous) Graph::link(node, previous);
        previous = node;
    }
}

void randomGraph(Graph& graph, uint64_t count) {
    zr::PcgRng rng(2026, 19);
    for (uint64_t i = 0; i < count; ++i) {
        Node* node = graph.add();
        const uint32_t links = i ? rng.uniformUInt(4) : 0;
        for (uint32_t k = 0; k < links; ++k)
            Graph::link(node, graph.nodes()[rng.uniformUInt(uint32_t(i))]);
    }
}

void order(benchmark::State& state, const NodePtrs& given) {
    for (auto _ : state) {
        NodePtrs ordered = NodeIterator::orderByDependencies(given, zr::StringVector());
        benchmark::DoNotOptimize(ordered.data);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(given.size));
}

void BM_OrderChain(benchmark::State& state) {
    Graph graph;
    chain(graph, uint64_t(state.range(0)));
    order(state, graph.reversed());
}
BENCHMARK(BM_OrderChain)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_OrderRandomGraph(benchmark::State& state) {
    Graph graph;
    randomGraph(graph, uint64_t(state.range(0)));
    order(state, graph.reversed());
}
BENCHMARK(BM_OrderRandomGraph)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every input of every node read as the ordering reads it.
void BM_ReadRandomGraph(benchmark::State& state) {
    Graph graph;
    randomGraph(graph, uint64_t(state.range(0)));
    const NodePtrs given = graph.reversed();
    for (auto _ : state) {
        uint64_t found = 0;
        for (zr::kesto_sdk::interfaces::INode* node : given) {
            for (uint64_t i = 0; i < node->inputCount(); ++i) {
                zr::kesto_sdk::interfaces::IInput* input = node->input(i);
                zr::kesto_sdk::interfaces::INode* value = nullptr;
                if (input->type() == AttrType::Node && input->asNode(value, false, nullptr) && value) ++found;
                if (input->connected() && input->output()->node()) ++found;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(given.size));
}
BENCHMARK(BM_ReadRandomGraph)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
