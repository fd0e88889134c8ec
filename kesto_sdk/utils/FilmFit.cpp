#include "kesto_sdk/utils/FilmFit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/scene/HandleInputs.h"

namespace zr::kesto_sdk {

namespace {

// The image aspect and the pixel aspect are kept within [0.001, 1000]: a zero or missing height
// would otherwise give an infinite aspect and a film of zero or infinite size. NaN counts as the
// lower bound.
double boundedAspect(double value) { return value >= 0.001 ? std::min(value, 1000.0) : 0.001; }

struct FittedFilm {
    math::Vec2 size;
    bool horizontal;
};

FittedFilm fitFilm(FilmFit fit, math::Vec2 film, math::Vec2 resolution, double pixelAspect) {
    const double a = boundedAspect(resolution.x / resolution.y);
    const double p = boundedAspect(pixelAspect);
    const math::Vec2 keepWidth{film.x, film.x / a / p};
    const math::Vec2 keepHeight{film.y * a * p, film.y};
    const double widthArea = keepWidth.x * keepWidth.y;
    const double heightArea = keepHeight.x * keepHeight.y;
    bool horizontal = true;
    switch (fit) {
        case FilmFit::Vertical: horizontal = false; break;
        case FilmFit::Fill: horizontal = !(widthArea > heightArea); break;
        case FilmFit::Overscan: horizontal = widthArea > heightArea; break;
        default: break;
    }
    return {horizontal ? keepWidth : keepHeight, horizontal};
}

// A size or resolution component: negative values and NaN count as 0.
uint32_t nonNegativePixels(double value) { return uint32_t(std::max(roundToInt32(value > 0.0 ? value : 0.0), 0)); }

}  // namespace

int32_t roundToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(std::lround(value));
}

double iprScaleFactor(Node camera, bool interactive) {
    if (!camera || !interactive) return 1.0;
    Scene scene = camera.scene(false);
    Node settings = scene ? scene.settings(true) : Node();
    const double percent = settings ? impl::inputNamed(settings, "iprScale").asReal(true) : 0.0;
    const double factor = percent * 0.01;
    return factor >= 0.1 ? std::min(factor, 1.0) : 0.1;
}

math::Vec2 fitFilmToResolution(FilmFit fit, math::Vec2 film, math::Vec2 resolution, double pixelAspect) {
    return fitFilm(fit, film, resolution, pixelAspect).size;
}

bool isFilmFitHorizontal(FilmFit fit, math::Vec2 film, math::Vec2 resolution, double pixelAspect) {
    return fitFilm(fit, film, resolution, pixelAspect).horizontal;
}

math::Vec2u renderedResolution(math::Vec2u resolution, bool full) {
    constexpr uint64_t kPreviewPixels = 1920 * 1080;
    // 64 bits: a 65536 x 65536 image must not wrap around to a small pixel count.
    const uint64_t pixels = uint64_t(resolution.x) * resolution.y;
    if (full || pixels <= kPreviewPixels) return resolution;
    const double k = std::sqrt(double(kPreviewPixels) / double(pixels));
    return {uint32_t(resolution.x * k), uint32_t(resolution.y * k)};
}

math::RegionT<int> constrainRegion(math::Vec2u size, math::Vec2i offset, math::Vec2u resolution) {
    // Sizes are read as signed 32-bit values; sums are taken in 64 bits so that none overflows.
    const int64_t rw = int32_t(resolution.x), rh = int32_t(resolution.y);
    int64_t x = std::max(offset.x, 0), y = std::max(offset.y, 0);
    int64_t w = int64_t(int32_t(size.x)) + std::min(offset.x, 0);
    int64_t h = int64_t(int32_t(size.y)) + std::min(offset.y, 0);
    if (w > 0 && h > 0 && x < rw && y < rh) {
        w = std::min(w, rw - x);
        h = std::min(h, rh - y);
    } else {
        w = h = 0;
        x = std::min(x, rw);
        y = std::min(y, rh);
    }
    return {int(std::max<int64_t>(w, 0)), int(std::max<int64_t>(h, 0)), int(std::max<int64_t>(x, 0)),
            int(std::max<int64_t>(y, 0))};
}

math::RegionT<int> constrainRegion(math::Vec2 size, math::Vec2 offset, math::Vec2 resolution) {
    return constrainRegion(math::Vec2u{nonNegativePixels(size.x), nonNegativePixels(size.y)},
                           math::Vec2i{roundToInt32(offset.x), roundToInt32(offset.y)},
                           math::Vec2u{nonNegativePixels(resolution.x), nonNegativePixels(resolution.y)});
}

}  // namespace zr::kesto_sdk
