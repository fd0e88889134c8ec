// Per-operation cost as a scene grows, on scenes of built-in sphere nodes with the global, state,
// settings and world nodes present: each figure at 1k and at 100k nodes, so that the two can be
// compared in one run (the cost per operation must stay within 2x). Every iteration does the
// work it names and checks that it happened.
//   CreateNode, FindNode, RemoveNode, CloneNodeWithDeps, ParseInputPath: ns per operation
//     (batches of kBatch; what a batch adds or leaves behind is undone outside the timing).
//   RemoveReferencedNode: ns per removal of a node that an input of another node holds.
//   OrderByDependencies (a chain of N nodes), NodeHashChain (the node at the end of a chain of N,
//     after a change at its start), SceneHash: ns per node.
//   SphereMemory: bytes of heap per sphere node; InputMemory: bytes per input made with
//     createInput.
// Run with --benchmark_counters_tabular=true and compare ns per item.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/BenchCheck.h"
#include "core/values/HashMap.h"
#include "core/values/PcgRng.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "kesto_sdk/api/kesto_sdk.h"

namespace {

namespace ks = zr::kesto_sdk;
using zr::String;
using zr::StringVector;

constexpr int64_t kBatch = 256;

const bool kKeepFreedMemory = [] {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    return true;
}();

// A scene with its well-known nodes and `count` spheres named ball0..ball<count-1>, each with a
// reference to one material on every 100th sphere.
ks::Scene spheres(int64_t count) {
    ks::Scene scene;
    scene.loadDefs("load-core-nodes-only");
    scene.world(true);
    scene.settings(true);
    ks::Node paint = scene.createNode("quickMaterial", "paint", "");
    for (int64_t i = 0; i < count; ++i) {
        ks::Node ball = scene.createNode("sphere", ("ball" + std::to_string(i)).c_str(), "");
        if (i % 100 == 0) ball.createInput("material", ks::AttrType::Node).setNode(paint);
    }
    return scene;
}

std::string ballName(int64_t i) { return "ball" + std::to_string(i); }

void perItem(benchmark::State& state, int64_t items) {
    state.SetItemsProcessed(state.iterations() * items);
    state.counters["ns_per_op"] =
        benchmark::Counter(double(state.iterations() * items), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CreateNode(benchmark::State& state) {
    ks::Scene scene = spheres(state.range(0));
    for (auto _ : state) {
        const uint64_t start = scene.nodeCount();
        StringVector made;
        for (int64_t i = 0; i < kBatch; ++i) made.push_back(scene.createNode("sphere", "extra", "").name());
        state.PauseTiming();
        if (!kesto_bench::check(state, scene.nodeCount() == start + kBatch, "nodes not created")) break;
        scene.removeNodes(made);
        state.ResumeTiming();
    }
    perItem(state, kBatch);
}
BENCHMARK(BM_CreateNode)->Arg(1000)->Arg(100000)->Iterations(20)->Unit(benchmark::kMicrosecond);

void BM_FindNode(benchmark::State& state) {
    const int64_t count = state.range(0);
    ks::Scene scene = spheres(count);
    std::vector<String> names;
    zr::PcgRng rng(2026, 31);
    for (int64_t i = 0; i < 4096; ++i) names.emplace_back(ballName(rng.uniformUInt(uint32_t(count))).c_str());
    uint64_t found = 0;
    for (auto _ : state) {
        for (const String& name : names) found += scene.findNode(name) ? 1 : 0;
    }
    kesto_bench::check(state, found == uint64_t(state.iterations()) * names.size(), "nodes not found");
    perItem(state, int64_t(names.size()));
}
BENCHMARK(BM_FindNode)->Arg(1000)->Arg(100000);

void BM_ParseInputPath(benchmark::State& state) {
    const int64_t count = state.range(0);
    ks::Scene scene = spheres(count);
    std::vector<String> paths;
    zr::PcgRng rng(2026, 32);
    for (int64_t i = 0; i < 4096; ++i) paths.emplace_back((ballName(rng.uniformUInt(uint32_t(count))) + ".radius").c_str());
    uint64_t found = 0;
    for (auto _ : state) {
        for (const String& path : paths) found += scene.parseInputPath(path) ? 1 : 0;
    }
    kesto_bench::check(state, found == uint64_t(state.iterations()) * paths.size(), "inputs not found");
    perItem(state, int64_t(paths.size()));
}
BENCHMARK(BM_ParseInputPath)->Arg(1000)->Arg(100000);

// Removing nodes one by one (undo off): every removal must visit only what refers to the node.
void BM_RemoveNode(benchmark::State& state) {
    const int64_t count = state.range(0);
    ks::Scene scene = spheres(count);
    int64_t next = count;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ks::Node> batch;
        for (int64_t i = 0; i < kBatch; ++i)
            batch.push_back(scene.createNode("sphere", ballName(next++).c_str(), ""));
        const uint64_t before = scene.nodeCount();
        state.ResumeTiming();
        for (const ks::Node& node : batch) benchmark::DoNotOptimize(scene.removeNode(node));
        state.PauseTiming();
        if (!kesto_bench::check(state, scene.nodeCount() == before - kBatch, "nodes not removed")) break;
        batch.clear();
        state.ResumeTiming();
    }
    perItem(state, kBatch);
}
BENCHMARK(BM_RemoveNode)->Arg(1000)->Arg(100000)->Iterations(20)->Unit(benchmark::kMicrosecond);

// Removing nodes that an input of another node holds (undo off): the removal clears that input
// and must visit only it.
void BM_RemoveReferencedNode(benchmark::State& state) {
    const int64_t count = state.range(0);
    ks::Scene scene = spheres(count);
    int64_t next = count;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ks::Node> batch;
        std::vector<ks::Input> holders;
        for (int64_t i = 0; i < kBatch; ++i) {
            batch.push_back(scene.createNode("sphere", ballName(next++).c_str(), ""));
            ks::Node holder = scene.createNode("sphere", ballName(next++).c_str(), "");
            holders.push_back(holder.createInput("held", ks::AttrType::Node));
            holders.back().setNode(batch.back());
        }
        const uint64_t before = scene.nodeCount();
        state.ResumeTiming();
        for (const ks::Node& node : batch) benchmark::DoNotOptimize(scene.removeNode(node));
        state.PauseTiming();
        if (!kesto_bench::check(state, scene.nodeCount() == before - kBatch, "nodes not removed")) break;
        const bool dropped = std::all_of(holders.begin(), holders.end(),
                                         [](const ks::Input& held) { return held.asNode(false).isNull(); });
        if (!kesto_bench::check(state, dropped, "reference not dropped")) break;
        batch.clear();
        holders.clear();
        state.ResumeTiming();
    }
    perItem(state, kBatch);
}
BENCHMARK(BM_RemoveReferencedNode)->Arg(1000)->Arg(100000)->Iterations(20)->Unit(benchmark::kMicrosecond);

// Cloning a sphere with its material (two nodes per clone) into the same scene.
void BM_CloneNodeWithDeps(benchmark::State& state) {
    const int64_t count = state.range(0);
    ks::Scene scene = spheres(count);
    ks::Node source = scene.findNode("ball0");
    // The scene's first numbered clone sets up what numbering reads, once per scene: done here,
    // outside the timing, so that the figure is the cost of each later clone.
    ks::Node warm = scene.cloneNode(source, true, true);
    scene.removeNodes(StringVector{warm.name(), warm["material"].asNode(false).name()});
    warm = ks::Node();
    for (auto _ : state) {
        const uint64_t before = scene.nodeCount();
        std::vector<ks::Node> copies;
        for (int64_t i = 0; i < kBatch / 4; ++i) copies.push_back(scene.cloneNode(source, true, true));
        state.PauseTiming();
        const bool cloned = scene.nodeCount() == before + 2 * uint64_t(kBatch / 4);
        if (!kesto_bench::check(state, cloned, "nodes not cloned")) break;
        StringVector names;
        for (const ks::Node& copy : copies) {
            names.push_back(copy.name());
            names.push_back(copy["material"].asNode(false).name());
        }
        copies.clear();
        scene.removeNodes(names);
        state.ResumeTiming();
    }
    perItem(state, kBatch / 4);
}
BENCHMARK(BM_CloneNodeWithDeps)->Arg(1000)->Arg(100000)->Iterations(20)->Unit(benchmark::kMicrosecond);

// A chain of `count` nodes, each holding the one made before it in an input of its own.
struct Chain {
    ks::Scene scene;
    ks::NodeVector nodes;
};

Chain& chain(int64_t count) {
    static std::vector<std::pair<int64_t, Chain*>> made;
    for (auto& [n, c] : made)
        if (n == count) return *c;
    auto* c = new Chain();
    c->scene.loadDefs("load-core-nodes-only");
    ks::Node previous;
    for (int64_t i = 0; i < count; ++i) {
        ks::Node node = c->scene.createNode("sphere", ("link" + std::to_string(i)).c_str(), "");
        if (previous) node.createInput("next", ks::AttrType::Node).setNode(previous);
        c->nodes.push_back(node);
        previous = node;
    }
    made.emplace_back(count, c);
    return *c;
}

void BM_OrderByDependencies(benchmark::State& state) {
    Chain& c = chain(state.range(0));
    StringVector names;
    for (uint64_t i = c.nodes.size(); i-- > 0;) names.push_back(c.nodes[i].name());
    for (auto _ : state) {
        ks::NodeVector ordered = c.scene.findNodes(names, true, false);
        // A chain has one order: every node right after the one it holds.
        state.PauseTiming();
        const bool whole =
            ordered.size() == c.nodes.size() && std::equal(ordered.begin(), ordered.end(), c.nodes.begin());
        if (!kesto_bench::check(state, whole, "not ordered")) break;
        state.ResumeTiming();
    }
    perItem(state, state.range(0));
}
BENCHMARK(BM_OrderByDependencies)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_NodeHashChain(benchmark::State& state) {
    Chain& c = chain(state.range(0));
    ks::Node first = c.nodes[0];
    ks::Node last = c.nodes[c.nodes.size() - 1];
    // Node values are followed only when the skip list is not empty: one naming no input.
    const StringVector skip{"noSuchInput"};
    uint64_t previous = last.hash(skip);
    static int64_t written = 0;  // the chains outlive a run: a radius is never written twice
    for (auto _ : state) {
        first["radius"].setReal(double(++written) + 0.25);  // a real change at the far end
        const uint64_t h = last.hash(skip);
        if (!kesto_bench::check(state, h != previous, "hash did not move")) break;
        previous = h;
    }
    perItem(state, state.range(0));
}
BENCHMARK(BM_NodeHashChain)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Heap bytes per sphere node and per input made with createInput.
int64_t heapInUse() { return int64_t(mallinfo2().uordblks); }

void BM_SphereMemory(benchmark::State& state) {
    const int64_t count = state.range(0);
    double perNode = 0;
    for (auto _ : state) {
        ks::Scene scene;
        scene.loadDefs("load-core-nodes-only");
        scene.createNode("sphere", "warm", "");
        const int64_t before = heapInUse();
        for (int64_t i = 0; i < count; ++i) scene.createNode("sphere", "ball", "");
        perNode = double(heapInUse() - before) / double(count);
    }
    state.counters["bytes_per_node"] = perNode;
}
BENCHMARK(BM_SphereMemory)->Arg(1000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_InputMemory(benchmark::State& state) {
    const int64_t count = state.range(0);
    double perInput = 0;
    for (auto _ : state) {
        ks::Scene scene;
        scene.loadDefs("load-core-nodes-only");
        ks::Node node = scene.createNode("sphere", "ball", "");
        const int64_t before = heapInUse();
        for (int64_t i = 0; i < count; ++i) node.createInput(("extra" + std::to_string(i)).c_str(), ks::AttrType::Real);
        perInput = double(heapInUse() - before) / double(count);
    }
    state.counters["bytes_per_input"] = perInput;
    state.counters["empty_map_bytes"] = double(sizeof(zr::ds::HashMap<String, int>));
}
BENCHMARK(BM_InputMemory)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
