// The scene hash and dirty state of render scenes of N spheres in ten groups under the world
// transform, each group with its material. Each iteration gives one sphere a radius never used
// before (which drops both caches) and then asks again, checking that the hash moved, so every
// figure is a whole recomputation over the scene; the cost per node must stay flat from 1k to
// 100k nodes.

#include <benchmark/benchmark.h>

#include <memory>
#include <unordered_map>

#include "bench/BenchCheck.h"
#include "kesto_sdk/api/kesto_sdk.h"

namespace {

namespace ks = zr::kesto_sdk;

struct RenderScene {
    ks::Scene scene;
    ks::NodeVector spheres;
};

RenderScene& renderScene(int64_t count) {
    static std::unordered_map<int64_t, std::unique_ptr<RenderScene>> cache;
    std::unique_ptr<RenderScene>& slot = cache[count];
    if (!slot) {
        slot = std::make_unique<RenderScene>();
        ks::Scene& scene = slot->scene;
        scene.loadDefs("load-core-nodes-only");
        ks::Node world = scene.world(true);
        ks::Node settings = scene.settings(true);
        settings["camera"].setNode(scene.createNode("camera", "camera", ""));
        ks::Input groups[10];
        for (ks::Input& children : groups) {
            ks::Node group = scene.createNode("xform", "group", "");
            group["material"].setNode(scene.createNode("quickMaterial", "paint", ""));
            world["children"].appendElement().setNode(group);
            children = group["children"];
        }
        for (int64_t i = 0; i < count; ++i) {
            ks::Node sphere = scene.createNode("sphere", "ball", "");
            groups[i % 10].appendElement().setNode(sphere);
            slot->spheres.push_back(sphere);
        }
    }
    return *slot;
}

// A radius no sphere has held before: every call is a real change, whatever ran earlier.
void touch(RenderScene& s) {
    static uint64_t changes = 0;
    ++changes;
    ks::Node sphere = s.spheres[changes % s.spheres.size()];
    sphere["radius"].setReal(1.0 + double(changes) * 1e-6);
}

void BM_SceneHash(benchmark::State& state) {
    RenderScene& s = renderScene(state.range(0));
    uint64_t previous = s.scene.hash();
    for (auto _ : state) {
        touch(s);
        const uint64_t h = s.scene.hash();
        if (!kesto_bench::check(state, h != previous, "the scene hash did not move")) break;
        previous = h;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SceneHash)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SceneIsDirty(benchmark::State& state) {
    RenderScene& s = renderScene(state.range(0));
    for (auto _ : state) {
        touch(s);
        if (!kesto_bench::check(state, s.scene.isDirty(), "the change left the scene clean")) break;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SceneIsDirty)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
