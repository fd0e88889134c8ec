#include "kesto_sdk/utils/internal/ColorProcessors.h"

#include <algorithm>
#include <memory>

#include <OpenImageIO/fmath.h>
#include <OpenImageIO/simd.h>

#include "kesto_sdk/utils/TransferCurves.h"

namespace zr::kesto_sdk::impl {

namespace {

using OIIO::simd::vfloat4;

// The pixel layout of one apply call, with OpenImageIO's automatic strides made explicit.
struct Layout {
    int width, height, channels;
    OIIO::stride_t chan, x, y;

    Layout(int w, int h, int c, OIIO::stride_t cs, OIIO::stride_t xs, OIIO::stride_t ys)
        : width(w), height(h), channels(c), chan(cs), x(xs), y(ys) {
        if (chan == OIIO::AutoStride) chan = OIIO::stride_t(sizeof(float));
        if (x == OIIO::AutoStride) x = chan * channels;
        if (y == OIIO::AutoStride) y = x * width;
    }
    char* pixel(float* data, int px, int py) const { return reinterpret_cast<char*>(data) + py * y + px * x; }
};

// The exact form: the curve on each of the first three channels of every pixel.
template <float (*Curve)(float)>
void applyExact(float* data, const Layout& l) {
    const int n = std::min(l.channels, 3);
    for (int py = 0; py < l.height; ++py)
        for (int px = 0; px < l.width; ++px) {
            char* p = l.pixel(data, px, py);
            for (int c = 0; c < n; ++c) {
                float* v = reinterpret_cast<float*>(p + c * l.chan);
                *v = Curve(*v);
            }
        }
}

// The sRGB curves on four lanes at once, with OpenImageIO's approximate power. Both branches are
// computed and the threshold test picks one per lane (the power's base is clamped to positive
// normal floats, so a lane that takes the linear branch cannot poison the other).
OIIO_FORCEINLINE vfloat4 srgbToLinear4(const vfloat4& x) {
    const vfloat4 power = OIIO::fast_pow_pos(x * (1.0f / 1.055f) + vfloat4(0.055f / 1.055f), 2.4f);
    return OIIO::simd::select(x > vfloat4(0.04045f), power, x * (1.0f / 12.92f));
}

OIIO_FORCEINLINE vfloat4 linearToSrgb4(const vfloat4& x) {
    const vfloat4 power = OIIO::fast_pow_pos(x, 1.0f / 2.4f) * 1.055f - vfloat4(0.055f);
    return OIIO::simd::select(x > vfloat4(0.0031308f), power, x * 12.92f);
}

// The vector form for packed pixels: red, green and blue of a pixel as the first three lanes of
// one vector. Rows of four-channel pixels side by side go four pixels at a time, turned so that
// one vector holds the reds, one the greens and one the blues: the same arithmetic per value,
// with no lane spent on alpha, which is put back untouched.
template <vfloat4 (*Curve4)(const vfloat4&)>
void applyPacked(float* data, const Layout& l) {
    const bool fourAcross = l.channels == 4 && l.x == OIIO::stride_t(4 * sizeof(float));
    for (int py = 0; py < l.height; ++py) {
        int px = 0;
        if (fourAcross) {
            for (float* p = reinterpret_cast<float*>(l.pixel(data, 0, py)); px + 4 <= l.width; px += 4, p += 16) {
                vfloat4 r, g, b, a;
                OIIO::simd::transpose(vfloat4(p), vfloat4(p + 4), vfloat4(p + 8), vfloat4(p + 12), r, g, b, a);
                vfloat4 p0, p1, p2, p3;
                OIIO::simd::transpose(Curve4(r), Curve4(g), Curve4(b), a, p0, p1, p2, p3);
                p0.store(p);
                p1.store(p + 4);
                p2.store(p + 8);
                p3.store(p + 12);
            }
        }
        for (; px < l.width; ++px) {
            float* p = reinterpret_cast<float*>(l.pixel(data, px, py));
            vfloat4 v;
            v.load(p, 3);
            Curve4(v).store(p, 3);
        }
    }
}

template <vfloat4 (*Curve4)(const vfloat4&), float (*Curve)(float)>
void applySrgb(float* data, const Layout& l) {
    if (std::min(l.channels, 3) == 3 && l.chan == OIIO::stride_t(sizeof(float)))
        applyPacked<Curve4>(data, l);
    else
        applyExact<Curve>(data, l);
}

// One shared instance of each built-in processor, made on first use.
template <class Processor>
const OIIO::ColorProcessorHandle& builtIn() {
    static const OIIO::ColorProcessorHandle instance = std::make_shared<Processor>();
    return instance;
}

bool sameName(const String& a, const char* b) { return a.compareNoCase(String(b)) == 0; }

}  // namespace

void ColorProcessor_sRGB_to_linear::apply(float* data, int width, int height, int channels, OIIO::stride_t chanstride,
                                          OIIO::stride_t xstride, OIIO::stride_t ystride) const {
    applySrgb<srgbToLinear4, srgbToLinear>(data, Layout(width, height, channels, chanstride, xstride, ystride));
}

void ColorProcessor_linear_to_sRGB::apply(float* data, int width, int height, int channels, OIIO::stride_t chanstride,
                                          OIIO::stride_t xstride, OIIO::stride_t ystride) const {
    applySrgb<linearToSrgb4, linearToSrgb>(data, Layout(width, height, channels, chanstride, xstride, ystride));
}

void ColorProcessor_Rec709_to_linear::apply(float* data, int width, int height, int channels,
                                            OIIO::stride_t chanstride, OIIO::stride_t xstride,
                                            OIIO::stride_t ystride) const {
    applyExact<rec709ToLinear>(data, Layout(width, height, channels, chanstride, xstride, ystride));
}

void ColorProcessor_linear_to_Rec709::apply(float* data, int width, int height, int channels,
                                            OIIO::stride_t chanstride, OIIO::stride_t xstride,
                                            OIIO::stride_t ystride) const {
    applyExact<linearToRec709>(data, Layout(width, height, channels, chanstride, xstride, ystride));
}

OIIO::ColorProcessorHandle colorProcessor(const OIIO::ColorConfig& config, const String& from, const String& to,
                                          const String& contextKey, const String& contextValue) {
    if (sameName(from, "sRGB") && sameName(to, "linear")) return builtIn<ColorProcessor_sRGB_to_linear>();
    if (sameName(from, "linear") && sameName(to, "sRGB")) return builtIn<ColorProcessor_linear_to_sRGB>();
    if (sameName(from, "Rec709") && sameName(to, "linear")) return builtIn<ColorProcessor_Rec709_to_linear>();
    if (sameName(from, "linear") && sameName(to, "Rec709")) return builtIn<ColorProcessor_linear_to_Rec709>();
    try {
        return config.createColorProcessor(OIIO::string_view(from.buf(), from.len()),
                                           OIIO::string_view(to.buf(), to.len()),
                                           OIIO::string_view(contextKey.buf(), contextKey.len()),
                                           OIIO::string_view(contextValue.buf(), contextValue.len()));
    } catch (...) {
        // A processor that cannot be built is no processor; the callers say what that means.
        return {};
    }
}

}  // namespace zr::kesto_sdk::impl
