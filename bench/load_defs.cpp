// Loading the built-in node definitions into scenes.
//   FirstLoad:   the process's first loadDefs("load-core-nodes-only"), inflating the embedded
//                definition text included. One iteration: it is registered first and must run
//                first (do not filter it out), since later scenes share the inflated text.
//   SceneWithBuiltIns: the steady-state cost of a new scene with the built-in set loaded, and
//                released again; items_per_second is scenes per second.
// A label "not loaded" says the definitions could not be read, so the figure covers only the
// steps before the reader.

#include <benchmark/benchmark.h>

#include "kesto_sdk/api/Scene.h"

namespace {

void BM_FirstLoad(benchmark::State& state) {
    bool loaded = true;
    for (auto _ : state) {
        zr::kesto_sdk::Scene scene;
        loaded = scene.loadDefs("load-core-nodes-only") && loaded;
        state.PauseTiming();  // the scene's release is not part of the load
        scene = zr::kesto_sdk::Scene(nullptr);
        state.ResumeTiming();
    }
    if (!loaded) state.SetLabel("not loaded");
}
BENCHMARK(BM_FirstLoad)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SceneWithBuiltIns(benchmark::State& state) {
    bool loaded = true;
    for (auto _ : state) {
        zr::kesto_sdk::Scene scene;
        loaded = scene.loadDefs("load-core-nodes-only") && loaded;
        benchmark::DoNotOptimize(scene.defCount());
    }
    state.SetItemsProcessed(state.iterations());
    if (!loaded) state.SetLabel("not loaded");
}
BENCHMARK(BM_SceneWithBuiltIns)->Unit(benchmark::kMillisecond);

}  // namespace
