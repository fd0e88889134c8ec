// Scene-scale lookups. The name maps of a scene (nodes, definitions, the name index) are
// zr::ds::HashMap<String, ...>; a render scene holds 100k nodes, so a lookup must cost the same
// at 100k entries as at 1k. BM_HashMapLookup runs both sizes beside std::unordered_map on the same
// keys. Run with --benchmark_counters_tabular=true and compare ns per item between the sizes.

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
    std::vector<uint32_t> order;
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
        for (int64_t i = 0; i < kLookups; ++i) k.order.push_back(rng.uniformUInt(uint32_t(count)));
    }
    return k;
}

void BM_HashMapLookup(benchmark::State& state) {
    const Keys& k = keys(state.range(0));
    zr::ds::HashMap<zr::String, int> map;
    for (size_t i = 0; i < k.names.size(); ++i) map.set(k.names[i], int(i));
    for (auto _ : state) {
        int64_t sum = 0;
        for (uint32_t i : k.order) sum += map.findEntry(k.names[i])->value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}

// The same lookups through std::unordered_map with std::string keys (hashing included, as a
// scene's String carries its hash and the standard map computes it).
void BM_UnorderedMapLookup(benchmark::State& state) {
    const Keys& k = keys(state.range(0));
    std::unordered_map<std::string, int> map;
    for (size_t i = 0; i < k.stdNames.size(); ++i) map.emplace(k.stdNames[i], int(i));
    for (auto _ : state) {
        int64_t sum = 0;
        for (uint32_t i : k.order) sum += map.find(k.stdNames[i])->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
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

BENCHMARK(BM_HashMapLookup)->Arg(1000)->Arg(100000);
BENCHMARK(BM_UnorderedMapLookup)->Arg(1000)->Arg(100000);
BENCHMARK(BM_HashMapInsert)->Arg(1000)->Arg(100000);

}  // namespace
