// Reading generated USDA layers: 100k prims (every hundredth a mesh with 1k points, the others
// transforms with a few values) next to the JSON library parsing a JSON text of the same size
// and a like shape; and the cost per prim from 1k to 100k prims, which must stay flat.

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

#include "bench/BenchCheck.h"
#include "usd/Diagnostics.h"
#include "usd/layer/Layer.h"

namespace {

std::string number(int i) {
    std::string text = std::to_string(i / 100) + "." + std::to_string(i % 100);
    return (i % 3 == 0 ? "-" : "") + text;
}

// A layer of `prims` prims below one root: one mesh in a hundred with 1k points and their
// indices, the rest transforms with a translation, an order and a token.
std::string generatedLayer(int prims) {
    std::string out = "#usda 1.0\n(\n    defaultPrim = \"World\"\n    upAxis = \"Y\"\n)\n\ndef Xform \"World\"\n{\n";
    for (int p = 0; p < prims; ++p) {
        if (p % 100 == 0) {
            out += "    def Mesh \"mesh" + std::to_string(p) + "\"\n    {\n        point3f[] points = [";
            for (int i = 0; i < 1000; ++i)
                out += (i ? ", (" : "(") + number(i) + ", " + number(i + 7) + ", " + number(i * 3) + ")";
            out += "]\n        int[] faceVertexIndices = [";
            for (int i = 0; i < 1000; ++i) out += (i ? ", " : "") + std::to_string(i);
            out += "]\n    }\n";
        } else {
            out += "    def Xform \"xf" + std::to_string(p) + "\" (\n        kind = \"component\"\n    )\n    {\n";
            out += "        double3 xformOp:translate = (" + number(p) + ", 0, " + number(p + 1) + ")\n";
            out += "        uniform token[] xformOpOrder = [\"xformOp:translate\"]\n";
            out += "        uniform token purpose = \"render\"\n    }\n";
        }
    }
    return out + "}\n";
}

// JSON of about `bytes` bytes in the same spirit: objects with number arrays and short texts.
std::string generatedJson(size_t bytes) {
    std::string out = "{\"defaultPrim\": \"World\", \"prims\": [\n";
    for (int p = 0; out.size() < bytes; ++p) {
        if (p) out += ",\n";
        if (p % 100 == 0) {
            out += "{\"name\": \"mesh" + std::to_string(p) + "\", \"type\": \"Mesh\", \"points\": [";
            for (int i = 0; i < 1000; ++i)
                out += (i ? ", [" : "[") + number(i) + ", " + number(i + 7) + ", " + number(i * 3) + "]";
            out += "], \"faceVertexIndices\": [";
            for (int i = 0; i < 1000; ++i) out += (i ? ", " : "") + std::to_string(i);
            out += "]}";
        } else {
            out += "{\"name\": \"xf" + std::to_string(p) + "\", \"type\": \"Xform\", \"kind\": \"component\", "
                   "\"translate\": [" + number(p) + ", 0, " + number(p + 1) + "], \"xformOpOrder\": "
                   "[\"xformOp:translate\"], \"purpose\": \"render\"}";
        }
    }
    return out + "]}\n";
}

const std::string& bigLayer() {
    static const std::string text = generatedLayer(100000);
    return text;
}

void UsdaRead100k(benchmark::State& state) {
    const std::string& text = bigLayer();
    zr::usd::Diagnostics diagnostics;
    diagnostics.setQuiet(true);
    for (auto _ : state) {
        auto layer = zr::usd::Layer::readText(text, zr::String("bench.usda"), diagnostics);
        if (!kesto_bench::check(state, layer && layer->prims().size() == 100002, "the layer did not read")) break;
        benchmark::DoNotOptimize(layer);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["MB"] = double(text.size()) / 1e6;
}
BENCHMARK(UsdaRead100k)->Unit(benchmark::kMillisecond)->UseRealTime();

void JsonParseSameBytes(benchmark::State& state) {
    static const std::string json = generatedJson(bigLayer().size());
    for (auto _ : state) {
        nlohmann::json document = nlohmann::json::parse(json);
        if (!kesto_bench::check(state, document["prims"].size() >= 1000, "the JSON did not parse")) break;
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(json.size()));
    state.counters["MB"] = double(json.size()) / 1e6;
}
BENCHMARK(JsonParseSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// Per prim from 1k to 100k prims: items per second should not fall as the layer grows.
void UsdaReadPerPrim(benchmark::State& state) {
    const int prims = int(state.range(0));
    const std::string text = generatedLayer(prims);
    zr::usd::Diagnostics diagnostics;
    diagnostics.setQuiet(true);
    for (auto _ : state) {
        auto layer = zr::usd::Layer::readText(text, zr::String("bench.usda"), diagnostics);
        const bool read = layer && layer->prims().size() == size_t(prims) + 2;
        if (!kesto_bench::check(state, read, "the layer did not read")) break;
        benchmark::DoNotOptimize(layer);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * prims);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(UsdaReadPerPrim)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
