// Attribute values on the paths every input read and every node hash takes: a Real read as an
// Int, a Vec3 read as an Rgba, and the hash of a Buffer value of 1M floats, each beside a plain
// loop doing the same arithmetic on bare numbers. Compare items_per_second pair by pair.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/values/Hash.h"
#include "core/values/PcgRng.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "kesto_sdk/attrs/AttrValue.h"

namespace {

using zr::kesto_sdk::impl::AttrValue;

// Enough values to leave the first-level cache, few enough to keep the records in the last one.
constexpr size_t kCount = 16384;
constexpr size_t kBufferCount = 1000000;

std::vector<double> reals() {
    std::vector<double> v(kCount);
    zr::PcgRng rng(2026, 13);
    for (double& x : v) x = (rng.uniformDouble() * 2 - 1) * 1e6;
    return v;
}

// Colours, half of them in 0-1 and half in 0-255.
std::vector<zr::math::Vec3> colours() {
    std::vector<zr::math::Vec3> v(kCount);
    zr::PcgRng rng(2026, 14);
    for (size_t i = 0; i < kCount; ++i) {
        const double scale = i % 2 ? 255.0 : 1.0;
        v[i] = {rng.uniformDouble() * scale, rng.uniformDouble() * scale, rng.uniformDouble() * scale};
    }
    return v;
}

void BM_RealToInt_AttrValue(benchmark::State& state) {
    std::vector<AttrValue> values;
    for (double x : reals()) values.emplace_back(x);
    for (auto _ : state) {
        int64_t sum = 0;
        for (const AttrValue& v : values) {
            int64_t out;
            v.readInt(out);
            sum += out;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kCount));
}

// Rounding half away from zero, without the type test or the range checks.
void BM_RealToInt_Plain(benchmark::State& state) {
    const std::vector<double> values = reals();
    for (auto _ : state) {
        int64_t sum = 0;
        for (double x : values) sum += static_cast<int64_t>(std::round(x));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kCount));
}

void BM_Vec3ToRgba_AttrValue(benchmark::State& state) {
    std::vector<AttrValue> values;
    for (const auto& c : colours()) values.emplace_back(c);
    for (auto _ : state) {
        double sum = 0;
        for (const AttrValue& v : values) {
            zr::math::Rgba out;
            v.readRgba(out);
            sum += out.r + out.g + out.b + out.a;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kCount));
}

// Alpha 1, then all four scaled by 1/255 when a component exceeds 1.
void BM_Vec3ToRgba_Plain(benchmark::State& state) {
    const std::vector<zr::math::Vec3> values = colours();
    for (auto _ : state) {
        double sum = 0;
        for (const auto& c : values) {
            zr::math::Rgba out{c.x, c.y, c.z, 1.0};
            if (c.x > 1 || c.y > 1 || c.z > 1) {
                out.r *= 0.00392156862745098;
                out.g *= 0.00392156862745098;
                out.b *= 0.00392156862745098;
                out.a *= 0.00392156862745098;
            }
            sum += out.r + out.g + out.b + out.a;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kCount));
}

std::vector<float> bufferData() {
    std::vector<float> data(kBufferCount);
    zr::PcgRng rng(2026, 15);
    for (float& x : data) x = rng.uniformFloat();
    return data;
}

void BM_BufferHash_AttrValue(benchmark::State& state) {
    std::vector<float> data = bufferData();
    const AttrValue value(zr::BufRef{data.data(), zr::DataType::Float, kBufferCount});
    const zr::StringVector skip;
    for (auto _ : state) benchmark::DoNotOptimize(value.hash(skip));
    state.SetBytesProcessed(int64_t(state.iterations() * kBufferCount * sizeof(float)));
}

// The bytes alone through the same hash function.
void BM_BufferHash_Plain(benchmark::State& state) {
    const std::vector<float> data = bufferData();
    const auto* bytes = reinterpret_cast<const char*>(data.data());
    for (auto _ : state) benchmark::DoNotOptimize(zr::hash(bytes, kBufferCount * sizeof(float)));
    state.SetBytesProcessed(int64_t(state.iterations() * kBufferCount * sizeof(float)));
}

BENCHMARK(BM_RealToInt_AttrValue);
BENCHMARK(BM_RealToInt_Plain);
BENCHMARK(BM_Vec3ToRgba_AttrValue);
BENCHMARK(BM_Vec3ToRgba_Plain);
BENCHMARK(BM_BufferHash_AttrValue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BufferHash_Plain)->Unit(benchmark::kMicrosecond);

}  // namespace
