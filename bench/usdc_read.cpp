// Reading binary crate layers: the real crate files beside the repository (loose, and the root
// layers of the real packages) opened as layers, next to reading their bytes alone; and the
// decoding of a large compressed integer array (a mesh's 4M face-vertex indices) next to
// liblz4's own decompression of the same bytes, which is the floor of that decoding.

#include <benchmark/benchmark.h>
#include <lz4.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "bench/BenchCheck.h"
#include "../tests/usd/CrateWriter.h"
#include "usd/Diagnostics.h"
#include "usd/crate/CrateCoding.h"
#include "usd/layer/Layer.h"
#include "usd/package/Package.h"

namespace {

using zr::usd::test::CrateWriter;

std::string fixturesDir() {
    for (const char* candidate : {KESTO_USD_FIXTURES, KESTO_USD_FIXTURES_WORKTREE}) {
        struct stat st;
        if (::stat(candidate, &st) == 0 && S_ISDIR(st.st_mode)) return candidate;
    }
    return std::string();
}

const char* const kCrateFiles[] = {
    "openusd/pxr/usd/bin/usdchecker/testenv/testUsdChecker/clean/geom.usdc",
    "openusd/pxr/usd/bin/usdchecker/testenv/testUsdChecker/clean/clean.usdc",
    "openusd/pxr/usd/usd/testenv/testUsdCratePayloadConversionFromVersion07.testenv/crate07SinglePayload.usdc",
    "openusd/pxr/usd/usd/testenv/testUsdUsdzFileFormat/single_usdc.usdz",
    "usd-wg-assets/test_assets/USDZ/AnimatedTriangle/AnimatedTriangle.usdz",
    "usd-wg-assets/test_assets/USDZ/BoxAnimated/BoxAnimated.usdz",
    "usd-wg-assets/test_assets/USDZ/InterpolationTest/InterpolationTest.usdz",
};

std::vector<std::string> crateFiles() {
    std::vector<std::string> out;
    std::string dir = fixturesDir();
    if (!dir.empty())
        for (const char* f : kCrateFiles) out.push_back(dir + "/" + f);
    return out;
}

// Every crate file read into bytes, as the layer's own reader does before decoding.
void CrateFixturesBytesOnly(benchmark::State& state) {
    std::vector<std::string> files = crateFiles();
    if (!kesto_bench::check(state, !files.empty(), "the real USD files are not beside the repository")) return;
    zr::usd::Diagnostics diagnostics;
    diagnostics.setQuiet(true);
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        bool everyFile = true;
        for (const std::string& f : files) {
            std::vector<unsigned char> content;
            everyFile = zr::usd::readFileBytes(zr::String(f.c_str()), content, diagnostics) && everyFile;
            bytes += content.size();
            benchmark::DoNotOptimize(content.data());
        }
        if (!kesto_bench::check(state, everyFile, "unreadable")) break;
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}
BENCHMARK(CrateFixturesBytesOnly)->Unit(benchmark::kMicrosecond);

// Every crate file opened as a layer (packages: their crate root layer).
void CrateFixturesOpen(benchmark::State& state) {
    std::vector<std::string> files = crateFiles();
    if (!kesto_bench::check(state, !files.empty(), "the real USD files are not beside the repository")) return;
    zr::usd::Diagnostics diagnostics;
    diagnostics.setQuiet(true);
    for (auto _ : state) {
        size_t prims = 0;
        bool everyFile = true;
        for (const std::string& f : files) {
            auto layer = zr::usd::Layer::open(zr::String(f.c_str()), diagnostics);
            everyFile = layer != nullptr;
            if (!everyFile) break;
            prims += layer->prims().size();
        }
        if (!kesto_bench::check(state, everyFile, "a crate file did not read")) break;
        if (!kesto_bench::check(state, prims >= 50, "too few prims read")) break;
    }
}
BENCHMARK(CrateFixturesOpen)->Unit(benchmark::kMicrosecond);

// 4M face-vertex indices of a grid of quads, coded as a writer codes them.
struct IntArray {
    std::vector<int32_t> values;
    std::string coded;  // u64 compressed size, then the compressed buffer
};

const IntArray& largeIntArray() {
    static const IntArray array = [] {
        IntArray a;
        const int32_t side = 1001;
        for (int32_t y = 0; y < 1000; ++y)
            for (int32_t x = 0; x < 1000; ++x) {
                int32_t v = y * side + x;
                a.values.insert(a.values.end(), {v, v + 1, v + side + 1, v + side});
            }
        a.coded = CrateWriter::compressedInts(a.values);
        return a;
    }();
    return array;
}

void CrateIntArrayDecode(benchmark::State& state) {
    const IntArray& a = largeIntArray();
    std::vector<int32_t> out(a.values.size());
    for (auto _ : state) {
        zr::usd::crate::ByteCursor cursor(a.coded, 0, a.coded.size(), "bench");
        zr::usd::crate::readCompressedInts<int32_t>(cursor, out.size(), out.data());
        const bool same = out.back() == a.values.back() && out[12345] == a.values[12345];
        if (!kesto_bench::check(state, same, "wrong integers")) break;
    }
    state.SetBytesProcessed(int64_t(state.iterations() * out.size() * 4));
    state.counters["compressed_MB"] = double(a.coded.size()) / 1e6;
}
BENCHMARK(CrateIntArrayDecode)->Unit(benchmark::kMillisecond);

// liblz4 alone on the same compressed bytes (into a buffer of the encoded ints' largest size).
void Lz4OnlySameBytes(benchmark::State& state) {
    const IntArray& a = largeIntArray();
    std::string_view block = std::string_view(a.coded).substr(8 + 1);  // size, then chunk count 0
    std::vector<char> out(zr::usd::crate::maxEncodedIntsSize(a.values.size(), 4));
    int n = 0;
    for (auto _ : state) {
        n = LZ4_decompress_safe(block.data(), out.data(), int(block.size()), int(out.size()));
        if (!kesto_bench::check(state, n > 0, "liblz4 refused the bytes")) break;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * a.values.size() * 4));
    state.counters["encoded_MB"] = double(n) / 1e6;
}
BENCHMARK(Lz4OnlySameBytes)->Unit(benchmark::kMillisecond);

}  // namespace
