#include "kesto_sdk/utils/TransferCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "kesto_sdk/utils/internal/ColorProcessors.h"

namespace zr::kesto_sdk::test {
namespace {

// The published curves, in double precision: sRGB after IEC 61966-2-1, Rec. 709 after the
// ITU-R BT.709 opto-electronic transfer function and its inverse.
double publishedSrgbToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double publishedLinearToSrgb(double l) { return l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055; }
double publishedRec709ToLinear(double v) { return v < 0.081 ? v / 4.5 : std::pow((v + 0.099) / 1.099, 1 / 0.45); }
double publishedLinearToRec709(double l) { return l < 0.018 ? 4.5 * l : 1.099 * std::pow(l, 0.45) - 0.099; }

struct CurvePair {
    const char* name;
    float (*curve)(float);
    double (*published)(double);
};

const CurvePair kCurves[] = {
    {"sRGB to linear", srgbToLinear, publishedSrgbToLinear},
    {"linear to sRGB", linearToSrgb, publishedLinearToSrgb},
    {"Rec709 to linear", rec709ToLinear, publishedRec709ToLinear},
    {"linear to Rec709", linearToRec709, publishedLinearToRec709},
};

TEST(TransferCurves, FollowThePublishedFormulasAcrossTheUnitRange) {
    for (const CurvePair& pair : kCurves)
        for (int i = 0; i <= 4096; ++i) {
            const float x = float(i) / 4096.0f;
            const double want = pair.published(double(x));
            EXPECT_NEAR(pair.curve(x), want, 2e-7 + 4e-7 * std::fabs(want)) << pair.name << " at " << x;
        }
}

TEST(TransferCurves, BreakpointsTakeTheBranchTheStandardsGive) {
    struct Row {
        const char* what;
        float got, want;
    };
    const Row rows[] = {
        // sRGB: the linear segment includes its end point in both directions.
        {"sRGB 0.04045 is linear", srgbToLinear(0.04045f), 0.04045f * (1.0f / 12.92f)},
        {"sRGB just above 0.04045 is a power",
         srgbToLinear(std::nextafter(0.04045f, 1.0f)),
         powf(std::nextafter(0.04045f, 1.0f) * (1.0f / 1.055f) + 0.055f / 1.055f, 2.4f)},
        {"linear 0.0031308 is linear", linearToSrgb(0.0031308f), 0.0031308f * 12.92f},
        {"linear just above 0.0031308 is a power", linearToSrgb(std::nextafter(0.0031308f, 1.0f)),
         1.055f * powf(std::nextafter(0.0031308f, 1.0f), 1.0f / 2.4f) - 0.055f},
        // Rec. 709: the power segment starts at its breakpoint.
        {"Rec709 0.081 is a power", rec709ToLinear(0.081f), powf(0.081f * (1.0f / 1.099f) + 0.099f / 1.099f, 1.0f / 0.45f)},
        {"Rec709 just below 0.081 is linear", rec709ToLinear(std::nextafter(0.081f, 0.0f)),
         std::nextafter(0.081f, 0.0f) * (1.0f / 4.5f)},
        {"linear 0.018 is a power", linearToRec709(0.018f), 1.099f * powf(0.018f, 0.45f) - 0.099f},
        {"linear just below 0.018 is linear", linearToRec709(std::nextafter(0.018f, 0.0f)),
         std::nextafter(0.018f, 0.0f) * 4.5f},
        // The ends of the range.
        {"sRGB 0", srgbToLinear(0.0f), 0.0f},
        {"sRGB 1", srgbToLinear(1.0f), 1.0f},
        {"Rec709 1", rec709ToLinear(1.0f), 1.0f},
        {"linear 1 to Rec709", linearToRec709(1.0f), 1.0f},
    };
    for (const Row& row : rows) EXPECT_FLOAT_EQ(row.got, row.want) << row.what;
    // The branches meet: no visible step at either breakpoint (Rec. 709's rounded constants
    // leave a step of about 5e-5).
    EXPECT_NEAR(srgbToLinear(0.04045f), publishedSrgbToLinear(0.040451), 1e-6);
    EXPECT_NEAR(rec709ToLinear(0.081f), 0.018, 1e-4);
}

// Eight-bit codes survive the round trip through linear light: decode, encode, quantise.
TEST(TransferCurves, EightBitCodesRoundTrip) {
    for (int code = 0; code < 256; ++code) {
        const float v = float(code) / 255.0f;
        EXPECT_EQ(std::lround(linearToSrgb(srgbToLinear(v)) * 255.0f), code) << "sRGB " << code;
        EXPECT_EQ(std::lround(linearToRec709(rec709ToLinear(v)) * 255.0f), code) << "Rec709 " << code;
    }
}

// ---- The processors over pixel buffers ----

// A pixel row of `channels` floats per pixel: the 256 codes as red, green and blue in turn,
// alpha (and any further channel) a marker that must not change.
std::vector<float> codeRow(int channels) {
    std::vector<float> row(size_t(256) * channels);
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) row[size_t(i) * channels + c] = float((i + 85 * c) % 256) / 255.0f;
        for (int c = 3; c < channels; ++c) row[size_t(i) * channels + c] = 0.25f + float(c);
    }
    return row;
}

struct ProcessorCase {
    const char* name;
    const OIIO::ColorProcessor* processor;
    float (*exact)(float);
    double tolerance;  // the approximate power of the sRGB pair on packed pixels
};

TEST(ColorProcessors, ConvertRedGreenAndBlueOfEveryLayoutAndLeaveTheRestAlone) {
    const impl::ColorProcessor_sRGB_to_linear srgbIn;
    const impl::ColorProcessor_linear_to_sRGB srgbOut;
    const impl::ColorProcessor_Rec709_to_linear rec709In;
    const impl::ColorProcessor_linear_to_Rec709 rec709Out;
    const ProcessorCase cases[] = {{"sRGB to linear", &srgbIn, srgbToLinear, 2e-5},
                                   {"linear to sRGB", &srgbOut, linearToSrgb, 2e-5},
                                   {"Rec709 to linear", &rec709In, rec709ToLinear, 0},
                                   {"linear to Rec709", &rec709Out, linearToRec709, 0}};
    for (const ProcessorCase& pc : cases) {
        EXPECT_FALSE(pc.processor->isNoOp());
        EXPECT_FALSE(pc.processor->hasChannelCrosstalk());
        for (int channels : {3, 4, 5}) {
            std::vector<float> row = codeRow(channels);
            const std::vector<float> before = row;
            const OIIO::stride_t x = OIIO::stride_t(sizeof(float)) * channels;
            // Three rows of 85 pixels (the row stride counts, and a row is no multiple of four
            // pixels); the 256th pixel lies outside and must stay as it was.
            pc.processor->apply(row.data(), 85, 3, channels, sizeof(float), x, 85 * x);
            for (size_t i = 0; i < row.size(); ++i) {
                if (i >= size_t(255) * channels) {
                    ASSERT_EQ(row[i], before[i]) << pc.name << ": past the last pixel";
                    continue;
                }
                const size_t c = i % size_t(channels);
                if (c >= 3) {
                    ASSERT_EQ(row[i], before[i]) << pc.name << ", channel " << c << " of " << channels;
                } else if (pc.tolerance == 0) {
                    ASSERT_EQ(row[i], pc.exact(before[i])) << pc.name << " at " << before[i];
                } else {
                    ASSERT_NEAR(row[i], pc.exact(before[i]), pc.tolerance) << pc.name << " at " << before[i];
                }
            }
        }
        // Channels spread apart (8 bytes between them) take the exact curve, channel by channel.
        float spread[8] = {0.5f, -1.0f, 0.25f, -1.0f, 0.75f, -1.0f, 0.125f, -1.0f};
        pc.processor->apply(spread, 1, 1, 4, 2 * sizeof(float), 8 * sizeof(float), 8 * sizeof(float));
        EXPECT_EQ(spread[0], pc.exact(0.5f)) << pc.name;
        EXPECT_EQ(spread[2], pc.exact(0.25f)) << pc.name;
        EXPECT_EQ(spread[4], pc.exact(0.75f)) << pc.name;
        EXPECT_EQ(spread[6], 0.125f) << pc.name << ": the fourth channel is not converted";
        EXPECT_EQ(spread[1], -1.0f);
        // Fewer than three channels: only those are converted.
        float two[2] = {0.5f, 0.25f};
        pc.processor->apply(two, 1, 1, 1, sizeof(float), sizeof(float), sizeof(float));
        EXPECT_EQ(two[0], pc.exact(0.5f)) << pc.name;
        EXPECT_EQ(two[1], 0.25f) << pc.name;
    }
}

// The approximate power keeps eight-bit results within one code of the exact curve, and
// round trips of eight-bit codes through linear floats return every code.
TEST(ColorProcessors, PackedSrgbStaysWithinOneCodeOfTheExactCurve) {
    const impl::ColorProcessor_sRGB_to_linear in;
    const impl::ColorProcessor_linear_to_sRGB out;
    std::vector<float> row = codeRow(4);
    const std::vector<float> codes = row;
    in.apply(row.data(), 256, 1, 4, sizeof(float), 4 * sizeof(float), 256 * 4 * sizeof(float));
    for (size_t i = 0; i < row.size(); ++i) {
        if (i % 4 == 3) continue;
        EXPECT_LE(std::abs(std::lround(row[i] * 255.0f) - std::lround(srgbToLinear(codes[i]) * 255.0f)), 1);
    }
    out.apply(row.data(), 256, 1, 4, sizeof(float), 4 * sizeof(float), 256 * 4 * sizeof(float));
    for (size_t i = 0; i < row.size(); ++i)
        EXPECT_LE(std::abs(std::lround(row[i] * 255.0f) - std::lround(codes[i] * 255.0f)), 1) << "code at " << i;
}

}  // namespace
}  // namespace zr::kesto_sdk::test
