// Importing USD materials: 10k materials whose preview surfaces read 100 shared textures, each
// bound once by its own transform, next to 10k transforms that share 100 (or 1000) of those
// materials (the material cache answers all but the first binding of each) and next to the same
// 10k transforms bound to nothing. (bound once - unbound) / 10k is the time per material; (shared - unbound) /
// 10k the time of a binding the cache answers.

#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <string>

#include "bench/BenchCheck.h"
#include "bench/BenchImport.h"
#include "bench/BenchScratch.h"
#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/import/UsdImporter.h"
#include "kesto_sdk/scene/HandleInputs.h"

namespace {

using namespace zr::kesto_sdk;

constexpr int kTransforms = 10000;
constexpr int kTextures = 100;

std::string material(int m) {
    const std::string name = std::string("m").append(std::to_string(m));
    const std::string tex = "/Looks/" + name + "/tex";
    return "    def Material \"" + name + "\"\n    {\n        token outputs:surface.connect = </Looks/" + name +
           "/surface.outputs:surface>\n        def Shader \"surface\"\n        {\n"
           "            uniform token info:id = \"UsdPreviewSurface\"\n"
           "            color3f inputs:diffuseColor.connect = <" + tex + ".outputs:rgb>\n"
           "            float inputs:roughness = 0.4\n            float inputs:metallic.connect = <" + tex +
           ".outputs:r>\n            token outputs:surface\n        }\n        def Shader \"tex\"\n        {\n"
           "            uniform token info:id = \"UsdUVTexture\"\n            asset inputs:file = @textures/t" +
           std::to_string(m % kTextures) + ".png@\n            float3 outputs:rgb\n            float outputs:r\n"
           "        }\n    }\n";
}

// 10k transforms; transform i binds material i % `materials` (none when `materials` is 0).
std::string generatedStage(int materials) {
    std::string out = "#usda 1.0\n(\n    upAxis = \"Z\"\n    metersPerUnit = 1\n)\n\n";
    for (int i = 0; i < kTransforms; ++i) {
        out += "def Xform \"x" + std::to_string(i) + "\" (\n    prepend apiSchemas = [\"MaterialBindingAPI\"]\n)\n{\n";
        if (materials) out += "    rel material:binding = </Looks/m" + std::to_string(i % materials) + ">\n";
        out += "}\n";
    }
    out += "def Scope \"Looks\"\n{\n";
    for (int m = 0; m < materials; ++m) out += material(m);
    return out + "}\n";
}

const std::string& stageFile(int materials) {
    static std::map<int, std::string> paths;
    std::string& path = paths[materials];
    if (path.empty()) {
        path = kesto_bench::scratch() + "/materials" + std::to_string(materials) + ".usda";
        std::ofstream(path, std::ios::binary) << generatedStage(materials);
    }
    return path;
}

// Imports the stage of `state.range(0)` materials, checking that every material became a node
// and that every bound transform holds one.
void importMaterials(benchmark::State& state) {
    const int materials = int(state.range(0));
    const std::string& path = stageFile(materials);
    for (auto _ : state) {
        Node root(nullptr);
        Scene scene = kesto_bench::timedUsdImport(state, path, root);
        if (!scene) break;
        const bool everyMaterial = scene.nodes(zr::String("uber"), false).size() == uint64_t(materials);
        if (!kesto_bench::check(state, everyMaterial, "not every material became a node")) break;
        uint64_t bound = 0;
        for (const Node& xform : scene.nodes(zr::String("xform"), false))
            if (impl::inputNamed(xform, "material").asNode(false)) ++bound;
        if (!kesto_bench::check(state, bound == (materials ? uint64_t(kTransforms) : 0u), "bindings were lost")) break;
        kesto_bench::dropImportUntimed(state, scene, root);
    }
    state.counters["per_transform_us"] = benchmark::Counter(
        double(kTransforms) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// 1000 materials (each bound ten times) shows whether the time per material stays flat.
BENCHMARK(importMaterials)->Arg(0)->Arg(kTextures)->Arg(1000)->Arg(kTransforms)->Unit(benchmark::kMillisecond);

}  // namespace
