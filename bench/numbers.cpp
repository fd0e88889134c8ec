// Real-number text, the path of every number in a text scene file: String::format and
// String::parse of 1M doubles beside std::to_chars / std::from_chars on the same values.
// Run with --benchmark_counters_tabular=true; compare items_per_second row by row.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "core/values/PcgRng.h"
#include "core/values/String.h"

namespace {

constexpr size_t kCount = 1000000;

// Scene-like values: signed, spread over magnitudes 1e-4 to 1e5.
const std::vector<double>& values() {
    static const std::vector<double> data = [] {
        std::vector<double> v(kCount);
        zr::PcgRng rng(2026, 4);
        for (double& x : v) x = (rng.uniformDouble() * 2 - 1) * std::pow(10.0, int(rng.uniformUInt(10)) - 4);
        return v;
    }();
    return data;
}

// The texts String::format makes.
const std::vector<zr::String>& texts() {
    static const std::vector<zr::String> data = [] {
        std::vector<zr::String> t;
        t.reserve(kCount);
        for (double x : values()) t.push_back(zr::String::format(x));
        return t;
    }();
    return data;
}

void setUp(const benchmark::State&) {
    values();
    texts();
}

void BM_Format_String(benchmark::State& state) {
    const auto& v = values();
    for (auto _ : state) {
        for (double x : v) {
            zr::String text = zr::String::format(x);
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kCount));
}

// Like for like: the same 12 fixed decimals, into a stack buffer, no String.
void BM_Format_ToCharsFixed12(benchmark::State& state) {
    const auto& v = values();
    char buffer[400];
    for (auto _ : state) {
        for (double x : v) {
            auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 12);
            benchmark::DoNotOptimize(result.ptr);
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kCount));
}

// The shortest round-trip text, the fastest standard conversion.
void BM_Format_ToCharsShortest(benchmark::State& state) {
    const auto& v = values();
    char buffer[400];
    for (auto _ : state) {
        for (double x : v) {
            auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
            benchmark::DoNotOptimize(result.ptr);
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kCount));
}

void BM_Parse_String(benchmark::State& state) {
    const auto& t = texts();
    for (auto _ : state) {
        for (const zr::String& text : t) {
            double x;
            bool ok = zr::String::parse(text, x);
            benchmark::DoNotOptimize(ok);
            benchmark::DoNotOptimize(x);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kCount));
}

// The same texts in the same memory (the String bodies), read by from_chars alone.
void BM_Parse_FromChars(benchmark::State& state) {
    const auto& t = texts();
    for (auto _ : state) {
        for (const zr::String& text : t) {
            double x;
            auto result = std::from_chars(text.buf(), text.buf() + text.len(), x);
            benchmark::DoNotOptimize(result.ptr);
            benchmark::DoNotOptimize(x);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kCount));
}

#define NUMBERS_BENCH(fn) BENCHMARK(fn)->Setup(setUp)->Unit(benchmark::kMillisecond)->ThreadRange(1, 4)->UseRealTime()
NUMBERS_BENCH(BM_Format_String);
NUMBERS_BENCH(BM_Format_ToCharsFixed12);
NUMBERS_BENCH(BM_Format_ToCharsShortest);
NUMBERS_BENCH(BM_Parse_String);
NUMBERS_BENCH(BM_Parse_FromChars);

}  // namespace
