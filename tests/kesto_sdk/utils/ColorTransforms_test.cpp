/*
 * Tests colour conversion of single RGBA colours and of 8-bit images through ColorConfig, and how
 * impl::colorProcessor chooses a processor. Pairs among linear, sRGB and Rec709 use the library's
 * transfer curves, matched by name ignoring case. Other pairs go through the OCIO matrix fixture
 * once it is loaded. The ColorTest fixture puts the built-in spaces back before and after each
 * test. Conversions must keep alpha and must not write the float pixels. Failures leave the pixels
 * unchanged; image failures for a missing processor or an oversized image log an error, while
 * colour failures log nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kesto_sdk/api/ColorConfig.h"
#include "kesto_sdk/utils/TransferCurves.h"
#include "kesto_sdk/utils/internal/ColorConfigState.h"
#include "kesto_sdk/utils/internal/ColorProcessors.h"
#include "tests/core/platform/LogCapture.h"
#include "tests/kesto_sdk/utils/ColorTestSupport.h"

namespace zr::kesto_sdk::test {
namespace {

using Rgba = math::RgbaT<double>;
using zr::test::ProcessLogCapture;

// Checks all four components, alpha included, against one absolute tolerance.
void expectColor(const Rgba& got, const Rgba& want, double tolerance, const char* what) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], tolerance) << what << ", component " << c;
}

// A test picture: every 8-bit code as red, green and blue in turn, alpha a marker, and float
// pixels that conversions must not touch.
struct Picture {
    // 512 pixels. With offsets of 85 and 170, each channel sweeps every code from 0 to 255 within
    // the first 256 pixels. Alpha is i * 7 mod 256, so it varies from pixel to pixel.
    static constexpr uint64_t kWidth = 256, kHeight = 2;
    std::vector<math::Rgba8> rgba8;
    std::vector<math::Rgbf> rgbf;
    // Every float pixel starts at a constant, so any write to the float buffer shows up.
    Picture() : rgba8(kWidth * kHeight), rgbf(kWidth * kHeight, math::Rgbf{0.5f, 0.25f, 0.125f}) {
        for (uint64_t i = 0; i < rgba8.size(); ++i)
            rgba8[i] = {uint8_t(i % 256), uint8_t((i + 85) % 256), uint8_t((i + 170) % 256), uint8_t(i * 7 % 256)};
    }
    // The image wraps the picture's own buffers, so a conversion rewrites rgba8 in place.
    Image image() { return Image(kWidth, kHeight, rgba8.data(), rgbf.data()); }
};

// Clamps to [0, 1], scales to 255 and rounds half away from zero; for example 0.5 gives 127.5,
// which becomes 128.
int code(float x) { return int(std::lround(std::fmin(std::fmax(x, 0.0f), 1.0f) * 255.0f)); }

// ---- Colours ----

TEST_F(ColorTest, BuiltInPairsUseTheTransferCurvesAndKeepAlpha) {
    const Rgba color{0.5, 0.04045, 1.0, 0.3};
    // The names differ in case from the built-ins yet still select the curves, and alpha 0.3
    // passes through.
    expectColor(ColorConfig::transform(color, "SRGB", "Linear"),
                {srgbToLinear(0.5f), srgbToLinear(0.04045f), 1.0, 0.3}, 1e-7, "sRGB to linear");
    expectColor(ColorConfig::linearToColorSpace(color, "sRGB"),
                {linearToSrgb(0.5f), linearToSrgb(0.04045f), 1.0, 0.3}, 1e-7, "linear to sRGB");
    expectColor(ColorConfig::colorSpaceToLinear(color, "rec709"),
                {rec709ToLinear(0.5f), rec709ToLinear(0.04045f), 1.0, 0.3}, 1e-7, "Rec709 to linear");
    expectColor(ColorConfig::linearToColorSpace(color, "REC709"),
                {linearToRec709(0.5f), linearToRec709(0.04045f), 1.0, 0.3}, 1e-7, "linear to Rec709");
    expectColor(ColorConfig::transform(Rgba{1, 1, 1, 0.5}, "SRGB", "Linear"), {1, 1, 1, 0.5}, 1e-7, "white");
}

TEST_F(ColorTest, AColourStaysAsItIsWithoutAConversion) {
    ProcessLogCapture log;
    // Values outside [0, 1] and alpha 7 must come back bit for bit.
    const Rgba color{2.0, -0.5, 0.25, 7.0};
    struct Row {
        const char *from, *to;
    };
    // The same space in another case, and pairs the built-in spaces cannot convert.
    for (const Row& row : {Row{"sRGB", "SRGB"}, Row{"wide_lin", "WIDE_LIN"}, Row{"sRGB", "Rec709"},
                           Row{"linear", "ACEScg"}, Row{"nothing", "linear"}, Row{"", "linear"}}) {
        const Rgba got = ColorConfig::transform(color, row.from, row.to);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(got[c], color[c]) << row.from << " to " << row.to;
    }
    // A colour that cannot be converted is returned silently, with no log line.
    EXPECT_EQ(log.texts(), std::vector<std::string>());
}

// The fixture's "wide_lin" reaches the reference space through the matrix
// [0.5 0.25 0.25; 0.125 0.75 0.125; 0 0.25 1.5]: (0.2, 0.4, 0.8) gives, by hand,
// r = 0.1 + 0.1 + 0.2, g = 0.025 + 0.3 + 0.1, b = 0 + 0.1 + 1.2.
TEST_F(ColorTest, OtherPairsGoThroughTheOcioConfiguration) {
    loadMatrixConfig();
    expectColor(ColorConfig::transform(Rgba{0.2, 0.4, 0.8, 0.7}, "wide_lin", "scene_lin"), {0.4, 0.425, 1.3, 0.7}, 1e-6,
                "wide_lin to scene_lin");
    // The reverse direction inverts the matrix, so the round trip returns (0.2, 0.4, 0.8).
    expectColor(ColorConfig::transform(Rgba{0.4, 0.425, 1.3, 0.7}, "scene_lin", "wide_lin"), {0.2, 0.4, 0.8, 0.7}, 1e-6,
                "scene_lin to wide_lin");
    // The built-in pairs still use the library's own curves, whatever the configuration holds.
    expectColor(ColorConfig::transform(Rgba{0.5, 0.5, 0.5, 1}, "srgb", "linear"),
                {srgbToLinear(0.5f), srgbToLinear(0.5f), srgbToLinear(0.5f), 1}, 1e-7, "srgb to linear");
}

TEST_F(ColorTest, ProcessorsAreChosenByNameIgnoringCase) {
    // With no configuration loaded, only the built-in pairs have processors.
    const auto config = impl::oiioColorConfig();
    const auto processor = [&](const char* from, const char* to) {
        return impl::colorProcessor(*config, from, to, String(), String());
    };
    EXPECT_NE(dynamic_cast<const impl::ColorProcessor_sRGB_to_linear*>(processor("SRGB", "LINEAR").get()), nullptr);
    EXPECT_NE(dynamic_cast<const impl::ColorProcessor_linear_to_sRGB*>(processor("linear", "srgb").get()), nullptr);
    EXPECT_NE(dynamic_cast<const impl::ColorProcessor_Rec709_to_linear*>(processor("rec709", "Linear").get()), nullptr);
    EXPECT_NE(dynamic_cast<const impl::ColorProcessor_linear_to_Rec709*>(processor("Linear", "REC709").get()), nullptr);
    // Every caller shares the same four.
    EXPECT_EQ(processor("sRGB", "linear").get(), processor("SRGB", "Linear").get());
    // sRGB and Rec709 have no direct built-in processor, and without a configuration nothing else
    // supplies one.
    EXPECT_EQ(processor("sRGB", "Rec709"), nullptr);
    loadMatrixConfig();
    // The configuration handle is fetched again after the load; the old one still describes the
    // built-in spaces.
    const auto matrixConfig = impl::oiioColorConfig();
    const auto ocio = impl::colorProcessor(*matrixConfig, "wide_lin", "scene_lin", String(), String());
    ASSERT_NE(ocio, nullptr);
    EXPECT_EQ(dynamic_cast<const impl::ColorProcessor_sRGB_to_linear*>(ocio.get()), nullptr);
    // An unknown target space gives no processor even with a configuration loaded.
    EXPECT_EQ(impl::colorProcessor(*matrixConfig, "wide_lin", "no_such_space", String(), String()), nullptr);
}

// ---- Images ----

TEST_F(ColorTest, ImagesConvertInPlaceWithinOneCodeOfTheExactCurves) {
    struct Row {
        const char *from, *to;
        float (*exact)(float);
    };
    const Row rows[] = {{"sRGB", "linear", srgbToLinear},
                        {"linear", "sRGB", linearToSrgb},
                        {"Rec709", "linear", rec709ToLinear},
                        {"linear", "Rec709", linearToRec709}};
    for (const Row& row : rows) {
        // `before` is a fresh, identical picture, so it serves as the untouched reference.
        Picture picture;
        const Picture before;
        ASSERT_TRUE(ColorConfig::transform(picture.image(), row.from, row.to)) << row.from << " to " << row.to;
        for (size_t i = 0; i < picture.rgba8.size(); ++i) {
            // The float curve applied to code / 255 and rounded by code() may differ from the
            // converted byte by at most one code.
            for (int c = 0; c < 3; ++c)
                ASSERT_LE(std::abs(int(picture.rgba8[i][c]) - code(row.exact(float(before.rgba8[i][c]) / 255.0f))), 1)
                    << row.from << " to " << row.to << ", code " << int(before.rgba8[i][c]);
            ASSERT_EQ(picture.rgba8[i].a, before.rgba8[i].a);
            ASSERT_EQ(picture.rgbf[i].r, 0.5f);
        }
    }
    // The named forms pass "linear" for their side.
    Picture a, b;
    // The named forms must give the same bytes as the explicit transform with "linear" on that
    // side.
    ASSERT_TRUE(ColorConfig::colorSpaceToLinear(a.image(), "sRGB"));
    ASSERT_TRUE(ColorConfig::transform(b.image(), "sRGB", "linear"));
    EXPECT_EQ(std::memcmp(a.rgba8.data(), b.rgba8.data(), a.rgba8.size() * sizeof(math::Rgba8)), 0);
    ASSERT_TRUE(ColorConfig::linearToColorSpace(a.image(), "Rec709"));
    ASSERT_TRUE(ColorConfig::transform(b.image(), "linear", "Rec709"));
    EXPECT_EQ(std::memcmp(a.rgba8.data(), b.rgba8.data(), a.rgba8.size() * sizeof(math::Rgba8)), 0);
}

TEST_F(ColorTest, ImagesConvertThroughTheOcioConfiguration) {
    loadMatrixConfig();
    // 200 * 0.5 + 40 * 0.25 + 80 * 0.25 = 130, so the byte result matches the float matrix after
    // scaling by 255.
    std::vector<math::Rgba8> pixels = {{200, 40, 80, 77}, {0, 0, 0, 1}};
    std::vector<math::Rgbf> floats(2);
    ASSERT_TRUE(ColorConfig::transform(Image(2, 1, pixels.data(), floats.data()), "wide_lin", "scene_lin"));
    // By hand: 0.5 * 200 + 0.25 * 40 + 0.25 * 80, 0.125 * 200 + 0.75 * 40 + 0.125 * 80, 0.25 * 40 + 1.5 * 80.
    EXPECT_EQ(int(pixels[0].r), 130);
    EXPECT_EQ(int(pixels[0].g), 65);
    EXPECT_EQ(int(pixels[0].b), 130);
    // Alpha 77 and 1 survive the OCIO path as well.
    EXPECT_EQ(int(pixels[0].a), 77);
    EXPECT_EQ(int(pixels[1].a), 1);
}

TEST_F(ColorTest, ImageConversionsThatCannotRunSaySo) {
    ProcessLogCapture log;
    Picture picture;
    const Picture before;
    const auto unchanged = [&] {
        return std::memcmp(picture.rgba8.data(), before.rgba8.data(), picture.rgba8.size() * sizeof(math::Rgba8)) == 0;
    };
    // Invalid images: no record, no pixels, no size.
    EXPECT_FALSE(ColorConfig::transform(Image(), "sRGB", "linear"));
    // Images with a null float buffer, zero width or a null record are rejected, with no error
    // logged for them.
    EXPECT_FALSE(ColorConfig::transform(Image(4, 1, picture.rgba8.data(), nullptr), "sRGB", "linear"));
    EXPECT_FALSE(ColorConfig::transform(Image(0, 1, picture.rgba8.data(), picture.rgbf.data()), "sRGB", "linear"));
    EXPECT_FALSE(ColorConfig::transform(Image(nullptr), "sRGB", "linear"));
    EXPECT_EQ(log.texts(), std::vector<std::string>());
    // Empty names are "sRGB": nothing to do.
    EXPECT_TRUE(ColorConfig::transform(picture.image(), "", ""));
    EXPECT_TRUE(ColorConfig::transform(picture.image(), "", "sRGB"));
    EXPECT_TRUE(unchanged());
    // No processor for the pair.
    EXPECT_FALSE(ColorConfig::transform(picture.image(), "sRGB", "Rec709"));
    // An empty source name is reported as 'sRGB' in the error text.
    EXPECT_FALSE(ColorConfig::transform(picture.image(), "", "no_such_space"));
    EXPECT_TRUE(unchanged());
    // A size OpenImageIO cannot describe is refused before any pixel is touched.
    EXPECT_FALSE(ColorConfig::transform(Image(uint64_t(1) << 40, 1, picture.rgba8.data(), picture.rgbf.data()),
                                        "sRGB", "linear"));
    // Exactly three errors are logged, in this order; the invalid-image cases add none.
    EXPECT_EQ(log.texts(LogType::Error),
              (std::vector<std::string>{"Cannot convert from 'sRGB' to 'Rec709'.",
                                        "Cannot convert from 'sRGB' to 'no_such_space'.",
                                        "Conversion from 'sRGB' to 'linear' failed: the image is too large"}));
}

// Names that differ only in case are an ordinary pair for images: the processor decides.
TEST_F(ColorTest, ImageNamesInAnotherCaseAreAnOrdinaryPair) {
    loadMatrixConfig();
    std::vector<math::Rgba8> pixels = {{200, 40, 80, 77}};
    std::vector<math::Rgbf> floats(1);
    // A single colour with case-different names short-circuits, but an image runs the fixture's
    // processor, which here leaves 200 and alpha 77 as they were.
    ASSERT_TRUE(ColorConfig::transform(Image(1, 1, pixels.data(), floats.data()), "wide_lin", "WIDE_LIN"));
    EXPECT_EQ(int(pixels[0].r), 200);
    EXPECT_EQ(int(pixels[0].a), 77);
}

}  // namespace
}  // namespace zr::kesto_sdk::test
