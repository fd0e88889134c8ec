// Reading a generated definition document of 200 node types with 30 inputs each into a new
// scene, next to the JSON library parsing the same text alone: the ratio of the two is what the
// reader adds (comment stripping, ordering, defining, filling from bases, stamping, layouts).

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

#include "bench/BenchCheck.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/scene/Scene.h"
#include "kesto_sdk/nodes/LibInfo.h"
#include "kesto_sdk/defs/KndReader.h"

namespace {

using zr::String;
using namespace zr::kesto_sdk;

const char* const kRoot = R"({"node": {"abstract": true, "inputs": {
  "name": {"type": "string", "value": ""},
  "_libID": {"type": "string", "value": ""},
  "_libPrefix": {"type": "string", "value": ""}}}})";

// Every tenth type is a base of the nine after it; each type has 30 inputs of mixed kinds with
// ranges, labels and help texts, and the bases lay out a header of their first inputs.
std::string generatedDocument(int types, int inputs) {
    static const char* const kinds[] = {
        R"("type": "real", "value": 0.5, "min": 0, "max": 10)",
        R"("type": "int", "value": 3, "smin": 0, "smax": 100)",
        R"("type": "bool", "value": true)",
        R"("type": "string", "value": "text")",
        R"("type": "rgba", "value": {"r": 0.8, "g": 0.8, "b": 0.8})",
        R"("type": "vec3", "value": {"x": 0, "y": 1, "z": 0})",
    };
    std::string out = "// generated\n{\n";
    for (int t = 0; t < types; ++t) {
        const std::string name = "type" + std::to_string(t);
        out += "  \"" + name + "\": {\n";
        if (t % 10 != 0) out += "    \"bases\": [\"type" + std::to_string(t - t % 10) + "\"],\n";
        out += "    \"label\": {\"en\": \"Type " + std::to_string(t) + "\", \"de\": \"Typ\"},\n";
        out += "    \"help\": {\"en\": \"A generated type for the benchmark.\"},\n";
        out += "    \"inputs\": {\n";
        for (int i = 0; i < inputs; ++i) {
            out += "      \"in" + std::to_string(t) + "_" + std::to_string(i) + "\": {" + kinds[i % 6] +
                   ", \"label\": {\"en\": \"Input\"}, \"help\": {\"en\": \"Help of an input.\"}}";
            out += i + 1 < inputs ? ",\n" : "\n";
        }
        out += "    },\n    \"outputs\": {\"out\": {\"type\": \"real\"}}";
        if (t % 10 == 0)
            out += ",\n    \"layout\": [{\"header\": {\"en\": \"Main\"}, \"layout\": [\"in" + std::to_string(t) +
                   "_0\", \"-\", \"in" + std::to_string(t) + "_1\"]}]";
        out += "\n  }";
        out += t + 1 < types ? ",\n" : "\n";
    }
    return out + "}\n";
}

const std::string& documentText() {
    static const std::string text = generatedDocument(200, 30);
    return text;
}

void BM_ReadKnd(benchmark::State& state) {
    const String text(documentText().c_str());
    for (auto _ : state) {
        state.PauseTiming();
        Scene scene;
        auto* raw = static_cast<impl::Scene*>(scene.impl());
        if (!kesto_bench::check(state, impl::readKnd(raw, String(kRoot), nullptr), "the root type did not read")) break;
        state.ResumeTiming();
        const bool ok = impl::readKnd(raw, text, nullptr);
        state.PauseTiming();
        if (!kesto_bench::check(state, ok && raw->defCount() == 201, "the document did not read")) break;
        scene = Scene(nullptr);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(documentText().size()));
}
BENCHMARK(BM_ReadKnd)->Unit(benchmark::kMillisecond);

// The JSON library alone, on the same text less its comment line (it takes no comments).
void BM_JsonParse(benchmark::State& state) {
    const std::string& full = documentText();
    const std::string text = full.substr(full.find('\n') + 1);
    for (auto _ : state) {
        nlohmann::json doc = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_JsonParse)->Unit(benchmark::kMillisecond);

}  // namespace
