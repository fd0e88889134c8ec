// Binary scene files (".ksx") in a memory-backed directory (/dev/shm when present):
//  - one mesh of 10M points (Vec3f positions and normals, Vec2f UVs: 320 MB of buffers) written
//    and read through the scene writer and reader, against fwrite / fread of the same file;
//  - scenes of 1k and 100k small nodes written and read, as time per node (items/s), so that
//    the per-node cost of the large scene can be set against the small one.
// Each iteration checks that the work was done: the file's size, the buffer count read back,
// the node count read back.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "BenchCheck.h"
#include "BenchScratch.h"
#include "core/platform/File.h"
#include "core/platform/Log.h"
#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/formats/KsxFormat.h"
#include "kesto_sdk/formats/KsxReader.h"
#include "kesto_sdk/formats/KsxWriter.h"
#include "kesto_sdk/scene/Scene.h"

namespace {

using namespace zr::kesto_sdk;
using zr::BufRef;
using zr::DataType;
using zr::File;
using zr::String;
namespace impl = zr::kesto_sdk::impl;

constexpr uint64_t kPoints = 10000000;

using kesto_bench::path;

const char* kDefs = R"({
  "node": {"inputs": {"name": {"type": "string"}}},
  "mesh": {"inputs": {"positions": {"type": "vec3f[]"}, "normals": {"type": "vec3f[]"}, "uvs": {"type": "vec2f[]"}}},
  "small": {"inputs": {"r": {"type": "real"}, "c": {"type": "rgba"}, "s": {"type": "string"}, "n": {"type": "node"},
                       "m": {"type": "mat4"}, "i": {"type": "int"}}, "outputs": {"out": {"type": "real"}}}
})";

Scene newScene() {
    zr::flushStartupMessages();
    Scene scene;
    if (!scene.parseDefs(String(kDefs))) std::abort();
    return scene;
}

impl::Scene* implOf(const Scene& s) { return static_cast<impl::Scene*>(s.impl()); }

bool writeFile(const Scene& s, const std::string& p) {
    File file;
    return file.open(String(p.c_str()), File::Write, File::Binary) && impl::writeKsx(implOf(s), file, false, nullptr);
}

bool readFile(const Scene& s, const std::string& p) {
    File file;
    if (!file.open(String(p.c_str()), File::Read, File::Binary) || !impl::readKsxMagic(file)) return false;
    implOf(s)->loading = true;
    const bool ok = impl::readKsx(implOf(s), file, nullptr);
    implOf(s)->loading = false;
    return ok;
}

uint64_t fileSize(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// ---- One large mesh ----

template <class T>
void fillBuffer(Input input, DataType type, int components) {
    std::vector<T> data(kPoints * components);
    for (uint64_t i = 0; i < data.size(); ++i) data[i] = static_cast<T>((i % 1000) * 0.001 + i * 1e-7);
    BufRef view;
    view.ptr = data.data();
    view.type = type;
    view.count = kPoints;
    input.setBuffer(view);
}

const Scene& meshScene() {
    static const Scene* scene = [] {
        auto* s = new Scene(newScene());
        Node mesh = s->createNode("mesh", "mesh", "");
        fillBuffer<float>(mesh["positions"], DataType::Vec3f, 3);
        fillBuffer<float>(mesh["normals"], DataType::Vec3f, 3);
        fillBuffer<float>(mesh["uvs"], DataType::Vec2f, 2);
        return s;
    }();
    return *scene;
}

const std::string& meshFile() {
    static const std::string file = [] {
        const std::string p = path("mesh.ksx");
        if (!writeFile(meshScene(), p)) std::abort();
        return p;
    }();
    return file;
}

void BM_KsxWriteMesh(benchmark::State& state) {
    const Scene& scene = meshScene();
    const std::string p = path("mesh-write.ksx");
    uint64_t bytes = 0;
    for (auto _ : state) {
        if (!kesto_bench::check(state, writeFile(scene, p), "write failed")) break;
        bytes = fileSize(p);
        if (!kesto_bench::check(state, bytes >= kPoints * 32, "file too small")) break;
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
}
BENCHMARK(BM_KsxWriteMesh)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawFwriteMesh(benchmark::State& state) {
    std::vector<char> bytes(fileSize(meshFile()), 1);
    const std::string p = path("mesh-raw.bin");
    for (auto _ : state) {
        FILE* f = std::fopen(p.c_str(), "wb");
        const bool written = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fclose(f) == 0;
        if (!kesto_bench::check(state, written, "fwrite failed")) break;
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes.size() * state.iterations()));
}
BENCHMARK(BM_RawFwriteMesh)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KsxReadMesh(benchmark::State& state) {
    const std::string& p = meshFile();
    for (auto _ : state) {
        state.PauseTiming();
        Scene scene = newScene();
        state.ResumeTiming();
        if (!kesto_bench::check(state, readFile(scene, p), "read failed")) break;
        const bool buffer = scene.findNode("mesh")["uvs"].asBuffer().count == kPoints;
        if (!kesto_bench::check(state, buffer, "buffer not read")) break;
        state.PauseTiming();
        scene = Scene(nullptr);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(fileSize(p) * state.iterations()));
}
BENCHMARK(BM_KsxReadMesh)->Unit(benchmark::kMillisecond)->UseRealTime();

// Into new memory each time, as a reader that keeps what it reads must.
void BM_RawFreadMesh(benchmark::State& state) {
    const std::string& p = meshFile();
    const uint64_t size = fileSize(p);
    for (auto _ : state) {
        char* bytes = static_cast<char*>(std::malloc(size));
        FILE* f = std::fopen(p.c_str(), "rb");
        const bool read = bytes && f && std::fread(bytes, 1, size, f) == size;
        if (f) std::fclose(f);
        benchmark::DoNotOptimize(bytes);
        state.PauseTiming();
        std::free(bytes);
        if (!kesto_bench::check(state, read, "fread failed")) break;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(size * state.iterations()));
}
BENCHMARK(BM_RawFreadMesh)->Unit(benchmark::kMillisecond)->UseRealTime();

// Into the same memory every time (its pages already mapped): the upper bound.
void BM_RawFreadMeshWarm(benchmark::State& state) {
    const std::string& p = meshFile();
    std::vector<char> bytes(fileSize(p));
    for (auto _ : state) {
        FILE* f = std::fopen(p.c_str(), "rb");
        const bool read = f && std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
        if (f) std::fclose(f);
        if (!kesto_bench::check(state, read, "fread failed")) break;
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes.size() * state.iterations()));
}
BENCHMARK(BM_RawFreadMeshWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Many small nodes ----

/// `count` small nodes, each with a few values set and a reference to a shared node, and every
/// tenth connected to it (shared materials, not chains: a chain of references makes every
/// assignment's cycle test walk the chain).
Scene nodesScene(int64_t count) {
    Scene scene = newScene();
    Node hub = scene.createNode("small", "hub", "");
    for (int64_t i = 1; i < count; ++i) {
        Node node = scene.createNode("small", std::string("n").append(std::to_string(i)).c_str(), "");
        node["r"] = 0.5 + i;
        node["s"] = "text";
        node["i"] = i;
        node["n"] = hub;
        if (i % 10 == 0) node["r"] |= hub.output("out");
    }
    return scene;
}

const std::string& nodesFile(int64_t count) {
    static std::string files[2];
    std::string& file = files[count > 1000 ? 1 : 0];
    if (file.empty()) {
        file = path(("nodes" + std::to_string(count) + ".ksx").c_str());
        if (!writeFile(nodesScene(count), file)) std::abort();
    }
    return file;
}

void BM_KsxWriteNodes(benchmark::State& state) {
    const int64_t count = state.range(0);
    const Scene scene = nodesScene(count);
    const std::string p = path("nodes-write.ksx");
    for (auto _ : state) {
        if (!kesto_bench::check(state, writeFile(scene, p), "write failed")) break;
        if (!kesto_bench::check(state, fileSize(p) >= static_cast<uint64_t>(count) * 64, "file too small")) break;
    }
    state.SetItemsProcessed(count * state.iterations());
}
BENCHMARK(BM_KsxWriteNodes)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KsxReadNodes(benchmark::State& state) {
    const int64_t count = state.range(0);
    const std::string& p = nodesFile(count);
    for (auto _ : state) {
        state.PauseTiming();
        Scene scene = newScene();
        state.ResumeTiming();
        if (!kesto_bench::check(state, readFile(scene, p), "read failed")) break;
        if (!kesto_bench::check(state, static_cast<int64_t>(scene.nodeCount()) == count, "nodes missing")) break;
        state.PauseTiming();
        scene = Scene(nullptr);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(count * state.iterations());
}
BENCHMARK(BM_KsxReadNodes)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
