// Scene-scale lookups. The name maps of a scene (nodes, definitions, the name index) are
// zr::ds::HashMap<String, ...>; a render scene holds 100k nodes, so a lookup must not cost more
// at 100k entries than at 1k. Two access patterns, each at both sizes and beside
// std::unordered_map on the same keys:
//   Hot:  1M lookups of 1000 keys spread over the map: the keys stay in cache, so the figure is
//         the map's own work per lookup, which must be flat.
//   Cold: 1M lookups of random keys over the whole map: at 100k every lookup misses the cache
//         for its entry, in any map; compare the two maps at one size.
// Run with --benchmark_counters_tabular=true and compare ns per item (1 / items_per_second).

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "core/values/HashMap.h"
#include "core/values/PcgRng.h"
#include "core/values/String.h"

namespace {

constexpr int64_t kLookups = 1 << 20;

// Node-like names ("sphere0", "light12", ...) and a fixed random order of lookups into them.
struct Keys {
    std::vector<zr::String> names;
    std::vector<std::string> stdNames;
    std::vector<uint32_t> cold;  // uniform over every key
    std::vector<uint32_t> hot;   // uniform over 1000 keys spread over the map
};

const Keys& keys(int64_t count) {
    static std::unordered_map<int64_t, Keys> cache;
    Keys& k = cache[count];
    if (k.names.empty()) {
        static const char* const bases[] = {"sphere", "light", "mesh", "material", "texture", "xform"};
        for (int64_t i = 0; i < count; ++i) {
            std::string name = std::string(bases[i % 6]) + std::to_string(i / 6);
            k.names.emplace_back(name.c_str());
            k.stdNames.push_back(name);
        }
        zr::PcgRng rng(2026, 14);
        for (int64_t i = 0; i < kLookups; ++i) k.cold.push_back(rng.uniformUInt(uint32_t(count)));
        std::vector<uint32_t> chosen;
        for (int i = 0; i < 1000; ++i) chosen.push_back(uint32_t(int64_t(i) * count / 1000));
        for (int64_t i = 0; i < kLookups; ++i) k.hot.push_back(chosen[rng.uniformUInt(1000)]);
    }
    return k;
}

const std::vector<uint32_t>& pattern(const Keys& k, const benchmark::State& state) {
    return state.range(1) ? k.hot : k.cold;
}

// Runs the lookups of the state's pattern through `find(i)`, which answers a value of key i.
template <class Find>
void runLookups(benchmark::State& state, const Keys& k, Find&& find) {
    for (auto _ : state) {
        int64_t sum = 0;
        for (uint32_t i : pattern(k, state)) sum += find(i);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void BM_HashMapLookup(benchmark::State& state) {
    const Keys& k = keys(state.range(0));
    zr::ds::HashMap<zr::String, int> map;
    for (size_t i = 0; i < k.names.size(); ++i) map.set(k.names[i], int(i));
    runLookups(state, k, [&](uint32_t i) { return map.findEntry(k.names[i])->value; });
}

// The same lookups through std::unordered_map with std::string keys (hashing included, as a
// scene's String carries its hash and the standard map computes it).
void BM_UnorderedMapLookup(benchmark::State& state) {
    const Keys& k = keys(state.range(0));
    std::unordered_map<std::string, int> map;
    for (size_t i = 0; i < k.stdNames.size(); ++i) map.emplace(k.stdNames[i], int(i));
    runLookups(state, k, [&](uint32_t i) { return map.find(k.stdNames[i])->second; });
}

// Filling a map: the per-insert cost must stay flat too (unique naming inserts once per node).
void BM_HashMapInsert(benchmark::State& state) {
    const Keys& k = keys(state.range(0));
    for (auto _ : state) {
        zr::ds::HashMap<zr::String, int> map;
        for (size_t i = 0; i < k.names.size(); ++i) map.set(k.names[i], int(i));
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Args: map size, hot (1) or cold (0) keys.
BENCHMARK(BM_HashMapLookup)->ArgsProduct({{1000, 100000}, {1, 0}});
BENCHMARK(BM_UnorderedMapLookup)->ArgsProduct({{1000, 100000}, {1, 0}});
BENCHMARK(BM_HashMapInsert)->Arg(1000)->Arg(100000);

}  // namespace

// ---- The node table at scene scale ----
// With the stand-in node implementation of the tests the figures are the scene's own work
// (unique naming, the name index, the node map and list); with the library's own nodes they
// include copying a definition of a few inputs and an output.

#include <optional>

#include "../tests/kesto_sdk/scene/FakeNode.h"

namespace {

using SceneRef = zr::RefersTo<zr::kesto_sdk::impl::Scene>;
using zr::kesto_sdk::AttrType;

enum NodeKind { StandIn, Real };

// A scene whose "sphere" type makes nodes of the chosen kind.
class SphereScene {
public:
    explicit SphereScene(NodeKind kind) {
        if (kind == StandIn) m_fakes.emplace();
        scene = SceneRef(static_cast<zr::kesto_sdk::impl::Scene*>(impl_createScene()));
        if (kind == Real) {
            zr::kesto_sdk::interfaces::INode* def = scene->defineNode("sphere");
            def->createInput("radius", AttrType::Real);
            def->createInput("center", AttrType::Pos3);
            def->createInput("material", AttrType::Node);
            def->createArray("weights", AttrType::Real);
            def->createOutput("out", AttrType::Real);
        }
    }
    ~SphereScene() { scene = nullptr; }  // before the stand-ins go
    SceneRef scene;

private:
    std::optional<zr::kesto_sdk::fakes::FakeNodes> m_fakes;
};

// Creating n nodes of one type with empty names (sphere, sphere0, sphere1, ...): per-node cost.
template <NodeKind kind>
void BM_CreateNode(benchmark::State& state) {
    const int64_t n = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<SphereScene> spheres(kind);
        state.ResumeTiming();
        for (int64_t i = 0; i < n; ++i) spheres->scene->createNode("sphere", zr::String(), zr::String());
        benchmark::DoNotOptimize(spheres->scene->nodeCount());
        state.PauseTiming();
        spheres.reset();  // tearing down is not part of the figure
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// 1M findNode calls over 1000 names spread over a scene of n nodes (hot), and over all names
// (cold).
template <NodeKind kind>
void BM_FindNode(benchmark::State& state) {
    const int64_t n = state.range(0);
    SphereScene spheres(kind);
    std::vector<zr::String> names;
    for (int64_t i = 0; i < n; ++i)
        names.push_back(spheres.scene->createNode("sphere", zr::String(), zr::String())->name());
    const Keys& k = keys(n);  // only its lookup orders
    runLookups(state, k, [&](uint32_t i) { return int64_t(spheres.scene->findNode(names[i]) != nullptr); });
}

BENCHMARK_TEMPLATE(BM_CreateNode, StandIn)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CreateNode, Real)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_FindNode, StandIn)->ArgsProduct({{1000, 100000}, {1, 0}});
BENCHMARK_TEMPLATE(BM_FindNode, Real)->ArgsProduct({{1000, 100000}, {1, 0}});

}  // namespace
