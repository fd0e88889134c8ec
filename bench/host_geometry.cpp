// The sun and the oriented box, the two host utilities that compute more than they look up:
//   SunAngles:     computeSunAngles from a Julian date (calendar conversion, the full solar
//                  position with nutation, parallax and refraction); the date moves each call.
//   ObbMinimum/N:  computeObb's minimum-volume box of N points spread in a turned, squashed ball
//                  (hull, edge-pair search on four worker threads; CPU time of all threads).
//   ObbPrincipal/N: computeObb's principal-axes box of N such points (limit 0).
// The complexity fits report how the time grows with N.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/BenchCheck.h"
#include "kesto_sdk/api/kesto_sdk.h"

namespace {

namespace ks = zr::kesto_sdk;

std::vector<zr::math::Vec3f> cloud(int64_t n) {
    std::mt19937 rng(7);
    std::normal_distribution<float> normal;
    std::vector<zr::math::Vec3f> points;
    points.reserve(size_t(n));
    const float c = std::cos(0.6f), s = std::sin(0.6f);
    while (int64_t(points.size()) < n) {
        const float x = normal(rng), y = normal(rng), z = normal(rng);
        const float r = std::sqrt(x * x + y * y + z * z);
        if (r == 0.f) continue;
        const float scale = std::cbrt(std::uniform_real_distribution<float>(0.f, 1.f)(rng)) / r;
        const float px = 3.f * x * scale, py = 1.f * y * scale, pz = 0.5f * z * scale;
        points.push_back({c * px - s * py, s * px + c * py, pz});
    }
    return points;
}

zr::BufRef viewOf(std::vector<zr::math::Vec3f>& points) {
    return zr::BufRef{points.data(), zr::DataType::Vec3f, points.size(), 0, 0, false};
}

void SunAngles(benchmark::State& state) {
    double jd = 2460000.5;
    for (auto _ : state) {
        const zr::math::VecT<2, double> angles = ks::computeSunAngles(jd, 48.1, 11.6);
        if (!kesto_bench::check(state, angles.x != 0.0 || angles.y != 0.0, "no sun position")) break;
        benchmark::DoNotOptimize(angles);
        jd += 0.013;
    }
}
BENCHMARK(SunAngles);

void ObbMinimum(benchmark::State& state) {
    std::vector<zr::math::Vec3f> points = cloud(state.range(0));
    for (auto _ : state) {
        const zr::math::ObbT<double> box = ks::computeObb(viewOf(points), state.range(0));
        if (!kesto_bench::check(state, box.extents.x > 0.0, "no box")) break;
        benchmark::DoNotOptimize(box);
    }
    state.SetComplexityN(state.range(0));
}
// The work runs on worker threads: CPU time is that of the whole process.
BENCHMARK(ObbMinimum)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Complexity();

void ObbPrincipal(benchmark::State& state) {
    std::vector<zr::math::Vec3f> points = cloud(state.range(0));
    for (auto _ : state) {
        const zr::math::ObbT<double> box = ks::computeObb(viewOf(points), 0);
        if (!kesto_bench::check(state, box.extents.x > 0.0, "no box")) break;
        benchmark::DoNotOptimize(box);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(ObbPrincipal)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
