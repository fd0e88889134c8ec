// ds::HashMap side by side with boost::unordered_flat_map (same keys, same hash function, same
// lookup order) at 1k, 100k and 1M keys:
//   Lookup/<map>/<key>/<n>/hit|miss: one lookup per iteration over the keys in a shuffled order
//     (at 1M the table is far larger than the caches, so the lookups are cold);
//   Insert/<map>/<key>/<n>: n new keys into an empty map, ns per key.
// Keys are 64-bit integers (hashed with the map's FNV-1a) and scene-like names (zr::String,
// whose hash is stored in the string; lookup keys are separate strings with the same text).
// Memory: the size of an empty map, and heap bytes per attribute description, enumeration item,
// input made with createInput and sphere node.
// Run with --benchmark_counters_tabular=true and compare ns_per_op of the two maps.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <boost/unordered/unordered_flat_map.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/BenchCheck.h"
#include "core/values/HashMap.h"
#include "core/values/PcgRng.h"
#include "core/values/String.h"
#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/attrs/AttrInfo.h"

namespace {

namespace ks = zr::kesto_sdk;
using zr::String;

const bool kKeepFreedMemory = [] {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    return true;
}();

// ---- Keys ----

// `count` distinct 64-bit keys; the first `count / 2` of the next ones are never stored.
std::vector<uint64_t> u64Keys(int64_t count, uint64_t seed) {
    zr::PcgRng rng(seed, 11);
    std::vector<uint64_t> keys(static_cast<size_t>(count));
    for (auto& k : keys) k = (uint64_t(rng.uniformUInt()) << 32) ^ rng.uniformUInt();
    return keys;
}

// Scene-like names: "mesh_" + 6 random letters + "_" + index (+ a suffix for the absent ones).
std::vector<String> nameKeys(int64_t count, uint64_t seed, const char* suffix) {
    zr::PcgRng rng(seed, 5);
    std::vector<String> keys;
    keys.reserve(size_t(count));
    for (int64_t i = 0; i < count; ++i) {
        std::string name = "mesh_";
        for (int k = 0; k < 6; ++k) name += char('a' + rng.uniformUInt(26));
        keys.emplace_back((name + "_" + std::to_string(i) + suffix).c_str());
    }
    return keys;
}

template <class K>
std::vector<K> makeKeys(int64_t count, bool stored);
template <>
std::vector<uint64_t> makeKeys<uint64_t>(int64_t count, bool stored) {
    return u64Keys(count, stored ? 1 : 2);
}
template <>
std::vector<String> makeKeys<String>(int64_t count, bool stored) {
    return nameKeys(count, 3, stored ? "" : "x");
}

// Separate string bodies with the same text, as when names come from a parsed file.
template <class K>
std::vector<K> lookupCopies(const std::vector<K>& keys) {
    if constexpr (std::is_same_v<K, String>) {
        std::vector<String> out;
        out.reserve(keys.size());
        for (const String& k : keys) out.emplace_back(k.buf());
        return out;
    } else {
        return keys;
    }
}

std::vector<uint32_t> shuffledOrder(size_t n) {
    zr::PcgRng rng(7, 3);
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = uint32_t(i);
    for (size_t i = n - 1; i > 0; --i) std::swap(order[i], order[rng.uniformUInt(uint32_t(i + 1))]);
    return order;
}

// ---- The two maps behind one face ----

template <class K>
struct SameHash {
    size_t operator()(const K& key) const { return zr::ds::HashMap<K, uint64_t>::hashKey(key); }
};

template <class K>
struct Ours {
    static constexpr const char* kName = "kesto";
    zr::ds::HashMap<K, uint64_t> map;
    void put(const K& key, uint64_t value) { map.set(key, value); }
    const uint64_t* get(const K& key) const {
        const auto* e = map.findEntry(key);
        return e ? &e->value : nullptr;
    }
    size_t size() const { return map.size(); }
};

template <class K>
struct Boost {
    boost::unordered_flat_map<K, uint64_t, SameHash<K>> map;
    void put(const K& key, uint64_t value) { map.insert_or_assign(key, value); }
    const uint64_t* get(const K& key) const {
        auto it = map.find(key);
        return it == map.end() ? nullptr : &it->second;
    }
    size_t size() const { return map.size(); }
};

void perOp(benchmark::State& state, int64_t opsPerIteration) {
    state.counters["ns_per_op"] = benchmark::Counter(double(state.iterations()) * double(opsPerIteration),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One lookup per iteration, over every key in a shuffled order; each lookup must find (hit) or
// miss as expected.
template <class Map, class K>
void BM_Lookup(benchmark::State& state) {
    const int64_t n = state.range(0);
    const bool hit = state.range(1) != 0;
    const std::vector<K> stored = makeKeys<K>(n, true);
    Map map;
    for (int64_t i = 0; i < n; ++i) map.put(stored[size_t(i)], uint64_t(i));
    const std::vector<K> probes = lookupCopies(hit ? stored : makeKeys<K>(n, false));
    const std::vector<uint32_t> order = shuffledOrder(probes.size());
    size_t i = 0;
    int64_t found = 0;
    uint64_t sum = 0;
    for (auto _ : state) {
        const uint64_t* v = map.get(probes[order[i]]);
        if (v) {
            ++found;
            sum += *v;
        }
        if (++i == order.size()) i = 0;
    }
    benchmark::DoNotOptimize(sum);
    kesto_bench::check(state, found == (hit ? int64_t(state.iterations()) : 0), "lookup answered wrongly");
    perOp(state, 1);
}

// Every iteration fills an empty map with n new keys (the map's growth included).
template <class Map, class K>
void BM_Insert(benchmark::State& state) {
    const int64_t n = state.range(0);
    const std::vector<K> keys = makeKeys<K>(n, true);
    for (auto _ : state) {
        auto* map = new Map;
        for (int64_t i = 0; i < n; ++i) map->put(keys[size_t(i)], uint64_t(i));
        state.PauseTiming();
        const bool whole = int64_t(map->size()) == n;
        delete map;
        if (!kesto_bench::check(state, whole, "insert lost keys")) break;
        state.ResumeTiming();
    }
    perOp(state, n);
}

void lookupArgs(benchmark::internal::Benchmark* b) {
    for (int64_t n : {1000, 100000, 1000000})
        for (int64_t hit : {1, 0}) b->Args({n, hit});
    b->ArgNames({"n", "hit"});
}
void insertArgs(benchmark::internal::Benchmark* b) {
    for (int64_t n : {1000, 100000, 1000000}) b->Args({n});
    b->ArgNames({"n"});
}

BENCHMARK_TEMPLATE(BM_Lookup, Ours<uint64_t>, uint64_t)->Apply(lookupArgs);
BENCHMARK_TEMPLATE(BM_Lookup, Boost<uint64_t>, uint64_t)->Apply(lookupArgs);
BENCHMARK_TEMPLATE(BM_Lookup, Ours<String>, String)->Apply(lookupArgs);
BENCHMARK_TEMPLATE(BM_Lookup, Boost<String>, String)->Apply(lookupArgs);
BENCHMARK_TEMPLATE(BM_Insert, Ours<uint64_t>, uint64_t)->Apply(insertArgs)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Insert, Boost<uint64_t>, uint64_t)->Apply(insertArgs)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Insert, Ours<String>, String)->Apply(insertArgs)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Insert, Boost<String>, String)->Apply(insertArgs)->Unit(benchmark::kMillisecond);

// ---- Memory ----

int64_t heapInUse() { return int64_t(mallinfo2().uordblks); }

// Heap bytes per object: `make(i)` run `count` times, then `drop` once; the figure is taken
// before the drop.
template <class Make, class Drop>
double bytesPer(int64_t count, Make&& make, Drop&& drop) {
    const int64_t before = heapInUse();
    for (int64_t i = 0; i < count; ++i) make(i);
    const double per = double(heapInUse() - before) / double(count);
    drop();
    return per;
}

void BM_Memory(benchmark::State& state) {
    constexpr int64_t kCount = 1000;
    using ks::impl::AttrInfo;
    for (auto _ : state) {
        state.counters["empty_map_bytes"] = double(sizeof(zr::ds::HashMap<String, String>));
        {
            std::vector<AttrInfo*> infos;
            infos.reserve(kCount);
            state.counters["attr_info_bytes"] = bytesPer(
                kCount,
                [&](int64_t) {
                    infos.push_back(new AttrInfo(ks::AttrType::Real));
                    infos.back()->incRef();
                },
                [&] {
                    for (AttrInfo* info : infos) info->decRef();
                    infos.clear();
                });
            // A description as a definition gives it: a label and a help text.
            state.counters["attr_info_labelled_bytes"] = bytesPer(
                kCount,
                [&](int64_t) {
                    infos.push_back(new AttrInfo(ks::AttrType::Real));
                    infos.back()->incRef();
                    infos.back()->labelMap().set("en", "Radius");
                    infos.back()->helpMap().set("en", "The radius of the sphere.");
                },
                [&] {
                    for (AttrInfo* info : infos) info->decRef();
                    infos.clear();
                });
        }
        {
            auto* owner = new AttrInfo(ks::AttrType::Int);
            owner->incRef();
            state.counters["enum_item_bytes"] = bytesPer(
                kCount,
                [&](int64_t i) {
                    kesto_bench::check(state, owner->addEnumItemImpl(i, double(i), "choice", "Choice", "", "en"),
                                       "no enumeration item");
                },
                [&] { owner->decRef(); });
        }
        {
            ks::Scene scene;
            scene.loadDefs("load-core-nodes-only");
            ks::Node node = scene.createNode("sphere", "ball", "");
            std::vector<std::string> names;
            for (int64_t i = 0; i < kCount; ++i) names.push_back("extra" + std::to_string(i));
            state.counters["input_bytes"] = bytesPer(
                kCount,
                [&](int64_t i) {
                    kesto_bench::check(state, bool(node.createInput(names[size_t(i)].c_str(), ks::AttrType::Real)),
                                       "no input");
                },
                [] {});
        }
        {
            ks::Scene scene;
            scene.loadDefs("load-core-nodes-only");
            scene.createNode("sphere", "warm", "");
            state.counters["sphere_node_bytes"] = bytesPer(
                kCount,
                [&](int64_t) {
                    kesto_bench::check(state, bool(scene.createNode("sphere", "ball", "")), "no node");
                },
                [] {});
        }
    }
}
BENCHMARK(BM_Memory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
