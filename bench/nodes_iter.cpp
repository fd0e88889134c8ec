// Dependency order of node lists at scene sizes: a chain in which every node refers to the one
// before it (listed last first, so the walk goes the whole depth at once) and a random graph in
// which every node refers to up to three earlier ones, by node values and connections. The graph
// is built once per size; only the ordering is timed. Time must grow linearly with the size.
// BM_ReadRandomGraph is the floor: the same interface calls on every node and input, nothing
// recorded, so the difference is the cost of the ordering itself.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/values/PcgRng.h"
#include "kesto_sdk/nodes/NodeIterator.h"
#include "tests/kesto_sdk/nodes/FakeGraph.h"

namespace {

using zr::kesto_sdk::fakes::FakeGraph;
using zr::kesto_sdk::fakes::GraphNode;
using zr::kesto_sdk::impl::NodeIterator;
using zr::kesto_sdk::impl::NodePtrs;

std::unique_ptr<FakeGraph> randomGraph(uint64_t count) {
    auto graph = std::make_unique<FakeGraph>();
    zr::PcgRng rng(2026, 19);
    std::vector<GraphNode*> nodes;
    for (uint64_t i = 0; i < count; ++i) {
        GraphNode* node = graph->add(zr::String::format("n%llu", static_cast<unsigned long long>(i)).buf());
        const uint32_t links = i ? rng.uniformUInt(4) : 0;
        for (uint32_t k = 0; k < links; ++k) {
            GraphNode* target = nodes[rng.uniformUInt(static_cast<uint32_t>(nodes.size()))];
            rng.uniformUInt(2) ? node->refer(target) : node->connectFrom(target);
        }
        nodes.push_back(node);
    }
    return graph;
}

void run(benchmark::State& state, const NodePtrs& given) {
    for (auto _ : state) {
        NodePtrs ordered = NodeIterator::orderByDependencies(given, zr::StringVector());
        benchmark::DoNotOptimize(ordered.data);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(given.size));
}

void BM_OrderChain(benchmark::State& state) {
    FakeGraph graph;
    graph.chain(uint64_t(state.range(0)));
    run(state, graph.reversed());
}
BENCHMARK(BM_OrderChain)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_OrderRandomGraph(benchmark::State& state) {
    const auto graph = randomGraph(uint64_t(state.range(0)));
    run(state, graph->reversed());
}
BENCHMARK(BM_OrderRandomGraph)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every input of every node read as the ordering reads it.
void BM_ReadRandomGraph(benchmark::State& state) {
    const auto graph = randomGraph(uint64_t(state.range(0)));
    const NodePtrs given = graph->reversed();
    for (auto _ : state) {
        uint64_t found = 0;
        for (zr::kesto_sdk::interfaces::INode* node : given) {
            for (uint64_t i = 0; i < node->inputCount(); ++i) {
                zr::kesto_sdk::interfaces::IInput* input = node->input(i);
                zr::kesto_sdk::interfaces::INode* value = nullptr;
                if (input->type() == zr::kesto_sdk::AttrType::Node && input->asNode(value, false, nullptr)) ++found;
                if (input->connected() && input->output()->node()) ++found;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(given.size));
}
BENCHMARK(BM_ReadRandomGraph)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
