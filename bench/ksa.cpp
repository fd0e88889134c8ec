// The text scene form: lexing and reading a generated scene text of 100k nodes next to the JSON
// library parsing a JSON text of the same size; reading per node at 1k and 100k nodes (the cost
// per node should stay flat); reading a node's own array per element at 10k and 100k elements,
// one line each (flat too); writing next to fwrite of the same bytes.

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

#include "bench/BenchCheck.h"
#include "core/platform/File.h"
#include "core/platform/StandardDirs.h"
#include "core/values/StringIO.h"
#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/formats/KsaLexer.h"
#include "kesto_sdk/formats/KsaReader.h"
#include "kesto_sdk/formats/KsaWriter.h"
#include "kesto_sdk/scene/Scene.h"

namespace {

using zr::String;
using namespace zr::kesto_sdk;

impl::Scene* implOf(const Scene& scene) { return static_cast<impl::Scene*>(scene.impl()); }

// Per node: a number whose value is connected to the one before it, and a transform that places
// it with a matrix, a colour-like vector and a small point buffer; every tenth one has a name.
std::string generatedText(int nodes) {
    std::string out = "# kesto scene\n# version: 20260424\n# time: 2026-01-01T00:00:00+0000\n\n";
    char line[512];
    for (int i = 0; i < nodes; i += 2) {
        std::snprintf(line, sizeof line, "number n%d:\n  .value                   = %d.%03df;\n", i, i % 97, i % 1000);
        out += line;
        if (i > 0) {
            std::snprintf(line, sizeof line, "  .min                    |= n%d.outValue;\n", i - 2);
            out += line;
        }
        std::snprintf(line, sizeof line,
                      "\nxform x%d:\n  .children[*]             = n%d;\n"
                      "  .steps[0].xform          = mat4(1 0 0 0 0 1 0 0 0 0 1 0 %d 0.25 -3.5 1);\n"
                      "  .offset                   = vec3(0.1 0.2 %d);\n"
                      "  .points                   = pos3f[2]{0 0 0 1 0.5 %d};\n",
                      i + 1, i, i % 50, i % 7, i % 13);
        out += line;
        if (i % 10 == 0) {
            std::snprintf(line, sizeof line, "  .name                    = \"transform %d\";\n", i);
            out += line;
        }
        out += "\n";
    }
    return out;
}

const std::string& text100k() {
    static const std::string text = generatedText(100000);
    return text;
}

// A JSON document of records like the scene's, padded with blanks to exactly `size` bytes.
std::string jsonOfSize(size_t size) {
    std::string out = "[";
    char record[256];
    for (int i = 0; out.size() + 200 < size; ++i) {
        std::snprintf(record, sizeof record,
                      "%s{\"type\": \"number\", \"name\": \"n%d\", \"value\": %d.%03d, \"min\": \"n%d.outValue\", "
                      "\"xform\": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, %d, 0.25, -3.5, 1]}",
                      i ? ",\n" : "", i, i % 97, i % 1000, i, i % 50);
        out += record;
    }
    out += "]";
    out.append(size - out.size(), ' ');
    return out;
}

void BM_Lex(benchmark::State& state) {
    const String text(text100k().data(), text100k().size());
    for (auto _ : state) {
        impl::StringLexer lexer(text);
        uint64_t tokens = 0;
        while (lexer.nextToken().kind != impl::KsaTokenKind::End) ++tokens;
        if (!kesto_bench::check(state, tokens >= 100000, "too few tokens")) break;
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.len()));
}
BENCHMARK(BM_Lex)->Unit(benchmark::kMillisecond);

void BM_JsonParse(benchmark::State& state) {
    const std::string json = jsonOfSize(text100k().size());
    for (auto _ : state) {
        nlohmann::json doc = nlohmann::json::parse(json);
        if (!kesto_bench::check(state, doc.size() >= 1000, "too few records")) break;
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(json.size()));
}
BENCHMARK(BM_JsonParse)->Unit(benchmark::kMillisecond);

// Reads `text` into a new scene of the built-in types per iteration; the scene is made and
// dropped untimed. `whole` tells whether a scene read holds all that the text states.
template <class Whole>
void timeReads(benchmark::State& state, const String& text, Whole whole) {
    Scene prototype;
    prototype.loadDefs("load-core-nodes-only");
    for (auto _ : state) {
        state.PauseTiming();
        Scene scene = prototype.clone();
        state.ResumeTiming();
        const bool ok = impl::parseKsa(implOf(scene), text);
        state.PauseTiming();
        if (!kesto_bench::check(state, ok && whole(scene), "the text did not read")) break;
        scene = Scene(nullptr);
        state.ResumeTiming();
    }
}

void BM_Read(benchmark::State& state) {
    const int nodes = int(state.range(0));
    const std::string source = nodes == 100000 ? text100k() : generatedText(nodes);
    const String text(source.data(), source.size());
    timeReads(state, text, [nodes](const Scene& scene) { return scene.nodeCount() == uint64_t(nodes); });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.len()));
    state.SetItemsProcessed(int64_t(state.iterations()) * nodes);
}
BENCHMARK(BM_Read)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A node's own array of `elements` elements of `type`, as the writer puts it: one line per
// element (an Int, or a buffer of one Float).
std::string ownArrayText(int64_t elements, AttrType type) {
    Scene scene;
    scene.loadDefs("load-core-nodes-only");
    Node node = scene.createNode("xform", "a", "");
    Input list = node.createArray("l", type);
    for (int64_t i = 0; i < elements; ++i) {
        Input element = list.appendElement();
        float value = float(i + 1);
        if (type == AttrType::Buffer)
            element.setBuffer(zr::BufRef{&value, zr::DataType::Float, 1});
        else
            element.setInt(i + 1);
    }
    zr::StringIO io;
    impl::serializeKsa(implOf(scene), io, false);
    return std::string(io.buf(), io.len());
}

// items_per_second is elements per second.
void timeOwnArrayReads(benchmark::State& state, AttrType type) {
    const int64_t elements = state.range(0);
    const std::string source = ownArrayText(elements, type);
    timeReads(state, String(source.data(), source.size()), [elements](const Scene& scene) {
        return scene.findNode("a")["l"].inputCount() == uint64_t(elements);
    });
    state.SetItemsProcessed(int64_t(state.iterations()) * elements);
}

void BM_ReadOwnArray(benchmark::State& state) { timeOwnArrayReads(state, AttrType::Int); }
BENCHMARK(BM_ReadOwnArray)->ArgName("elements")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ReadOwnBufferArray(benchmark::State& state) { timeOwnArrayReads(state, AttrType::Buffer); }
BENCHMARK(BM_ReadOwnBufferArray)->ArgName("elements")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

std::string scratchPath(const char* name) { return std::string(zr::fs::tempDir().buf()) + "/" + name; }

void BM_WriteKsa(benchmark::State& state) {
    Scene scene;
    scene.loadDefs("load-core-nodes-only");
    impl::parseKsa(implOf(scene), String(text100k().data(), text100k().size()));
    const String path(scratchPath("bench_ksa_write.ksa").c_str());
    uint64_t bytes = 0;
    for (auto _ : state) {
        zr::File file;
        const bool written = file.openWriteText(path) && impl::writeKsa(implOf(scene), file, false);
        if (!kesto_bench::check(state, written, "write failed")) break;
        state.PauseTiming();
        zr::File in;
        in.openReadBinary(path);
        bytes = in.len();
        in.close();
        if (!kesto_bench::check(state, bytes >= text100k().size() / 2, "the text is too short")) break;
        state.ResumeTiming();
    }
    std::remove(path.buf());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_WriteKsa)->Unit(benchmark::kMillisecond);

void BM_Fwrite(benchmark::State& state) {
    const std::string& text = text100k();
    const std::string path = scratchPath("bench_ksa_fwrite.ksa");
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "wb");
        const size_t written = f ? std::fwrite(text.data(), 1, text.size(), f) : 0;
        if (!kesto_bench::check(state, f && std::fclose(f) == 0 && written == text.size(), "fwrite failed")) break;
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Fwrite)->Unit(benchmark::kMillisecond);

}  // namespace
