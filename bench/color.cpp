// Converting a 4096x2160 RGBA8 picture from sRGB to linear and back in place: through the
// library's own processors (ColorConfig::transform), through OpenImageIO's colorconvert with its
// own built-in sRGB transform on the same buffer, and with a plain 256-entry lookup table, the
// floor for 8-bit input. Every iteration starts from the same pixels.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <OpenImageIO/color.h>
#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>

#include "bench/BenchCheck.h"
#include "kesto_sdk/api/ColorConfig.h"
#include "kesto_sdk/utils/TransferCurves.h"
#include "kesto_sdk/utils/internal/ColorConfigState.h"
#include "kesto_sdk/utils/internal/ColorProcessors.h"

namespace {

using zr::kesto_sdk::ColorConfig;
using zr::kesto_sdk::Image;

constexpr int kWidth = 4096, kHeight = 2160;

// A picture with every 8-bit code in every channel, and a copy to start each iteration from.
struct Picture {
    std::vector<zr::math::Rgba8> original, pixels;
    std::vector<zr::math::Rgbf> floats;
    Picture() : original(size_t(kWidth) * kHeight), floats(1) {
        uint32_t state = 12345;
        for (zr::math::Rgba8& p : original) {
            state = state * 1664525u + 1013904223u;
            p = {uint8_t(state >> 24), uint8_t(state >> 16), uint8_t(state >> 8), uint8_t(state)};
        }
        pixels = original;
    }
    void restore() { std::memcpy(pixels.data(), original.data(), pixels.size() * sizeof(pixels[0])); }
    // A checksum of the colour channels, so a conversion that did nothing is seen.
    uint64_t sum() const {
        uint64_t s = 0;
        for (const zr::math::Rgba8& p : pixels) s += p.r + 3u * p.g + 7u * p.b;
        return s;
    }
    Image image() { return Image(kWidth, kHeight, pixels.data(), floats.data()); }
};

Picture& picture() {
    static Picture p;
    return p;
}

// Times `forward` then `back` on the picture, each iteration from the original pixels; checks
// (untimed) that the forward conversion changed them.
template <class Forward, class Back>
void timeRoundTrip(benchmark::State& state, Forward forward, Back back) {
    Picture& p = picture();
    p.restore();
    const uint64_t original = p.sum();
    for (auto _ : state) {
        state.PauseTiming();
        p.restore();
        state.ResumeTiming();
        if (!kesto_bench::check(state, forward(p), "the forward conversion failed")) break;
        state.PauseTiming();
        if (!kesto_bench::check(state, p.sum() != original, "the conversion did not change the pixels")) break;
        state.ResumeTiming();
        if (!kesto_bench::check(state, back(p), "the backward conversion failed")) break;
        benchmark::DoNotOptimize(p.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * 2 * int64_t(kWidth) * kHeight);
}

void BM_RoundTrip_OwnProcessors(benchmark::State& state) {
    ::unsetenv("OCIO");
    ColorConfig::loadOcioConfig("");
    timeRoundTrip(
        state, [](Picture& p) { return ColorConfig::transform(p.image(), "sRGB", "linear"); },
        [](Picture& p) { return ColorConfig::transform(p.image(), "linear", "sRGB"); });
}
BENCHMARK(BM_RoundTrip_OwnProcessors)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RoundTrip_OiioColorconvert(benchmark::State& state) {
    ::unsetenv("OCIO");
    // OpenImageIO's own configuration without OCIO: its built-in sRGB and linear transforms.
    OIIO::ColorConfig config("ocio://studio-config-latest");
    const OIIO::ImageSpec spec(kWidth, kHeight, 4, OIIO::TypeDesc::UINT8);
    const auto convert = [&](Picture& p, const char* from, const char* to) {
        OIIO::ImageBuf buf(spec, static_cast<void*>(p.pixels.data()));
        return OIIO::ImageBufAlgo::colorconvert(buf, buf, from, to, false, "", "", &config);
    };
    timeRoundTrip(
        state, [&](Picture& p) { return convert(p, "sRGB", "linear"); },
        [&](Picture& p) { return convert(p, "linear", "sRGB"); });
}
BENCHMARK(BM_RoundTrip_OiioColorconvert)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both conversions on the calling thread alone, so that the pool's scheduling on a busy machine
// does not hide the difference: OpenImageIO's colorconvert, once with the library's processors
// and once with its own built-in ones.
void BM_RoundTrip_OneThread_OwnProcessors(benchmark::State& state) {
    ::unsetenv("OCIO");
    ColorConfig::loadOcioConfig("");
    const auto config = zr::kesto_sdk::impl::oiioColorConfig();
    const auto in = zr::kesto_sdk::impl::colorProcessor(*config, "sRGB", "linear", "", "");
    const auto out = zr::kesto_sdk::impl::colorProcessor(*config, "linear", "sRGB", "", "");
    const OIIO::ImageSpec spec(kWidth, kHeight, 4, OIIO::TypeDesc::UINT8);
    const auto convert = [&](Picture& p, const OIIO::ColorProcessor* processor) {
        OIIO::ImageBuf buf(spec, static_cast<void*>(p.pixels.data()));
        return OIIO::ImageBufAlgo::colorconvert(buf, buf, processor, false, {}, 1);
    };
    timeRoundTrip(
        state, [&](Picture& p) { return convert(p, in.get()); }, [&](Picture& p) { return convert(p, out.get()); });
}
BENCHMARK(BM_RoundTrip_OneThread_OwnProcessors)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RoundTrip_OneThread_OiioColorconvert(benchmark::State& state) {
    ::unsetenv("OCIO");
    OIIO::ColorConfig config("ocio://studio-config-latest");
    const OIIO::ImageSpec spec(kWidth, kHeight, 4, OIIO::TypeDesc::UINT8);
    const auto convert = [&](Picture& p, const char* from, const char* to) {
        OIIO::ImageBuf buf(spec, static_cast<void*>(p.pixels.data()));
        return OIIO::ImageBufAlgo::colorconvert(buf, buf, from, to, false, "", "", &config, {}, 1);
    };
    timeRoundTrip(
        state, [&](Picture& p) { return convert(p, "sRGB", "linear"); },
        [&](Picture& p) { return convert(p, "linear", "sRGB"); });
}
BENCHMARK(BM_RoundTrip_OneThread_OiioColorconvert)->Unit(benchmark::kMillisecond)->UseRealTime();

// Eight-bit in, eight-bit out: one table per direction, made from the exact curves.
void BM_RoundTrip_LookupTable(benchmark::State& state) {
    uint8_t toLinear[256], toSrgb[256];
    for (int i = 0; i < 256; ++i) {
        toLinear[i] = uint8_t(std::lround(zr::kesto_sdk::srgbToLinear(float(i) / 255.0f) * 255.0f));
        toSrgb[i] = uint8_t(std::lround(zr::kesto_sdk::linearToSrgb(float(i) / 255.0f) * 255.0f));
    }
    const auto apply = [](Picture& p, const uint8_t* table) {
        for (zr::math::Rgba8& px : p.pixels) {
            px.r = table[px.r];
            px.g = table[px.g];
            px.b = table[px.b];
        }
        return true;
    };
    timeRoundTrip(
        state, [&](Picture& p) { return apply(p, toLinear); }, [&](Picture& p) { return apply(p, toSrgb); });
}
BENCHMARK(BM_RoundTrip_LookupTable)->Unit(benchmark::kMillisecond)->UseRealTime();

// The processors alone, on one float scanline of the picture (RGBA, as colorconvert hands it
// over): the part of the conversion that the processor decides.
void timeScanline(benchmark::State& state, const OIIO::ColorProcessor& in, const OIIO::ColorProcessor& out) {
    std::vector<float> row(size_t(kWidth) * 4);
    for (size_t i = 0; i < row.size(); ++i) row[i] = float(i % 251) / 250.0f;
    const std::vector<float> original = row;
    const OIIO::stride_t x = 4 * sizeof(float);
    for (auto _ : state) {
        in.apply(row.data(), kWidth, 1, 4, sizeof(float), x, kWidth * x);
        out.apply(row.data(), kWidth, 1, 4, sizeof(float), x, kWidth * x);
        benchmark::DoNotOptimize(row.data());
    }
    kesto_bench::check(state, std::fabs(row[1000] - original[1000]) <= 1e-3f, "the round trip lost the values");
    state.SetItemsProcessed(state.iterations() * 2 * int64_t(kWidth));
}

void BM_Scanline_OwnProcessors(benchmark::State& state) {
    const zr::kesto_sdk::impl::ColorProcessor_sRGB_to_linear in;
    const zr::kesto_sdk::impl::ColorProcessor_linear_to_sRGB out;
    timeScanline(state, in, out);
}
BENCHMARK(BM_Scanline_OwnProcessors);

void BM_Scanline_OiioProcessors(benchmark::State& state) {
    ::unsetenv("OCIO");
    const OIIO::ColorConfig config("ocio://studio-config-latest");
    const OIIO::ColorProcessorHandle in = config.createColorProcessor("sRGB", "linear");
    const OIIO::ColorProcessorHandle out = config.createColorProcessor("linear", "sRGB");
    if (!kesto_bench::check(state, in && out, "OpenImageIO has no built-in sRGB processors")) return;
    timeScanline(state, *in, *out);
}
BENCHMARK(BM_Scanline_OiioProcessors);

}  // namespace
