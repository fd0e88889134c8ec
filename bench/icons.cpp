// The node icons: findSvg's first lookup of each icon (inflating it) and its cached lookups, and
// rendering a 288-frame icon at 64 x 64 through the library next to librsvg and cairo drawing
// the same text at the same size directly: the ratio of the two is the library's overhead.

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <string>

#include "bench/BenchCheck.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/icons/NodeIcons.h"

namespace {

using zr::String;
using zr::kesto_sdk::Scene;
using zr::kesto_sdk::Svg;

// Every icon's first lookup, once per process: a cached answer cannot be timed again, so this
// runs one iteration over all 152 and reports the time per icon.
void BM_FindSvgCold(benchmark::State& state) {
    const zr::StringVector names = Scene::svgIconNames();
    const uint64_t count = zr::kesto_sdk::impl::nodeIconCount();
    for (auto _ : state) {
        bool everyIcon = true;
        for (uint64_t i = 0; i < count; ++i) {
            const String text = Scene::findSvg(names[i] + "_svg");
            everyIcon = everyIcon && !text.isEmpty();
            benchmark::DoNotOptimize(text.buf());
        }
        if (!kesto_bench::check(state, everyIcon, "an icon was not found")) break;
    }
    state.SetItemsProcessed(int64_t(count));
    state.counters["per_icon"] = benchmark::Counter(double(count), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FindSvgCold)->Iterations(1)->Unit(benchmark::kMicrosecond);

void BM_FindSvgWarm(benchmark::State& state) {
    const String name("areaLight");
    if (!kesto_bench::check(state, !Scene::findSvg(name).isEmpty(), "no icon")) return;
    for (auto _ : state) {
        const String text = Scene::findSvg(name);
        if (!kesto_bench::check(state, text.len() >= 100, "the icon came back empty")) break;
        benchmark::DoNotOptimize(text.buf());
    }
}
BENCHMARK(BM_FindSvgWarm);

constexpr int kSize = 64;
const char* const kIcon = "material";

void BM_RenderSvgLibrary(benchmark::State& state) {
    for (auto _ : state) {
        Svg svg = Scene::renderSvg(String(kIcon), kSize, kSize, 0u, true);
        if (!kesto_bench::check(state, svg.ok() && svg.xres() == kSize, "not rendered")) break;
        benchmark::DoNotOptimize(svg.buf().ptr);
    }
}
BENCHMARK(BM_RenderSvgLibrary)->Unit(benchmark::kMicrosecond);

// librsvg alone: parse the same text, draw it scaled into a 64 x 64 cairo surface.
void BM_RenderSvgLibrsvg(benchmark::State& state) {
    const String text = Scene::findSvg(String(kIcon));
    for (auto _ : state) {
        RsvgHandle* handle =
            rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.buf()), text.len(), nullptr);
        if (!kesto_bench::check(state, handle != nullptr, "not parsed")) break;
        double w = 0, h = 0;
        rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, kSize / w, kSize / h);
        const RsvgRectangle viewport{0, 0, w, h};
        const bool rendered = rsvg_handle_render_document(handle, cr, &viewport, nullptr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        g_object_unref(handle);
        if (!kesto_bench::check(state, rendered, "not rendered")) break;
    }
}
BENCHMARK(BM_RenderSvgLibrsvg)->Unit(benchmark::kMicrosecond);

}  // namespace
