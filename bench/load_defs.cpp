// Loading the built-in node definitions into scenes.
//   FirstLoad:   the process's first loadDefs("load-core-nodes-only"), inflating the embedded
//                definition text included. One iteration: it is registered first and must run
//                first (do not filter it out), since later scenes share the inflated text.
//   SceneWithBuiltIns: the steady-state cost of a new scene with the built-in set loaded, and
//                released again; items_per_second is scenes per second. New scenes copy the
//                definitions parsed once per process.
//   SceneParsingBuiltIns: the same scene when it parses the built-in text itself (what every
//                new scene did before the definitions were parsed once per process).
//   CloneOfEqualSize: Scene::clone() of a scene holding as many nodes as there are built-in
//                types, for scale.
// A label "not loaded" says the definitions could not be read, so the figure covers only the
// steps before the reader.

#include <benchmark/benchmark.h>

#include <string>

#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/defs/BuiltInKnd.h"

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

void BM_SceneParsingBuiltIns(benchmark::State& state) {
    const zr::String text = zr::kesto_sdk::impl::builtInKndText();
    uint64_t types = 0;
    for (auto _ : state) {
        zr::kesto_sdk::Scene scene;
        scene.parseDefs(text);
        types = scene.defCount();
        benchmark::DoNotOptimize(types);
    }
    state.SetItemsProcessed(state.iterations());
    if (types == 0) state.SetLabel("not parsed");
}
BENCHMARK(BM_SceneParsingBuiltIns)->Unit(benchmark::kMillisecond);

void BM_CloneOfEqualSize(benchmark::State& state) {
    zr::kesto_sdk::Scene scene;
    scene.loadDefs("load-core-nodes-only");
    const uint64_t count = scene.defCount();
    for (uint64_t i = 0; i < count; ++i) scene.createNode("sphere", "", "");
    for (auto _ : state) {
        zr::kesto_sdk::Scene copy = scene.clone();
        benchmark::DoNotOptimize(copy.nodeCount());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::to_string(count) + " nodes");
}
BENCHMARK(BM_CloneOfEqualSize)->Unit(benchmark::kMillisecond);

}  // namespace
