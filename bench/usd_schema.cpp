// Schema services at scale: local-to-world transforms of 100k prims under a 10-deep hierarchy
// through the transform cache, next to a plain loop multiplying the same matrices (the cache's
// overhead: reading and parsing the op stacks), at 10k and 100k prims to show a flat cost per
// prim; and flattening an indexed primvar of 1M elements next to a plain gather loop.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>

#include "bench/BenchCheck.h"
#include "usd/Diagnostics.h"
#include "usd/layer/Layer.h"
#include "usd/schema/Primvars.h"
#include "usd/schema/XformCache.h"
#include "usd/stage/Stage.h"

namespace {

using namespace zr::usd;

// The loop in hierarchy() writes kDepth - 2 = 8 chain prims L0..L7. The group prims G sit at depth
// 9 and the measured P prims at depth 10.
constexpr int kDepth = 10;  // levels of Xforms; the prims measured sit on the last one

// The values vary with i so that neighbouring prims get different matrices. For example, i = 100
// gives translate (3, 1, 9) and rotateZ 100. Both ops are listed in xformOpOrder, so each prim
// needs its op stack parsed.
std::string ops(int i) {
    return "        double3 xformOp:translate = (" + std::to_string(i % 97) + ", 1, " + std::to_string(i % 13) +
           ")\n        float xformOp:rotateZ = " + std::to_string(i % 360) +
           "\n        uniform token[] xformOpOrder = [\"xformOp:translate\", \"xformOp:rotateZ\"]\n";
}

// A chain of kDepth - 1 Xforms, then groups of 1000 Xforms each below the last one.
std::shared_ptr<Stage> hierarchy(int prims) {
    // close gathers one "}" per chain level and is appended at the end, so every group nests
    // inside the innermost L prim.
    std::string text = "#usda 1.0\n", close;
    for (int level = 0; level < kDepth - 2; ++level) {
        text += "def Xform \"L" + std::to_string(level) + "\"\n{\n" + ops(level);
        close += "}\n";
    }
    // Groups hold up to 1000 prims each, and the std::min caps the last group. 10000 prims give
    // groups G0..G9 and 100000 give 100 groups. P numbers continue across groups, so each name is
    // unique.
    for (int g = 0; g * 1000 < prims; ++g) {
        text += "def Xform \"G" + std::to_string(g) + "\"\n{\n" + ops(g);
        for (int p = g * 1000; p < std::min(prims, (g + 1) * 1000); ++p)
            text += "    def Xform \"P" + std::to_string(p) + "\"\n    {\n" + ops(p) + "    }\n";
        text += "}\n";
    }
    text += close;
    Diagnostics quiet;
    quiet.setQuiet(true);
    return Stage::fromLayer(Layer::readText(text, zr::String("bench.usda"), quiet));
}

// Every prim of the stage below the pseudo-root, parents before children.
std::vector<Prim> allPrims(const Stage& stage) {
    // Depth-first walk with an explicit stack. A prim is output before its children are pushed, so
    // parents always come before their children; siblings come out in reverse order, which is
    // harmless here.
    std::vector<Prim> out, pending{stage.pseudoRoot()};
    while (!pending.empty()) {
        Prim prim = pending.back();
        pending.pop_back();
        // The pseudo-root is walked to reach the top prims, but it is not listed.
        if (!prim.isPseudoRoot()) out.push_back(prim);
        for (const Prim& child : prim.children()) pending.push_back(child);
    }
    return out;
}

// The childless prims in this hierarchy are exactly the P prims, so their count equals the prim
// count requested; BM_LocalToWorldThroughCache checks this.
std::vector<Prim> leaves(const std::vector<Prim>& prims) {
    std::vector<Prim> out;
    for (const Prim& prim : prims)
        if (prim.children().empty()) out.push_back(prim);
    return out;
}

struct Hierarchy {
    std::shared_ptr<Stage> stage;
    std::vector<Prim> prims, measured;
};

const Hierarchy& hierarchyOf(int prims) {
    // The map is keyed by prim count, so each hierarchy is built once and reused by both transform
    // benchmarks, outside their timing. References stay valid because std::map never moves its
    // elements on insertion.
    static std::map<int, Hierarchy> made;
    Hierarchy& h = made[prims];
    if (!h.stage) {
        h.stage = hierarchy(prims);
        h.prims = allPrims(*h.stage);
        h.measured = leaves(h.prims);
    }
    return h;
}

void BM_LocalToWorldThroughCache(benchmark::State& state) {
    const Hierarchy& h = hierarchyOf(int(state.range(0)));
    if (!kesto_bench::check(state, h.measured.size() == size_t(state.range(0)), "hierarchy not built")) return;
    for (auto _ : state) {
        // A new cache each pass means no transform is carried over from the previous iteration.
        XformCache cache;  // a fresh cache: every transform is computed
        double sum = 0;
        // Summing one element of each matrix uses every result, so the computation cannot be
        // dropped.
        for (const Prim& prim : h.measured) sum += cache.localToWorld(prim)[3][0];
        benchmark::DoNotOptimize(sum);
    }
    // Items are the measured leaf prims, so both transform benchmarks report comparable rates.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(h.measured.size()));
}
BENCHMARK(BM_LocalToWorldThroughCache)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same products from matrices computed beforehand: parents first, world = local * parent.
void BM_LocalToWorldPlainProducts(benchmark::State& state) {
    const Hierarchy& h = hierarchyOf(int(state.range(0)));
    std::vector<Mat4> locals;
    std::vector<int> parents;
    std::unordered_map<std::string, int> index;
    for (const Prim& prim : h.prims) {
        // Because parents come first, a parent's path is already in the index when its children
        // are reached. Top prims have the pseudo-root as parent, which is not indexed, so they get
        // -1.
        index[std::string(prim.path().text().buf())] = int(locals.size());
        locals.push_back(localTransformation(prim, Time::earliest()));
        auto it = index.find(std::string(prim.parent().path().text().buf()));
        parents.push_back(it == index.end() ? -1 : it->second);
    }
    std::vector<Mat4> world(locals.size());
    for (auto _ : state) {
        for (size_t i = 0; i < locals.size(); ++i)
            world[i] = parents[i] < 0 ? locals[i] : locals[i] * world[size_t(parents[i])];
        benchmark::DoNotOptimize(world.data());
    }
    // All prims are multiplied (for 10000 leaves, 10 groups and 8 chain prims are added), but only
    // leaves are counted, to match the cache benchmark.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(h.measured.size()));
}
BENCHMARK(BM_LocalToWorldPlainProducts)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

constexpr int kElements = 1000000;
constexpr int kValues = 4096;

const Stage& primvarStage() {
    // The 1M-index text is built and parsed once, on first use, and shared by both primvar
    // benchmarks.
    static std::shared_ptr<Stage> stage = [] {
        std::string text = "#usda 1.0\ndef Mesh \"M\"\n{\n    texCoord2f[] primvars:st = [";
        for (int i = 0; i < kValues; ++i) text += (i ? ", (" : "(") + std::to_string(i) + ", 0.5)";
        text += "] (\n        interpolation = \"faceVarying\"\n    )\n    int[] primvars:st:indices = [";
        // (i × 7919) mod 4096 scatters the indices. 7919 is odd and so coprime with 4096, so the
        // indices walk through all 4096 values; i = 1 gives 3823. int64_t is needed because 999999
        // × 7919 ≈ 7.9e9 overflows int.
        for (int i = 0; i < kElements; ++i) text += (i ? ", " : "") + std::to_string((int64_t(i) * 7919) % kValues);
        text += "]\n}\n";
        Diagnostics quiet;
        quiet.setQuiet(true);
        return Stage::fromLayer(Layer::readText(text, zr::String("primvar.usda"), quiet));
    }();
    return *stage;
}

void BM_FlattenIndexedPrimvar(benchmark::State& state) {
    Primvar st = primvar(primvarStage().primAt(Path::parse(zr::String("/M"))), "st");
    std::vector<Float2> out;
    for (auto _ : state) {
        if (!kesto_bench::check(state, st.flattened(out) && out.size() == size_t(kElements), "flatten failed")) break;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kElements);
}
BENCHMARK(BM_FlattenIndexedPrimvar)->Unit(benchmark::kMillisecond);

void BM_PlainGather(benchmark::State& state) {
    Primvar st = primvar(primvarStage().primAt(Path::parse(zr::String("/M"))), "st");
    // Values and indices are read before the loop, so only the gather is timed.
    Array<Float2> values;
    Array<int32_t> indices;
    st.values.get(values);
    st.indices.get(indices);
    std::vector<Float2> out;
    for (auto _ : state) {
        // clear then resize value-initializes all 1M elements on every pass, and that cost is
        // inside the timing.
        out.clear();
        out.resize(indices.size());
        for (size_t i = 0; i < indices.size(); ++i) out[i] = values[size_t(indices[i])];
        if (!kesto_bench::check(state, out.size() == size_t(kElements), "gather failed")) break;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kElements);
}
BENCHMARK(BM_PlainGather)->Unit(benchmark::kMillisecond);

}  // namespace
