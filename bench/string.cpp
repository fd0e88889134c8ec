// Hash throughput against memcpy of the same buffer, and building Strings from short names
// against std::string.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/values/Hash.h"
#include "core/values/String.h"

namespace {

// Fills n bytes with (i * 131 + 7) mod 256; because 131 is odd, each run of 256 bytes holds every
// byte value once (i = 0 gives 7, i = 1 gives 138, i = 2 gives 13).
std::vector<char> patternBytes(size_t n) {
    std::vector<char> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 131 + 7) & 255);
    return bytes;
}

void hashBytes(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    std::vector<char> input = patternBytes(size);
    // DoNotOptimize keeps the hash call from being dropped, and bytes per second come from
    // iterations times size.
    for (auto _ : state) benchmark::DoNotOptimize(zr::hash(input.data(), size));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

void copyBytes(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    std::vector<char> input = patternBytes(size);
    std::vector<char> output(size);
    for (auto _ : state) {
        std::memcpy(output.data(), input.data(), size);
        // ClobberMemory makes the compiler treat the copy as observed, since output is never read.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

// 64 distinct identifier-like names of the given length, so the loop is not one cached text.
std::vector<std::string> names(size_t length) {
    std::vector<std::string> out;
    for (int i = 0; i < 64; ++i) {
        // A prefix of "node_", the index and "_" keeps the 64 names distinct; letters pad it to
        // length, and resize cuts it when the prefix is already longer (length 8, i = 5: "node_5_"
        // plus 'a' + (7 * 7 + 5) % 26 = 'c' gives "node_5_c").
        std::string name = "node_" + std::to_string(i) + "_";
        while (name.size() < length) name += static_cast<char>('a' + (name.size() * 7 + i) % 26);
        name.resize(length);
        out.push_back(name);
    }
    return out;
}

void buildString(benchmark::State& state) {
    const size_t length = static_cast<size_t>(state.range(0));
    std::vector<std::string> source = names(length);
    size_t i = 0;
    for (auto _ : state) {
        // i & 63 walks the 64 names in turn, and using s.hash() keeps the String from being
        // dropped; whatever hash() costs is timed too.
        zr::String s(source[i++ & 63].data(), length);
        benchmark::DoNotOptimize(s.hash());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void buildStdString(benchmark::State& state) {
    const size_t length = static_cast<size_t>(state.range(0));
    std::vector<std::string> source = names(length);
    size_t i = 0;
    for (auto _ : state) {
        // The std::string side only touches data(), so it carries no hashing.
        std::string s(source[i++ & 63].data(), length);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// Registered pairwise so that each size shows hash and memcpy next to each other.
const bool registered = [] {
    // 16 and 256 bytes, 64 KiB and 1 MiB.
    for (int64_t size : {int64_t(16), int64_t(256), int64_t(64) << 10, int64_t(1) << 20}) {
        benchmark::RegisterBenchmark("hash", hashBytes)->Arg(size);
        benchmark::RegisterBenchmark("memcpy", copyBytes)->Arg(size);
    }
    for (int64_t length : {8, 16, 24, 32}) {
        benchmark::RegisterBenchmark("zr::String(name)", buildString)->Arg(length);
        benchmark::RegisterBenchmark("std::string(name)", buildStdString)->Arg(length);
    }
    // The lambda runs during static initialization, before the benchmarks are listed; the bool
    // only gives it something to initialize.
    return true;
}();

}  // namespace
