// The scene files next to their anchors, in one program on the same scenes: the text (".ksa")
// and binary (".ksx") readers and writers, and the same records as JSON parsed into a RapidJSON
// DOM and written by RapidJSON's Writer. Three scenes of built-in types:
//   flat/10k, flat/100k: numbers (a value, a connection to the number before) and transforms
//                        (a child, a matrix step, a name on every tenth);
//   arrays/2k:           meshes with point, normal and polygon buffers, each under a transform.
// Every row reads or writes a file in the scratch directory and checks that it did the whole work
// (node counts read back, file sizes written: exactly the sizes the writers have always given). MB/s is of each row's own file; compare the ".ksa"
// rows with the JSON rows and the ".ksx" read with the ".ksa" read of the same scene.

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>

#include "BenchCheck.h"
#include "BenchReadScene.h"
#include "BenchScratch.h"
#include "core/platform/File.h"
#include "core/platform/Log.h"
#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/formats/KsaReader.h"
#include "kesto_sdk/formats/KsaWriter.h"
#include "kesto_sdk/formats/KsxFormat.h"
#include "kesto_sdk/formats/KsxReader.h"
#include "kesto_sdk/formats/KsxWriter.h"
#include "kesto_sdk/scene/Scene.h"

namespace {

using namespace zr::kesto_sdk;
using zr::File;
using zr::String;
namespace impl = zr::kesto_sdk::impl;

enum SceneKind { Flat10k, Flat100k, Arrays2k, kSceneKinds };
constexpr int kMeshPoints = 200;

int nodeCountOf(int kind) { return kind == Flat10k ? 10000 : kind == Flat100k ? 100000 : 2000; }
const char* nameOf(int kind) { return kind == Flat10k ? "flat10k" : kind == Flat100k ? "flat100k" : "arrays2k"; }

// The scene's records written twice, as scene text and as JSON, from one loop each, so that both
// hold the same nodes and values.
void appendf(std::string& out, const char* format, auto... args) {
    char line[256];
    std::snprintf(line, sizeof line, format, args...);
    out += line;
}

std::string sceneText(int kind) {
    std::string out;
    const int nodes = nodeCountOf(kind);
    for (int i = 0; i < nodes; i += 2) {
        if (kind == Arrays2k) {
            appendf(out, "mesh m%d:\n  .polygons = vec4u[%d]{", i, kMeshPoints / 4);
            for (int p = 0; p + 4 <= kMeshPoints; p += 4) appendf(out, " %d %d %d %d", p, p + 1, p + 2, p + 3);
            appendf(out, "};\n  .steps[0].points = pos3f[%d]{", kMeshPoints);
            for (int p = 0; p < kMeshPoints; ++p) appendf(out, " %d.25 %d.5 -%d.125", p, i % 100, p % 7);
            appendf(out, "};\n  .steps[0].normals = vec3f[%d]{", kMeshPoints);
            for (int p = 0; p < kMeshPoints; ++p) out += " 0 0.5 1";
            out += "};\n";
            appendf(out, "xform x%d:\n  .children[*] = m%d;\n\n", i + 1, i);
            continue;
        }
        appendf(out, "number n%d:\n  .value = %d.%03d;\n", i, i % 97, i % 1000);
        if (i > 0) appendf(out, "  .min |= n%d.outValue;\n", i - 2);
        appendf(out, "xform x%d:\n  .children[*] = n%d;\n  .steps[0].xform = mat4(1 0 0 0 0 1 0 0 0 0 1 0 %d 0.25 -3.5 1);\n",
                i + 1, i, i % 50);
        if (i % 10 == 0) appendf(out, "  .name = \"transform %d\";\n", i);
        out += "\n";
    }
    return out;
}

std::string sceneJson(int kind) {
    std::string out = "[";
    const int nodes = nodeCountOf(kind);
    for (int i = 0; i < nodes; i += 2) {
        if (i) out += ",\n";
        if (kind == Arrays2k) {
            appendf(out, "{\"type\": \"mesh\", \"name\": \"m%d\", \"inputs\": {\"polygons\": [", i);
            for (int p = 0; p + 4 <= kMeshPoints; p += 4) appendf(out, "%s%d, %d, %d, %d", p ? ", " : "", p, p + 1, p + 2, p + 3);
            out += "], \"steps\": [{\"points\": [";
            for (int p = 0; p < kMeshPoints; ++p) appendf(out, "%s%d.25, %d.5, -%d.125", p ? ", " : "", p, i % 100, p % 7);
            out += "], \"normals\": [";
            for (int p = 0; p < kMeshPoints; ++p) appendf(out, "%s0, 0.5, 1", p ? ", " : "");
            out += "]}]}},\n";
            appendf(out, "{\"type\": \"xform\", \"name\": \"x%d\", \"inputs\": {\"children\": [\"m%d\"]}}", i + 1, i);
            continue;
        }
        appendf(out, "{\"type\": \"number\", \"name\": \"n%d\", \"inputs\": {\"value\": %d.%03d", i, i % 97, i % 1000);
        if (i > 0) appendf(out, ", \"min\": {\"connect\": \"n%d.outValue\"}", i - 2);
        appendf(out, "}},\n{\"type\": \"xform\", \"name\": \"x%d\", \"inputs\": {\"children\": [\"n%d\"], "
                     "\"steps\": [{\"xform\": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, %d, 0.25, -3.5, 1]}]",
                i + 1, i, i % 50);
        if (i % 10 == 0) appendf(out, ", \"name\": \"transform %d\"", i);
        out += "}}";
    }
    out += "]\n";
    return out;
}

impl::Scene* implOf(const Scene& s) { return static_cast<impl::Scene*>(s.impl()); }

const Scene& definitions() {
    static const Scene* scene = [] {
        auto* s = new Scene;
        s->loadDefs("load-core-nodes-only");
        zr::flushStartupMessages();
        return s;
    }();
    return *scene;
}

Scene emptyScene() { return kesto_bench::emptyReadScene(definitions()); }

const Scene& sourceScene(int kind) {
    static const Scene* scenes[kSceneKinds] = {};
    if (!scenes[kind]) {
        auto* s = new Scene(emptyScene());
        const std::string text = sceneText(kind);
        if (!impl::parseKsa(implOf(*s), String(text.data(), text.size()))) std::abort();
        scenes[kind] = s;
    }
    return *scenes[kind];
}

uint64_t fileSize(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool writeKsa(const Scene& s, const std::string& p) {
    File file;
    return file.open(String(p.c_str()), File::Replace, File::Text) && impl::writeKsa(implOf(s), file, false);
}

bool writeKsx(const Scene& s, const std::string& p) {
    File file;
    return file.open(String(p.c_str()), File::Replace, File::Binary) && impl::writeKsx(implOf(s), file, false, nullptr);
}

bool readKsa(const Scene& s, const std::string& p) {
    File file;
    return file.openReadText(String(p.c_str())) && impl::readKsa(implOf(s), file, nullptr);
}

bool readKsx(const Scene& s, const std::string& p) {
    File file;
    return file.openReadBinary(String(p.c_str())) && impl::readKsxMagic(file) && impl::readKsx(implOf(s), file, nullptr);
}

// The files of each scene, written once.
const std::string& sceneFile(int kind, const char* extension) {
    static std::string files[kSceneKinds][3];
    const int form = extension[1] == 'j' ? 2 : extension[3] == 'x' ? 1 : 0;
    std::string& file = files[kind][form];
    if (file.empty()) {
        file = kesto_bench::path((std::string(nameOf(kind)) + extension).c_str());
        bool ok = true;
        if (form == 0) ok = writeKsa(sourceScene(kind), file);
        if (form == 1) ok = writeKsx(sourceScene(kind), file);
        if (form == 2) {
            const std::string json = sceneJson(kind);
            FILE* f = std::fopen(file.c_str(), "wb");
            ok = f && std::fwrite(json.data(), 1, json.size(), f) == json.size();
            ok = f && std::fclose(f) == 0 && ok;
        }
        if (!ok) std::abort();
    }
    return file;
}

void perFile(benchmark::State& state, const std::string& path, int kind) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fileSize(path)));
    state.SetItemsProcessed(int64_t(state.iterations()) * nodeCountOf(kind));
}

// ---- Reads ----

void readScene(benchmark::State& state, const char* extension, bool (*read)(const Scene&, const std::string&)) {
    const int kind = int(state.range(0));
    const std::string& path = sceneFile(kind, extension);
    const uint64_t expected = sourceScene(kind).nodeCount();
    // One read before timing: the heap then holds as much as a read takes, so the first row to
    // read a large scene does not pay for growing it (the later rows would not).
    {
        const Scene warm = emptyScene();
        read(warm, path);
    }
    bool whole = true;
    for (auto _ : state) {
        state.PauseTiming();
        Scene scene = emptyScene();
        state.ResumeTiming();
        const bool ok = read(scene, path);
        state.PauseTiming();
        whole = whole && ok && scene.nodeCount() == expected;
        scene = Scene(nullptr);
        state.ResumeTiming();
    }
    kesto_bench::check(state, whole, "the scene did not read whole");
    perFile(state, path, kind);
}

void KsaRead(benchmark::State& state) { readScene(state, ".ksa", readKsa); }
void KsxRead(benchmark::State& state) { readScene(state, ".ksx", readKsx); }

// The anchor of the reads: the file read and parsed into a DOM.
void RapidJsonDom(benchmark::State& state) {
    const int kind = int(state.range(0));
    const std::string& path = sceneFile(kind, ".json");
    bool whole = true;
    for (auto _ : state) {
        const std::string text = fileText(path);
        rapidjson::Document document;
        document.Parse(text.c_str(), text.size());
        whole = whole && !document.HasParseError() && document.IsArray() &&
                document.Size() == rapidjson::SizeType(nodeCountOf(kind));
    }
    kesto_bench::check(state, whole, "the JSON did not parse whole");
    perFile(state, path, kind);
}

// ---- Writes ----

// The sizes of the files each writer gives for the scenes (flat10k, flat100k, arrays2k): the
// writers may get faster, but every file keeps its bytes (the header's time has a fixed width).
constexpr uint64_t kKsaBytes[kSceneKinds] = {1157053, 11780303, 6146403};
constexpr uint64_t kKsxBytes[kSceneKinds] = {4337790, 44045721, 6613419};

void writeScene(benchmark::State& state, const char* extension, bool (*write)(const Scene&, const std::string&)) {
    const int kind = int(state.range(0));
    const Scene& scene = sourceScene(kind);
    const std::string path = kesto_bench::path((std::string("write-") + nameOf(kind) + extension).c_str());
    const uint64_t expected = (extension[3] == 'x' ? kKsxBytes : kKsaBytes)[kind];
    bool whole = true;
    for (auto _ : state) {
        const bool ok = write(scene, path);
        state.PauseTiming();
        whole = whole && ok && fileSize(path) == expected;
        state.ResumeTiming();
    }
    kesto_bench::check(state, whole, "the scene did not write whole, or not the bytes it used to");
    perFile(state, path, kind);
}

void KsaWrite(benchmark::State& state) { writeScene(state, ".ksa", writeKsa); }
void KsxWrite(benchmark::State& state) { writeScene(state, ".ksx", writeKsx); }

// The sizes of the JSON RapidJSON writes for the scenes: the records without the spaces and line
// breaks of the parsed text, each number in its shortest form ("0.000" becomes "0.0").
constexpr uint64_t kJsonWriterBytes[kSceneKinds] = {1114016, 11350479, 6112336};

// The anchor of the writes: the parsed records written as JSON text into a file.
void RapidJsonWriter(benchmark::State& state) {
    const int kind = int(state.range(0));
    const std::string text = fileText(sceneFile(kind, ".json"));
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    const std::string path = kesto_bench::path((std::string("write-") + nameOf(kind) + ".json").c_str());
    bool whole = true;
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        FILE* f = std::fopen(path.c_str(), "wb");
        bool ok = f && std::fwrite(buffer.GetString(), 1, buffer.GetSize(), f) == buffer.GetSize();
        ok = f && std::fclose(f) == 0 && ok;
        whole = whole && ok && buffer.GetSize() == kJsonWriterBytes[kind];
    }
    kesto_bench::check(state, whole, "the JSON did not write whole");
    perFile(state, path, kind);
}

void scenes(benchmark::internal::Benchmark* b) {
    b->ArgName("scene");
    for (int kind = 0; kind < kSceneKinds; ++kind) b->Arg(kind);
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(KsaRead)->Apply(scenes);
BENCHMARK(KsxRead)->Apply(scenes);
BENCHMARK(RapidJsonDom)->Apply(scenes);
BENCHMARK(KsaWrite)->Apply(scenes);
BENCHMARK(KsxWrite)->Apply(scenes);
BENCHMARK(RapidJsonWriter)->Apply(scenes);

}  // namespace
