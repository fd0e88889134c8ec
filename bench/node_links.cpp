// The floor under every scene read and import: making nodes of the built-in types and linking
// them, without a file. Per run, n/2 "number" and n/2 "xform" nodes in a scene of the built-in
// definitions, as a read makes them (no undo, no events):
//   - NodesCreate: creating the nodes;
//   - NodesConnect: connecting each number's "min" to the "outValue" of the number before it
//     (the cycle check of each connection included), the nodes made untimed;
//   - NodesDrop: releasing the scene that holds them all, connections included.
// Each run checks the node count and the connections it made.

#include <benchmark/benchmark.h>

#include <vector>

#include "BenchCheck.h"
#include "BenchReadScene.h"
#include "BenchScenes.h"
#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/scene/Scene.h"

namespace {

using zr::String;
using zr::kesto_sdk::Scene;
namespace impl = zr::kesto_sdk::impl;

impl::Scene* implOf(const Scene& s) { return static_cast<impl::Scene*>(s.impl()); }

Scene emptyScene() { return kesto_bench::emptyReadScene(kesto_bench::coreDefinitions()); }

// The numbers made, in order; the transforms are made beside them.
std::vector<impl::Node*> createNodes(const Scene& scene, int64_t n) {
    std::vector<impl::Node*> numbers;
    numbers.reserve(size_t(n / 2));
    impl::Scene* s = implOf(scene);
    const String number("number");
    const String xform("xform");
    for (int64_t i = 0; i < n; i += 2) {
        numbers.push_back(impl::Node::fromInterface(s->createNode(number, String::format("n%lld", (long long)i), String())));
        s->createNode(xform, String::format("x%lld", (long long)i + 1), String());
    }
    return numbers;
}

int64_t connectChain(const std::vector<impl::Node*>& numbers) {
    const String min("min");
    const String outValue("outValue");
    int64_t made = 0;
    for (size_t i = 1; i < numbers.size(); ++i)
        made += numbers[i]->findInputNamed(min)->connect(numbers[i - 1]->findOutputNamed(outValue)) ? 1 : 0;
    return made;
}

void NodesCreate(benchmark::State& state) {
    const int64_t n = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        Scene scene = emptyScene();
        const uint64_t before = implOf(scene)->nodeCount();
        state.ResumeTiming();
        createNodes(scene, n);
        state.PauseTiming();
        const bool everyNode = implOf(scene)->nodeCount() == before + uint64_t(n);
        if (!kesto_bench::check(state, everyNode, "not every node was made")) break;
        scene = Scene(nullptr);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void NodesConnect(benchmark::State& state) {
    const int64_t n = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        Scene scene = emptyScene();
        const std::vector<impl::Node*> numbers = createNodes(scene, n);
        state.ResumeTiming();
        const int64_t made = connectChain(numbers);
        state.PauseTiming();
        const bool chained = made == n / 2 - 1 && numbers.back()->findInputNamed(String("min"))->connected();
        if (!kesto_bench::check(state, chained, "not every connection was made")) break;
        scene = Scene(nullptr);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (n / 2 - 1));
}

void NodesDrop(benchmark::State& state) {
    const int64_t n = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        Scene scene = emptyScene();
        const uint64_t before = implOf(scene)->nodeCount();
        const int64_t liveBefore = impl::Input::liveCount();
        const int64_t made = connectChain(createNodes(scene, n));
        const bool whole = implOf(scene)->nodeCount() == before + uint64_t(n) && made == n / 2 - 1;
        if (!kesto_bench::check(state, whole, "the scene was not made whole")) break;
        state.ResumeTiming();
        scene = Scene(nullptr);
        state.PauseTiming();
        // Every input of the nodes went with them (the definitions' scene keeps its own).
        if (!kesto_bench::check(state, impl::Input::liveCount() <= liveBefore, "the scene was not released")) break;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(NodesCreate)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(NodesConnect)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(NodesDrop)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
