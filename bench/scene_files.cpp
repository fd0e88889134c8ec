// Saving and reading whole scenes through the scene (write, read) against the file readers and
// writers called alone, per node, for each form. The scene holds `range(0)` spheres with a
// radius each under ten transforms; every iteration saves or reads the whole scene.
//   Write/<form>, Read/<form>: the scene's operations (file choice, library record, upgrade,
//                camera minimums, name index, resume files).
//   Writer/<form>, Reader/<form>: the text or binary writer and reader alone on an open file.
// items_per_second is nodes per second; compare Write with Writer and Read with Reader.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/BenchCheck.h"
#include "core/platform/File.h"
#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/formats/KsaReader.h"
#include "kesto_sdk/formats/KsaWriter.h"
#include "kesto_sdk/formats/KsxFormat.h"
#include "kesto_sdk/formats/KsxReader.h"
#include "kesto_sdk/formats/KsxWriter.h"
#include "kesto_sdk/scene/Scene.h"

namespace {

namespace ks = zr::kesto_sdk;

std::string scratch(const char* name) {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("kesto_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return (dir / name).string();
}

ks::Scene makeScene(int64_t nodes) {
    ks::Scene scene;
    scene.loadDefs("load-core-nodes-only");
    ks::Node world = scene.world(true);
    ks::Node groups[10];
    for (int g = 0; g < 10; ++g) {
        groups[g] = scene.createNode("xform", "", "");
        world["children"].appendElement().setNode(groups[g]);
    }
    for (int64_t i = 0; i < nodes; ++i) {
        ks::Node ball = scene.createNode("sphere", "", "");
        ball["radius"] = 1.0 + double(i % 97) / 10.0;
        groups[i % 10]["children"].appendElement().setNode(ball);
    }
    return scene;
}

ks::impl::Scene* implOf(const ks::Scene& s) { return static_cast<ks::impl::Scene*>(s.impl()); }

bool textForm(int form) { return form == 0; }
const char* extension(int form) { return textForm(form) ? ".ksa" : ".ksx"; }

void BM_Write(benchmark::State& state) {
    ks::Scene scene = makeScene(state.range(0));
    const zr::String path = scratch((std::string("w") + extension(int(state.range(1)))).c_str()).c_str();
    bool ok = true;
    for (auto _ : state) ok = scene.write(path) && ok;
    kesto_bench::check(state, ok, "write failed");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Writer(benchmark::State& state) {
    ks::Scene scene = makeScene(state.range(0));
    const int form = int(state.range(1));
    const zr::String path = scratch((std::string("wr") + extension(form)).c_str()).c_str();
    bool ok = true;
    for (auto _ : state) {
        zr::File file;
        file.open(path, zr::File::Replace, textForm(form) ? zr::File::Text : zr::File::Binary);
        ok = (textForm(form) ? ks::impl::writeKsa(implOf(scene), file, false)
                             : ks::impl::writeKsx(implOf(scene), file, false, nullptr)) && ok;
    }
    kesto_bench::check(state, ok, "writer failed");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Read(benchmark::State& state) {
    const int form = int(state.range(1));
    const zr::String path = scratch((std::string("r") + extension(form)).c_str()).c_str();
    makeScene(state.range(0)).write(path);
    bool ok = true;
    for (auto _ : state) {
        ks::Scene scene;
        scene.loadDefs("load-core-nodes-only");
        ok = scene.read(path) && scene.lastReadSucceeded() && scene.nodeCount() > uint64_t(state.range(0)) && ok;
        state.PauseTiming();  // the scene's release is not part of the read
        scene = ks::Scene(nullptr);
        state.ResumeTiming();
    }
    kesto_bench::check(state, ok, "read failed");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Reader(benchmark::State& state) {
    const int form = int(state.range(1));
    const zr::String path = scratch((std::string("rr") + extension(form)).c_str()).c_str();
    makeScene(state.range(0)).write(path);
    bool ok = true;
    for (auto _ : state) {
        ks::Scene scene;
        scene.loadDefs("load-core-nodes-only");
        zr::File file;
        if (textForm(form)) {
            file.openReadText(path);
            ok = ks::impl::readKsa(implOf(scene), file, nullptr) && ok;
        } else {
            file.openReadBinary(path);
            ok = ks::impl::readKsxMagic(file) && ks::impl::readKsx(implOf(scene), file, nullptr) && ok;
        }
        ok = scene.nodeCount() > uint64_t(state.range(0)) && ok;
        state.PauseTiming();
        scene = ks::Scene(nullptr);
        state.ResumeTiming();
    }
    kesto_bench::check(state, ok, "reader failed");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void forms(benchmark::internal::Benchmark* b) {
    b->ArgNames({"nodes", "binary"});
    for (int64_t nodes : {1000, 100000})
        for (int64_t form : {0, 1}) b->Args({nodes, form});
    b->Unit(benchmark::kMillisecond)->MinTime(0.5);
}
BENCHMARK(BM_Write)->Apply(forms);
BENCHMARK(BM_Writer)->Apply(forms);
BENCHMARK(BM_Read)->Apply(forms);
BENCHMARK(BM_Reader)->Apply(forms);

}  // namespace
