// Importing a generated USD stage of 10k prims (groups of transforms, meshes of 1k points,
// materials with a preview surface, and instanceable references) into a scene: the time per
// prim, and beside it the time the USD layer alone takes to open the same stage, so that the
// share of the layer and of the importer can be read side by side.

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "bench/BenchCheck.h"
#include "bench/BenchImport.h"
#include "bench/BenchScratch.h"
#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/import/UsdImporter.h"
#include "usd/Diagnostics.h"
#include "usd/stage/Stage.h"

namespace {

using namespace zr::kesto_sdk;

std::string number(int i) { return std::to_string(i / 100) + "." + std::to_string(i % 100); }

// `prims` prims: per group of 100, one mesh of 1k points, one material with a shader, one
// instanceable prim referencing the mesh, and transforms for the rest.
std::string generatedStage(int prims) {
    std::string out = "#usda 1.0\n(\n    defaultPrim = \"World\"\n    upAxis = \"Z\"\n    metersPerUnit = 1\n)\n\n"
                      "def Xform \"World\"\n{\n";
    int made = 1;
    for (int g = 0; made < prims; ++g) {
        out += "    def Xform \"group" + std::to_string(g) + "\"\n    {\n";
        ++made;
        out += "        def Mesh \"mesh\"\n        {\n            point3f[] points = [";
        for (int i = 0; i < 1000; ++i) out += (i ? ", (" : "(") + number(i) + ", " + number(i + 7) + ", " + number(3 * i) + ")";
        out += "]\n            int[] faceVertexCounts = [";
        for (int i = 0; i < 250; ++i) out += (i ? ", 4" : "4");
        out += "]\n            int[] faceVertexIndices = [";
        for (int i = 0; i < 1000; ++i) out += (i ? ", " : "") + std::to_string(i);
        out += "]\n            rel material:binding = </World/group" + std::to_string(g) + "/mat>\n        }\n";
        out += "        def Material \"mat\"\n        {\n            def Shader \"surface\"\n            {\n"
               "                uniform token info:id = \"UsdPreviewSurface\"\n"
               "                color3f inputs:diffuseColor = (0.8, 0.2, 0.1)\n            }\n        }\n";
        out += "        def Xform \"instance\" ( instanceable = true\n            references = </World/group" +
               std::to_string(g) + "/mesh> )\n        { }\n";
        made += 4;  // mesh, material, shader, instance
        for (int x = 0; x < 95 && made < prims; ++x, ++made) {
            out += "        def Xform \"xf" + std::to_string(x) + "\"\n        {\n";
            out += "            double3 xformOp:translate = (" + number(x) + ", 0, 1)\n";
            out += "            uniform token[] xformOpOrder = [\"xformOp:translate\"]\n        }\n";
        }
        out += "    }\n";
    }
    return out + "}\n";
}

const std::string& stageFile(int prims) {
    static std::string path;
    if (path.empty()) {
        path = kesto_bench::scratch() + "/stage" + std::to_string(prims) + ".usda";
        std::ofstream(path, std::ios::binary) << generatedStage(prims);
    }
    return path;
}

void openWithTheLayer(benchmark::State& state) {
    const int prims = int(state.range(0));
    const std::string& path = stageFile(prims);
    zr::usd::Diagnostics quiet;
    quiet.setQuiet(true);
    for (auto _ : state) {
        auto stage = zr::usd::Stage::open(zr::String(path.c_str()), quiet);
        const bool opened = stage && !stage->pseudoRoot().children().empty();
        if (!kesto_bench::check(state, opened, "the stage did not open")) break;
        benchmark::DoNotOptimize(stage);
    }
    state.counters["per_prim_us"] =
        benchmark::Counter(double(prims) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void importWhole(benchmark::State& state) {
    const int prims = int(state.range(0));
    const std::string& path = stageFile(prims);
    for (auto _ : state) {
        Node root(nullptr);
        Scene scene = kesto_bench::timedUsdImport(state, path, root);
        if (!scene) break;
        // Every group and its transforms became xform nodes.
        const bool enough = scene.nodes(zr::String("xform"), false).size() >= uint64_t(prims) / 2;
        if (!kesto_bench::check(state, enough, "too few nodes")) break;
        kesto_bench::dropImportUntimed(state, scene, root);
    }
    state.counters["per_prim_us"] =
        benchmark::Counter(double(prims) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(openWithTheLayer)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(importWhole)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
