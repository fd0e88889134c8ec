// Saving and loading a zipped scene against the zip tools, on the same files in one run:
//  - writeKsz of a 32 MiB scene file and 20 texture files against `zip -1` of the same layout;
//  - readKsz of that archive against `unzip` of it.
// Wall-clock times (the tools run in child processes). Compare WriteKsz with ZipCommand (time
// and archive size) and ReadKsz with UnzipCommand.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchCheck.h"
#include "core/platform/Zip.h"

namespace {

constexpr size_t kSceneBytes = size_t(32) << 20;
constexpr int kTextures = 20;
constexpr size_t kTextureSide = 768;  // 768 x 768 RGBA8: 2.25 MiB each

uint32_t nextRandom(uint64_t& state) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state >> 33);
}

// A binary scene as the writer lays it out: named node records, each followed by a buffer of
// vertex positions on a smooth surface. Names repeat their patterns and the numbers vary
// slowly, so it compresses as scenes do: far from random, far from constant.
std::string makeScene() {
    std::string bytes;
    bytes.reserve(kSceneBytes);
    uint32_t node = 0;
    while (bytes.size() < kSceneBytes) {
        char name[48];
        int n = std::snprintf(name, sizeof name, "node mesh_%06u type polymesh inputs 12", node);
        bytes.append(name, size_t(n));
        for (int v = 0; v < 96 && bytes.size() < kSceneBytes; ++v) {
            float u = float(node % 64) + float(v) / 96.0f;
            float w = float(node / 64) * 0.25f;
            float p[3] = {u, std::sin(u * 0.3f) * std::cos(w), w};
            bytes.append(reinterpret_cast<const char*>(p), sizeof p);
        }
        ++node;
    }
    bytes.resize(kSceneBytes);
    return bytes;
}

// Texture pixels: smooth gradients with a little noise, as photographs and painted maps have.
std::string makeTexture(int index) {
    std::string pixels(kTextureSide * kTextureSide * 4, '\0');
    uint64_t state = uint64_t(index) * 7919 + 1;
    for (size_t y = 0; y < kTextureSide; ++y) {
        for (size_t x = 0; x < kTextureSide; ++x) {
            uint8_t* px = reinterpret_cast<uint8_t*>(&pixels[(y * kTextureSide + x) * 4]);
            uint32_t noise = nextRandom(state);
            px[0] = uint8_t((x + size_t(index) * 9) / 3 + (noise & 3));
            px[1] = uint8_t(y / 3 + ((noise >> 2) & 3));
            px[2] = uint8_t(128 + 100 * std::sin(float(x + y) * 0.01f) + ((noise >> 4) & 7));
            px[3] = 255;
        }
    }
    return pixels;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    ::remove(path);
    return 0;
}

// The files, made once per run in a scratch directory that is removed at exit:
//   stage/shot.ksx, stage/res/tex_NN.png   the inputs, laid out as the archive holds them
//   ours/shot.ksz                          what writeKsz writes (ReadKsz extracts beside it)
//   tools/shot.zip, tools/out/             what zip writes and unzip extracts into
struct Workload {
    std::string root;
    std::string scene;
    zr::StringVector inputs;
    uint64_t bytes = 0;

    Workload() {
        const char* base = std::getenv("KESTO_TEST_TMP");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/bench-zip-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        root = pattern;
        for (const char* dir : {"/stage", "/stage/res", "/ours", "/tools", "/tools/out"})
            ::mkdir((root + dir).c_str(), 0777);
        scene = root + "/stage/shot.ksx";
        std::string content = makeScene();
        std::ofstream(scene, std::ios::binary) << content;
        bytes += content.size();
        inputs.push_back(scene.c_str());
        for (int i = 0; i < kTextures; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "/stage/res/tex_%02d.png", i);
            std::string texture = makeTexture(i);
            std::ofstream(root + name, std::ios::binary) << texture;
            bytes += texture.size();
            inputs.push_back((root + name).c_str());
        }
    }
    ~Workload() { nftw(root.c_str(), &removeEntry, 16, FTW_DEPTH | FTW_PHYS); }

    std::string ours() const { return root + "/ours/shot.ksz"; }
    std::string tools() const { return root + "/tools/shot.zip"; }
};

Workload& workload() {
    static Workload w;
    return w;
}

double mebibytes(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? double(st.st_size) / double(1 << 20) : 0.0;
}

// Runs `command`; false (the row failed) when it fails.
bool run(const std::string& command, benchmark::State& state) {
    return kesto_bench::check(state, std::system(command.c_str()) == 0, ("failed: " + command).c_str());
}

void BM_WriteKsz(benchmark::State& state) {
    Workload& w = workload();
    for (auto _ : state)
        if (!kesto_bench::check(state, zr::fs::writeKsz(w.ours().c_str(), w.inputs, {}), "writeKsz failed")) break;
    state.SetBytesProcessed(int64_t(state.iterations() * w.bytes));
    state.counters["archive_MiB"] = mebibytes(w.ours());
}

void BM_ZipCommand(benchmark::State& state) {
    Workload& w = workload();
    for (auto _ : state) {
        state.PauseTiming();
        ::remove(w.tools().c_str());  // zip would update an existing archive
        state.ResumeTiming();
        if (!run("cd '" + w.root + "/stage' && zip -1 -q -X '" + w.tools() + "' shot.ksx res/*", state)) break;
    }
    state.SetBytesProcessed(int64_t(state.iterations() * w.bytes));
    state.counters["archive_MiB"] = mebibytes(w.tools());
}

void BM_ReadKsz(benchmark::State& state) {
    Workload& w = workload();
    if (!kesto_bench::check(state, zr::fs::writeKsz(w.ours().c_str(), w.inputs, {}), "writeKsz failed")) return;
    for (auto _ : state)
        if (!kesto_bench::check(state, zr::fs::readKsz(w.ours().c_str(), {}), "readKsz failed")) break;
    state.SetBytesProcessed(int64_t(state.iterations() * w.bytes));
}

void BM_UnzipCommand(benchmark::State& state) {
    Workload& w = workload();
    if (!kesto_bench::check(state, zr::fs::writeKsz(w.ours().c_str(), w.inputs, {}), "writeKsz failed")) return;
    for (auto _ : state)
        if (!run("unzip -o -q '" + w.ours() + "' -d '" + w.root + "/tools/out'", state)) break;
    state.SetBytesProcessed(int64_t(state.iterations() * w.bytes));
}

BENCHMARK(BM_WriteKsz)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ZipCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ReadKsz)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_UnzipCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
