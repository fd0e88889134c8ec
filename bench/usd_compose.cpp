// Opening generated stages: prims spread over 100 referenced layers plus instances of 10
// prototypes, at 1k and 100k prims. The cost per prim must stay flat (within 2x), and opening
// (read + compose) is measured next to reading the same layers without composing them, and
// composition alone over layers already read.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchCheck.h"
#include "BenchScratch.h"
#include "usd/Diagnostics.h"
#include "usd/compose/LayerSource.h"
#include "usd/layer/Layer.h"
#include "usd/stage/Stage.h"

namespace {

// generate splits the prims evenly over this many asset layers, each referenced once by the root.
constexpr int kAssets = 100;
// Only the first kPrototypes assets also hold an instanceable "Proto"; the open and compose checks
// expect exactly this many prototypes.
constexpr int kPrototypes = 10;

struct Generated {
    std::string root;
    std::vector<std::string> layers;  ///< every file, the root last
};

// `prims` prims spread over kAssets referenced layers (each referenced once below /World),
// and prims / 10 instances of kPrototypes small instanceable assets.
Generated generate(int prims) {
    Generated out;
    std::string dir = kesto_bench::scratch() + "/stage" + std::to_string(prims);
    ::mkdir(dir.c_str(), 0777);
    // 1000 prims give 10 per asset and 100000 give 1000; "Asset" plus xf1 to xf(perAsset - 1)
    // makes perAsset prims.
    int perAsset = prims / kAssets;
    // Each write appends its path, so layers lists asset0 to asset99 and then the root.
    auto write = [&](const std::string& name, const std::string& text) {
        std::string path = dir + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        out.layers.push_back(path);
    };
    for (int a = 0; a < kAssets; ++a) {
        std::string text = "#usda 1.0\n(\n    defaultPrim = \"Asset\"\n)\n\ndef Xform \"Asset\" (\n    kind = \"assembly\"\n)\n{\n";
        for (int p = 1; p < perAsset; ++p) {
            text += "    def Xform \"xf" + std::to_string(p) + "\"\n    {\n";
            text += "        double3 xformOp:translate = (" + std::to_string(p) + ", 0, 1)\n";
            text += "        uniform token[] xformOpOrder = [\"xformOp:translate\"]\n";
            // Each xform's rel targets the one before it; xf1, having none, targets itself.
            text += "        rel link = </Asset/xf" + std::to_string(p - 1 > 0 ? p - 1 : 1) + ">\n    }\n";
        }
        text += "}\n";
        if (a < kPrototypes)
            text += "\ndef Xform \"Proto\" (\n    instanceable = true\n)\n{\n    def Mesh \"Geo\"\n    {\n"
                    "        int[] faceVertexCounts = [4]\n    }\n}\n";
        write("asset" + std::to_string(a) + ".usda", text);
    }
    std::string root = "#usda 1.0\n(\n    defaultPrim = \"World\"\n)\n\ndef Xform \"World\"\n{\n";
    for (int a = 0; a < kAssets; ++a)
        root += "    def \"A" + std::to_string(a) + "\" (\n        references = @./asset" + std::to_string(a) +
                ".usda@\n    )\n    {\n    }\n";
    // prims / 10 instances (100 for 1000 prims, 10000 for 100000), instance i referencing /Proto
    // of asset i % kPrototypes.
    for (int i = 0; i < prims / 10; ++i)
        root += "    def \"I" + std::to_string(i) + "\" (\n        instanceable = true\n        references = @./asset" +
                std::to_string(i % kPrototypes) + ".usda@</Proto>\n    )\n    {\n        double3 xformOp:translate = (" +
                std::to_string(i) + ", 0, 0)\n    }\n";
    root += "}\n";
    write("root.usda", root);
    out.root = out.layers.back();
    return out;
}

// Both statics are initialized on the first call, so that call writes both stages; any argument
// other than 1000 gets the large one.
const Generated& stageOf(int prims) {
    static Generated small = generate(1000);
    static Generated large = generate(100000);
    return prims == 1000 ? small : large;
}

zr::usd::Diagnostics& quiet() {
    // Built once on first use and never freed, so every benchmark shares one quiet Diagnostics for
    // the life of the process.
    static zr::usd::Diagnostics* diagnostics = [] {
        auto* d = new zr::usd::Diagnostics;
        d->setQuiet(true);
        return d;
    }();
    return *diagnostics;
}

void BM_OpenStage(benchmark::State& state) {
    const Generated& g = stageOf(int(state.range(0)));
    size_t prims = 0;
    for (auto _ : state) {
        auto stage = zr::usd::Stage::open(zr::String(g.root.c_str()), quiet());
        const bool composed = stage && stage->prototypes().size() == size_t(kPrototypes);
        if (!kesto_bench::check(state, composed, "stage did not compose")) break;
        // Only the last iteration's count reaches the counter.
        prims = stage->primCount();
        benchmark::DoNotOptimize(stage);
    }
    state.counters["prims"] = double(prims);
    // The rate flag multiplies by iterations and divides by elapsed time; kInvert turns it into
    // time per prim.
    state.counters["per_prim"] =
        benchmark::Counter(double(prims), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The same layers read and kept (as the stage keeps them), nothing composed.
void BM_ReadLayersOnly(benchmark::State& state) {
    const Generated& g = stageOf(int(state.range(0)));
    for (auto _ : state) {
        std::vector<std::shared_ptr<zr::usd::Layer>> layers;
        size_t specs = 0;
        bool everyLayer = true;
        for (const std::string& path : g.layers) {
            layers.push_back(zr::usd::Layer::open(zr::String(path.c_str()), quiet()));
            // The loop stops at the first layer that fails to open, so everyLayer is false
            // whenever any layer failed.
            everyLayer = layers.back() != nullptr;
            if (!everyLayer) break;
            // The summed spec count is consumed below so the reads are not optimized away.
            specs += layers.back()->prims().size();
        }
        if (!kesto_bench::check(state, everyLayer, "layer did not read")) break;
        benchmark::DoNotOptimize(specs);
    }
}

// Composition alone: the layers are read once, outside the timing, and served from memory.
void BM_ComposeOnly(benchmark::State& state) {
    const Generated& g = stageOf(int(state.range(0)));
    zr::usd::MemoryLayerSource source;
    std::shared_ptr<zr::usd::Layer> root;
    for (const std::string& path : g.layers) {
        auto layer = zr::usd::Layer::open(zr::String(path.c_str()), quiet());
        // Each layer is stored under its bare file name, e.g. "asset3.usda".
        std::string name = path.substr(path.rfind('/') + 1);
        source.add(zr::String(name.c_str()), layer);
        root = layer;  // the root layer is written last
    }
    size_t prims = 0;
    for (auto _ : state) {
        // Composition resolves references from the in-memory source, so no file is read inside the
        // timing.
        auto stage = zr::usd::Stage::compose(root, source, quiet());
        const bool composed = stage && stage->prototypes().size() == size_t(kPrototypes);
        if (!kesto_bench::check(state, composed, "stage did not compose")) break;
        prims = stage->primCount();
        benchmark::DoNotOptimize(stage);
    }
    state.counters["prims"] = double(prims);
    state.counters["per_prim"] =
        benchmark::Counter(double(prims), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Each benchmark runs at 1000 and 100000 prims, the only two sizes stageOf generates.
BENCHMARK(BM_OpenStage)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLayersOnly)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeOnly)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
