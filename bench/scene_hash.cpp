// The scene hash and dirty state of render scenes of N spheres in ten groups under the world
// transform, each group with its material. Each iteration changes one sphere's radius (which drops both
// caches) and then asks again, so every figure is a whole recomputation over the scene; the
// cost per node must stay flat from 1k to 100k nodes.

#include <benchmark/benchmark.h>

#include <memory>
#include <unordered_map>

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

void touch(RenderScene& s, int64_t i) {
    ks::Node sphere = s.spheres[uint64_t(i) % s.spheres.size()];
    sphere["radius"].setReal(double(i % 7) + 0.5);
}

void BM_SceneHash(benchmark::State& state) {
    RenderScene& s = renderScene(state.range(0));
    int64_t i = 0;
    for (auto _ : state) {
        touch(s, i++);
        benchmark::DoNotOptimize(s.scene.hash());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SceneHash)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SceneIsDirty(benchmark::State& state) {
    RenderScene& s = renderScene(state.range(0));
    int64_t i = 0;
    for (auto _ : state) {
        touch(s, i++);
        benchmark::DoNotOptimize(s.scene.isDirty());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SceneIsDirty)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
