// Cloning at scene sizes, on the built-in node types. A scene holds `background` spheres (0 or
// 100k) and `pairs` material/texture pairs (500 or 5000), each material's transmittance fed by its
// texture; cloning copies nodes with what they depend on.
//   BM_CloneNodes/pairs/background: cloneNodes of every material name with dependencies, so
//     2 x pairs nodes are copied and wired. The time per copied node must not grow with the
//     background: nothing is rebuilt or scanned per node.
//   BM_CloneOneNode/background: one cloneNode with dependencies (two nodes), for the fixed cost
//     an operation pays once.
//   BM_CloneScene/background: Scene::clone of the whole scene (500 pairs beside the background).
// Each iteration works on a fresh copy of a prepared scene, made and released outside the timing.
// Freed memory stays in the process, so that the figures measure the library rather than the
// kernel's first touch of new pages.
// Run with --benchmark_counters_tabular=true and compare ns per item.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>

#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "kesto_sdk/api/kesto_sdk.h"

namespace {

namespace ks = zr::kesto_sdk;
using zr::String;
using zr::StringVector;

const bool kKeepFreedMemory = [] {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    return true;
}();

ks::Scene prepare(int64_t pairs, int64_t background, StringVector* materials) {
    ks::Scene scene;
    scene.loadDefs("load-core-nodes-only");
    for (int64_t i = 0; i < background; ++i) scene.createNode("sphere", "", "");
    for (int64_t i = 0; i < pairs; ++i) {
        const std::string n = std::to_string(i);
        ks::Node tex = scene.createNode("checker", ("tex_" + n).c_str(), "");
        ks::Node mat = scene.createNode("dielectric", ("mat_" + n).c_str(), "");
        mat["transmittance"].connect(tex.output("outColor"));
        if (materials) materials->push_back(mat.name());
    }
    return scene;
}

void BM_CloneNodes(benchmark::State& state) {
    StringVector materials;
    ks::Scene base = prepare(state.range(0), state.range(1), &materials);
    for (auto _ : state) {
        state.PauseTiming();
        ks::Scene scene = base.clone();
        state.ResumeTiming();
        ks::NodeVector copies = scene.cloneNodes(materials, true);
        benchmark::DoNotOptimize(copies.size());
        state.PauseTiming();
        copies = ks::NodeVector();
        scene = ks::Scene(nullptr);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_CloneNodes)
    ->Args({500, 0})
    ->Args({500, 100000})
    ->Args({5000, 0})
    ->Args({5000, 100000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_CloneOneNode(benchmark::State& state) {
    ks::Scene scene = prepare(1, state.range(0), nullptr);
    for (auto _ : state) {
        ks::Node copy = scene.cloneNode(String("mat_0"), true);
        benchmark::DoNotOptimize(copy.impl());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CloneOneNode)->Arg(0)->Arg(100000)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_CloneScene(benchmark::State& state) {
    ks::Scene base = prepare(500, state.range(0), nullptr);
    for (auto _ : state) {
        ks::Scene copy = base.clone();
        benchmark::DoNotOptimize(copy.impl());
        state.PauseTiming();
        copy = ks::Scene(nullptr);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(base.nodeCount()));
}
BENCHMARK(BM_CloneScene)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
