// The USD readers next to their anchors, on one stage of 1k and 100k prims (half of them
// transforms below one prim, each holding a cube mesh): the import against the stage open of
// the same file, the crate open against the text open of the same stage, and the text open
// against RapidJSON's DOM parse of the same structure as JSON. Each row reads its file from the
// scratch directory and checks that it read the whole stage. Per-prim times should stay flat
// from 1k to 100k; heap_B_per_prim is what the open stage keeps on the heap.
// The opens run on two forms of the stage: cubes that share their points and indices (the
// crate file stores them once: few bytes a prim) and the *UniqueValues rows, where each cube has
// points and an extent of its own as in a real stage. The crate's speed-up over the text on
// both is printed after the rows.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <rapidjson/document.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchCheck.h"
#include "bench/BenchImport.h"
#include "bench/BenchSpeedups.h"
#include "bench/CubeStage.h"
#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/import/UsdImporter.h"
#include "usd/Diagnostics.h"
#include "usd/stage/Stage.h"

namespace {

using namespace zr::kesto_sdk;
using kesto_bench::CubeValues;

size_t heapInUse() {
    struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t fileSize(const std::string& path) { return fileText(path).size(); }

void perPrim(benchmark::State& state, int prims) {
    state.SetItemsProcessed(int64_t(state.iterations()) * prims);
    state.counters["per_prim_us"] =
        benchmark::Counter(double(prims) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// True when the attribute `name` of `prim` holds exactly the vectors of `coordinates`.
bool holds(const zr::usd::Prim& prim, const char* name, const std::vector<float>& coordinates) {
    zr::usd::Array<zr::usd::Float3> vectors;
    if (!prim.attr(name).get(vectors) || vectors.size() * 3 != coordinates.size()) return false;
    for (size_t i = 0; i < coordinates.size(); ++i)
        if (vectors[i / 3][int(i % 3)] != coordinates[i]) return false;
    return true;
}

// The stage is whole: every pair is there, and the last cube holds its own values.
bool wholeStage(const zr::usd::Stage& stage, int prims, CubeValues values) {
    const int pairs = kesto_bench::cubePairs(prims);
    if (stage.primCount() != size_t(2 * pairs + 2)) return false;
    zr::usd::Prim cube = stage.primAt(zr::usd::Path::parse(zr::String::format("/World/xf%d/cube", pairs - 1)));
    return cube.valid() && holds(cube, "points", kesto_bench::cubePoints(pairs - 1, values)) &&
           (values == CubeValues::Shared || holds(cube, "extent", kesto_bench::cubeExtent(pairs - 1)));
}

void openStage(benchmark::State& state, const char* extension, CubeValues values) {
    const int prims = int(state.range(0));
    const std::string& path = kesto_bench::cubeStageFile(prims, extension, values);
    zr::usd::Diagnostics quiet;
    quiet.setQuiet(true);
    size_t heap = SIZE_MAX;
    for (auto _ : state) {
        // The heap is measured outside the timing: mallinfo walks every free chunk, which after
        // a large stage is freed costs more than a small open.
        state.PauseTiming();
        const size_t before = heapInUse();
        state.ResumeTiming();
        auto stage = zr::usd::Stage::open(zr::String(path.c_str()), quiet);
        state.PauseTiming();
        heap = std::min(heap, heapInUse() - before);
        const bool whole = stage && wholeStage(*stage, prims, values);
        if (!kesto_bench::check(state, whole, "the stage did not open whole")) break;
        state.ResumeTiming();
        stage.reset();
    }
    perPrim(state, prims);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fileSize(path)));
    state.counters["heap_B_per_prim"] = double(heap) / prims;
    state.counters["file_B_per_prim"] = double(fileSize(path)) / prims;
}

void StageOpenUsda(benchmark::State& state) { openStage(state, ".usda", CubeValues::Shared); }
void StageOpenUsdc(benchmark::State& state) { openStage(state, ".usdc", CubeValues::Shared); }
void StageOpenUsdaUniqueValues(benchmark::State& state) { openStage(state, ".usda", CubeValues::Unique); }
void StageOpenUsdcUniqueValues(benchmark::State& state) { openStage(state, ".usdc", CubeValues::Unique); }

// How many times faster the crate opens than the text of the same stage, on both forms.
const bool kCrateSpeedups = [] {
    for (const std::string prims : {"1000", "100000"}) {
        kesto_bench::printSpeedup("crate open speed-up over .usda, shared values, " + prims + " prims",
                                  "StageOpenUsda/" + prims, "StageOpenUsdc/" + prims);
        kesto_bench::printSpeedup("crate open speed-up over .usda, unique values, " + prims + " prims",
                                  "StageOpenUsdaUniqueValues/" + prims, "StageOpenUsdcUniqueValues/" + prims);
    }
    return true;
}();

// The anchor of the text open: the same structure as JSON, read from its file and parsed into
// a DOM.
void RapidJsonDom(benchmark::State& state) {
    const int prims = int(state.range(0));
    const std::string& path = kesto_bench::cubeStageFile(prims, ".json");
    for (auto _ : state) {
        std::string text = fileText(path);
        rapidjson::Document document;
        document.Parse(text.c_str(), text.size());
        state.PauseTiming();
        const rapidjson::SizeType pairs = rapidjson::SizeType(kesto_bench::cubePairs(prims));
        const bool whole = !document.HasParseError() && document["prims"][0]["children"].IsArray() &&
                           document["prims"][0]["children"].Size() == pairs;
        if (!kesto_bench::check(state, whole, "the JSON did not parse whole")) break;
        state.ResumeTiming();
    }
    perPrim(state, prims);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fileSize(path)));
}

// The whole import of the text file into a new scene.
void ImportUsda(benchmark::State& state) {
    const int prims = int(state.range(0));
    const std::string& path = kesto_bench::cubeStageFile(prims, ".usda");
    for (auto _ : state) {
        Node root(nullptr);
        Scene scene = kesto_bench::timedUsdImport(state, path, root);
        if (!scene) break;
        {
            // Every transform of the stage became an xform node below /World's.
            const Node world = root["children"][uint64_t(0)].asNode(false);
            const bool whole = world && world["children"].inputCount() == uint64_t(kesto_bench::cubePairs(prims));
            if (!kesto_bench::check(state, whole, "the import is not whole")) break;
        }
        kesto_bench::dropImportUntimed(state, scene, root);
    }
    perPrim(state, prims);
}

BENCHMARK(StageOpenUsda)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(StageOpenUsdc)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(StageOpenUsdaUniqueValues)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(StageOpenUsdcUniqueValues)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(RapidJsonDom)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportUsda)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
