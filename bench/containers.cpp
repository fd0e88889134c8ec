// Side-by-side costs of the library's containers and their std counterparts:
//  - HashMap<String, int> lookups against std::unordered_map<std::string, int> at 1k, 10k and
//    100k keys (the map has 256 fixed buckets, so its scans lengthen with the key count);
//  - appending 1M Vec3f to a typed vector (exported out-of-line members), to the plain Vector
//    and to std::vector.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/values/HashMap.h"
#include "core/values/TypedVector.h"

namespace {

// Fixed-seed generator, so every run and every container sees the same names and order.
uint32_t nextRandom(uint64_t& state) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state >> 33);
}

// Scene-like names: "mesh_" + 6 random letters + "_" + index.
std::vector<std::string> makeNames(int n) {
    uint64_t state = 42;
    std::vector<std::string> names;
    names.reserve(n);
    for (int i = 0; i < n; ++i) {
        std::string name = "mesh_";
        for (int k = 0; k < 6; ++k) name += char('a' + nextRandom(state) % 26);
        names.push_back(name + "_" + std::to_string(i));
    }
    return names;
}

std::vector<uint32_t> shuffledOrder(int n) {
    uint64_t state = 7;
    std::vector<uint32_t> order(n);
    for (int i = 0; i < n; ++i) order[i] = uint32_t(i);
    for (int i = n - 1; i > 0; --i) std::swap(order[i], order[nextRandom(state) % uint32_t(i + 1)]);
    return order;
}

// Lookup keys are separate objects with the same text as the stored keys, as when names
// come from a parsed file. A String carries its hash; a std::string is hashed per lookup.
void BM_HashMapLookup(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::vector<std::string> names = makeNames(n);
    zr::ds::HashMap<zr::String, int> map;
    std::vector<zr::String> keys;
    keys.reserve(n);
    for (int i = 0; i < n; ++i) {
        map.set(zr::String(names[i].c_str()), i);
        keys.emplace_back(names[i].c_str());
    }
    const std::vector<uint32_t> order = shuffledOrder(n);
    int64_t sum = 0;
    size_t i = 0;
    for (auto _ : state) {
        sum += map.findEntry(keys[order[i]])->value;
        if (++i == order.size()) i = 0;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HashMapLookup)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_StdUnorderedMapLookup(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::vector<std::string> names = makeNames(n);
    std::unordered_map<std::string, int> map;
    std::vector<std::string> keys;
    keys.reserve(n);
    for (int i = 0; i < n; ++i) {
        map.emplace(names[i], i);
        keys.push_back(names[i]);
    }
    const std::vector<uint32_t> order = shuffledOrder(n);
    int64_t sum = 0;
    size_t i = 0;
    for (auto _ : state) {
        sum += map.find(keys[order[i]])->second;
        if (++i == order.size()) i = 0;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdUnorderedMapLookup)->Arg(1000)->Arg(10000)->Arg(100000);

constexpr int kAppends = 1'000'000;

void BM_TypedVectorPushBackVec3f(benchmark::State& state) {
    for (auto _ : state) {
        zr::ds::Vec3fVector v;
        for (int i = 0; i < kAppends; ++i) v.push_back({float(i), 1.0f, 2.0f});
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * kAppends);
}
BENCHMARK(BM_TypedVectorPushBackVec3f)->Unit(benchmark::kMillisecond);

void BM_PlainVectorPushBackVec3f(benchmark::State& state) {
    for (auto _ : state) {
        zr::ds::Vector<zr::math::Vec3f> v;
        for (int i = 0; i < kAppends; ++i) v.push_back({float(i), 1.0f, 2.0f});
        benchmark::DoNotOptimize(v.data);
    }
    state.SetItemsProcessed(state.iterations() * kAppends);
}
BENCHMARK(BM_PlainVectorPushBackVec3f)->Unit(benchmark::kMillisecond);

void BM_StdVectorPushBackVec3f(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<zr::math::Vec3f> v;
        for (int i = 0; i < kAppends; ++i) v.push_back({float(i), 1.0f, 2.0f});
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * kAppends);
}
BENCHMARK(BM_StdVectorPushBackVec3f)->Unit(benchmark::kMillisecond);

}  // namespace
