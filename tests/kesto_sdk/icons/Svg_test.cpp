/*
 * Tests the SVG raster: rendering text into a pixel buffer of the requested size, and the status
 * each failure leaves. It also covers pixel byte order and swapping it, clamped pixel reads,
 * background fill, the borrowed buffer view, PNG writing and its refusals, and that no resource
 * named inside the text is ever fetched. Every test runs under SvgTest, which records the live
 * raster count before and checks it after, so any raster a test fails to release makes that test
 * fail. Most tests use two small documents: a 20 by 20 picture that is red above blue, and a red
 * top-left quarter on a 288 frame.
 */
#include "kesto_sdk/icons/Svg.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/platform/LogCapture.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/api/Svg.h"
#include "tests/TestText.h"
#include "tests/core/platform/ScratchDir.h"

namespace {

using zr::String;
using zr::kesto_sdk::Svg;
using zr::math::Rgba8;
using zr::test::bytesOf;
namespace impl = zr::kesto_sdk::impl;

// A 20 by 20 document: red upper half, blue lower half.
const char kRedOverBlue[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20">
<rect width="20" height="10" fill="#FF0000"/><rect y="10" width="20" height="10" fill="#0000FF"/></svg>)";

// A square drawing on a 288 frame: a red square filling the top left quarter.
const char kQuarter[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="288" height="288" viewBox="0 0 288 288">
<rect width="144" height="144" fill="#FF0000"/></svg>)";

// Equal only when all four channels match.
bool samePixel(Rgba8 a, Rgba8 b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Formats a pixel for failure messages, as in "(255, 0, 0, 255)".
std::string pixelText(Rgba8 p) {
    return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ", " +
           std::to_string(p.a) + ")";
}

// Fixture whose only job is the live-raster balance around each test.
class SvgTest : public testing::Test {
protected:
    void SetUp() override { m_live = impl::Svg::liveCount(); }
    void TearDown() override { EXPECT_EQ(impl::Svg::liveCount(), m_live); }

private:
    // The live count at SetUp, compared again in TearDown.
    int64_t m_live = 0;
};

TEST_F(SvgTest, NewRasterIsEmptyAndNotOk) {
    // A default raster is not null but holds nothing. getPixel answers transparent black and
    // swapRB refuses, because there are no pixels.
    Svg svg;
    ASSERT_FALSE(svg.isNull());
    EXPECT_FALSE(svg.ok());
    EXPECT_TRUE(svg.svg().isEmpty());
    EXPECT_TRUE(svg.status().isEmpty());
    EXPECT_EQ(svg.xres(), 0);
    EXPECT_EQ(svg.yres(), 0);
    EXPECT_EQ(svg.buf().ptr, nullptr);
    EXPECT_EQ(svg.buf().count, 0u);
    EXPECT_FALSE(svg.swapRB());
    EXPECT_TRUE(samePixel(svg.getPixel(0, 0), Rgba8{0, 0, 0, 0}));
}

// The render results the Part states, one row per case.
TEST_F(SvgTest, RenderSizesAndStatuses) {
    const String bom("\xEF\xBB\xBF");
    struct Row {
        const char* name;
        String text;
        int width, height;
        bool ok;
        const char* status;
        int xres, yres;
    };
    // Zero or negative sizes fall back to 10 by 10. Sizes above 8192 on either axis fail with the
    // size message and no bitmap. A document whose own size is zero leaves a null bitmap.
    const Row rows[] = {
        {"smallest size", String(kQuarter), 0, 0, true, "", 10, 10},
        {"negative size", String(kQuarter), -5, 3, true, "", 10, 10},
        {"stretched", String(kQuarter), 64, 32, true, "", 64, 32},
        {"byte-order mark", bom + kQuarter, 16, 16, true, "", 16, 16},
        {"blank", String(), 16, 16, false, "The given SVG text was blank.", 0, 0},
        {"only a byte-order mark", bom, 16, 16, false, "The given SVG text was blank.", 0, 0},
        {"not SVG", String("this is not svg"), 16, 16, false, "Failed to parse the SVG text.", 0, 0},
        {"broken XML", String("<svg xmlns=\"http://www.w3.org/2000/svg\"><rect"), 16, 16, false,
         "Failed to parse the SVG text.", 0, 0},
        {"no intrinsic size", String("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"0\" height=\"0\"/>"), 16, 16,
         false, "The rendered SVG bitmap is null.", 0, 0},
        // Refused before any pixel memory is taken.
        {"too wide", String(kQuarter), 100000, 16, false,
         "The requested SVG bitmap is too large (at most 8192 by 8192 pixels).", 0, 0},
        {"too tall", String(kQuarter), 16, 8193, false,
         "The requested SVG bitmap is too large (at most 8192 by 8192 pixels).", 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Svg svg;
        EXPECT_EQ(svg.render(row.width, row.height, row.text, 0u, true), row.ok);
        EXPECT_EQ(svg.ok(), row.ok);
        EXPECT_EQ(bytesOf(svg.status()), row.status);
        EXPECT_EQ(svg.xres(), row.xres);
        EXPECT_EQ(svg.yres(), row.yres);
        // svg() keeps the given text, minus any mark, even when rendering failed.
        EXPECT_EQ(bytesOf(svg.svg()), bytesOf(row.text.removeUtf8Bom()));
        // bgr() follows the flag passed to render, here true.
        EXPECT_TRUE(svg.bgr());
    }
}

// At 64 by 32, the 144-of-288 quarter maps to columns 0 to 31 and rows 0 to 15. So (28, 13) is
// red, while (36, 5) lies to its right and (10, 20) lies below it.
TEST_F(SvgTest, StretchesEachAxisOnItsOwn) {
    Svg svg;
    ASSERT_TRUE(svg.render(64, 32, String(kQuarter), 0u, true));
    // The red quarter covers the left half of the columns and the top half of the rows.
    EXPECT_TRUE(samePixel(svg.getPixel(10, 5), Rgba8{255, 0, 0, 255}));
    EXPECT_TRUE(samePixel(svg.getPixel(28, 13), Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(svg.getPixel(36, 5).a, 0);
    EXPECT_EQ(svg.getPixel(10, 20).a, 0);
}

TEST_F(SvgTest, EmptyTextRendersTheStoredOneAgain) {
    Svg svg;
    ASSERT_TRUE(svg.render(16, 16, String(kQuarter), 0u, true));
    // An empty text re-renders the stored one. Size, background and byte order come from this new
    // call.
    ASSERT_TRUE(svg.render(40, 20, String(), 0xFFFFFFFFu, false));
    EXPECT_EQ(svg.xres(), 40);
    EXPECT_EQ(svg.yres(), 20);
    EXPECT_EQ(bytesOf(svg.svg()), kQuarter);
    EXPECT_EQ(svg.bg(), 0xFFFFFFFFu);
    EXPECT_FALSE(svg.bgr());

    // A fresh raster has no stored text, so an empty text fails as blank.
    Svg blank;
    EXPECT_FALSE(blank.render(16, 16, String(), 0u, true));
    EXPECT_EQ(bytesOf(blank.status()), "The given SVG text was blank.");
}

TEST_F(SvgTest, PixelOrderFollowsTheFlagAndSwaps) {
    Svg svg;
    // With the flag cleared, a red pixel is stored and read back with blue in the first channel.
    ASSERT_TRUE(svg.render(20, 20, String(kRedOverBlue), 0u, false));
    EXPECT_FALSE(svg.bgr());
    const Rgba8 blueFirst = svg.getPixel(5, 2);
    EXPECT_TRUE(samePixel(blueFirst, Rgba8{0, 0, 255, 255})) << pixelText(blueFirst);
    // The raw bytes say the same.
    const auto* bytes = static_cast<const unsigned char*>(svg.buf().ptr);
    // The first pixel in memory is in the red half, so its first byte is 0 and its third is 255.
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[2], 255);

    // Swapping exchanges red and blue in every pixel and flips bgr(), so the same pixel then reads
    // red first.
    EXPECT_TRUE(svg.swapRB());
    EXPECT_TRUE(svg.bgr());
    const Rgba8 redFirst = svg.getPixel(5, 2);
    EXPECT_TRUE(samePixel(redFirst, Rgba8{255, 0, 0, 255})) << pixelText(redFirst);

    Svg rgb;
    ASSERT_TRUE(rgb.render(20, 20, String(kRedOverBlue), 0u, true));
    EXPECT_TRUE(samePixel(rgb.getPixel(5, 2), Rgba8{255, 0, 0, 255}));
    EXPECT_TRUE(samePixel(rgb.getPixel(5, 17), Rgba8{0, 0, 255, 255}));
}

TEST_F(SvgTest, GetPixelClampsIntoTheBitmap) {
    Svg svg;
    // A zero size gives the 10 by 10 fallback, which the assertion pins before clamping is tested.
    ASSERT_TRUE(svg.render(0, 0, String(kRedOverBlue), 0u, true));
    ASSERT_EQ(svg.xres(), 10);
    // Column 0, row 9: the blue lower half.
    EXPECT_TRUE(samePixel(svg.getPixel(-5, 1000), Rgba8{0, 0, 255, 255}));
    // (1000, -5) clamps to column 9, row 0, which is in the red upper half.
    EXPECT_TRUE(samePixel(svg.getPixel(1000, -5), Rgba8{255, 0, 0, 255}));
}

TEST_F(SvgTest, BackgroundFillsWhereNothingIsDrawn) {
    Svg svg;
    // The colour reads as R, G, B, A from the high byte down. 0x00FF0080 is green at alpha 0x80,
    // that is 128, and NEAR allows one step of rounding.
    ASSERT_TRUE(svg.render(32, 32, String(kQuarter), 0x00FF0080u, true));
    EXPECT_EQ(svg.bg(), 0x00FF0080u);
    const Rgba8 p = svg.getPixel(30, 30);
    EXPECT_EQ(p.r, 0);
    EXPECT_EQ(p.g, 255);
    EXPECT_EQ(p.b, 0);
    EXPECT_NEAR(p.a, 128, 1);
    EXPECT_TRUE(samePixel(svg.getPixel(2, 2), Rgba8{255, 0, 0, 255}));

    // Rendering again with background 0 leaves undrawn pixels transparent black, so the earlier
    // background does not persist.
    ASSERT_TRUE(svg.render(32, 32, String(), 0u, true));
    EXPECT_TRUE(samePixel(svg.getPixel(30, 30), Rgba8{0, 0, 0, 0}));
}

TEST_F(SvgTest, BufViewsThePixels) {
    Svg svg;
    ASSERT_TRUE(svg.render(64, 32, String(kQuarter), 0u, true));
    const zr::BufRef view = svg.buf();
    EXPECT_NE(view.ptr, nullptr);
    EXPECT_EQ(view.type, zr::DataType::Rgba8);
    // 64 by 32 is 2048 pixels of 4 bytes each. takeOwnership is false because the view borrows the
    // raster's own memory.
    EXPECT_EQ(view.count, 2048u);
    EXPECT_EQ(view.stride, 4u);
    EXPECT_EQ(view.offset, 0u);
    EXPECT_FALSE(view.takeOwnership);
    // clear drops both pixels and text, leaving a raster like a new one.
    svg.clear();
    EXPECT_EQ(svg.buf().ptr, nullptr);
    EXPECT_EQ(svg.buf().count, 0u);
    EXPECT_FALSE(svg.ok());
    EXPECT_TRUE(svg.svg().isEmpty());
}

// The pixel at (x, y) of a PNG file as straight R, G, B, A.
Rgba8 pngPixel(const std::string& path, int x, int y, int* width = nullptr) {
    // When loading fails the answer is transparent black, and width is left untouched.
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    Rgba8 out{0, 0, 0, 0};
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        if (width) *width = cairo_image_surface_get_width(s);
        const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
        const unsigned char* p = row + x * 4;  // premultiplied B, G, R, A; opaque here
        // Cairo's B, G, R, A bytes are reordered into R, G, B, A. Opaque pixels make
        // premultiplication irrelevant.
        out = Rgba8{p[2], p[1], p[0], p[3]};
    }
    cairo_surface_destroy(s);
    return out;
}

TEST_F(SvgTest, WritesPngFilesInTrueColoursWhateverTheByteOrder) {
    zr::test::ScratchDir dir;
    for (bool bgr : {false, true}) {
        SCOPED_TRACE(bgr ? "R, G, B, A in memory" : "B, G, R, A in memory");
        Svg svg;
        ASSERT_TRUE(svg.render(20, 20, String(kRedOverBlue), 0u, bgr));
        // The upper-case "rgb.PNG" shows the extension is accepted regardless of case.
        const std::string path = dir / (bgr ? "rgb.PNG" : "bgr.png");
        EXPECT_TRUE(svg.write(String(path.c_str())));
        int width = 0;
        // In both byte orders the file holds red at (3, 3) and blue at (3, 16), so write converts
        // to true colours.
        EXPECT_TRUE(samePixel(pngPixel(path, 3, 3, &width), Rgba8{255, 0, 0, 255}));
        EXPECT_EQ(width, 20);
        EXPECT_TRUE(samePixel(pngPixel(path, 3, 16), Rgba8{0, 0, 255, 255}));
    }
    // Nothing is left beside the files.
    int entries = 0;
    // Exactly two regular files means no temporary file was left behind.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.is_regular_file();
    EXPECT_EQ(entries, 2);
}

TEST_F(SvgTest, WriteRefusals) {
    zr::test::ScratchDir dir;
    zr::test::ProcessLogCapture log;
    Svg svg;
    ASSERT_TRUE(svg.render(20, 20, String(kRedOverBlue), 0u, true));
    // A non-PNG extension is refused before anything is created.
    EXPECT_FALSE(svg.write(String((dir / "icon.jpg").c_str())));
    EXPECT_FALSE(std::filesystem::exists(dir / "icon.jpg"));

    Svg failed;
    // This render fails on purpose, so the write below meets a raster that is not ok.
    failed.render(20, 20, String("not svg"), 0u, true);
    EXPECT_FALSE(failed.write(String((dir / "icon.png").c_str())));
    EXPECT_FALSE(std::filesystem::exists(dir / "icon.png"));

    // A directory that does not exist: nothing is logged, the answer is false.
    EXPECT_FALSE(svg.write(String((dir / "missing/icon.png").c_str())));

    // Only the two refusals log errors; the missing directory adds none.
    const std::vector<std::string> errors = log.texts(zr::LogType::Error);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Svg::write currently supports writing to PNG only.");
    EXPECT_EQ(errors[1], "Svg::write cannot be called when ok()==false. [status: Failed to parse the SVG text.]");
}

TEST_F(SvgTest, AFailedWriteLeavesTheOldFileWhole) {
    zr::test::ScratchDir dir;
    // The folder is made read-only so that replacing the file fails. It is restored to 0777 before
    // the content check, so the scratch folder can still be removed.
    const std::string path = dir.write("keep.png", "old bytes");
    ::chmod(dir.path().c_str(), 0555);
    Svg svg;
    ASSERT_TRUE(svg.render(20, 20, String(kRedOverBlue), 0u, true));
    const bool written = svg.write(String(path.c_str()));
    ::chmod(dir.path().c_str(), 0777);
    if (written) GTEST_SKIP() << "the directory stays writable (running as root)";
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old bytes");
}

// The text names outside resources in every way SVG allows; none of them may be read. Each
// resource would paint the whole picture red; the raster must stay the white background.
TEST_F(SvgTest, NeverReadsResourcesTheTextNames) {
    zr::test::ScratchDir dir;
    // A red PNG made by the raster itself, a red SVG document, a red style sheet and a red
    // XML fragment, each a file outside the text.
    Svg red;
    // The red PNG is produced by this same class, so the outside image is known to be drawable.
    ASSERT_TRUE(red.render(16, 16, String(R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4">
<rect width="4" height="4" fill="#FF0000"/></svg>)"), 0u, true));
    const std::string png = dir / "red.png";
    ASSERT_TRUE(red.write(String(png.c_str())));
    const std::string doc = dir.write("red.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40">
<rect id="r" width="40" height="40" fill="#FF0000"/></svg>)");
    const std::string css = dir.write("red.css", "rect { fill: #FF0000; }");
    const std::string xml = dir.write("red.xml", R"(<rect xmlns="http://www.w3.org/2000/svg" width="40" height="40" fill="#FF0000"/>)");

    const std::string open = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:xi="http://www.w3.org/2001/XInclude" width="40" height="40">)";
    const std::string texts[] = {
        open + "<image width=\"40\" height=\"40\" href=\"file://" + png + "\"/></svg>",
        open + "<image width=\"40\" height=\"40\" xlink:href=\"" + png + "\"/></svg>",
        open + "<image width=\"40\" height=\"40\" href=\"red.png\"/></svg>",
        open + "<use href=\"file://" + doc + "#r\"/></svg>",
        open + "<use xlink:href=\"" + doc + "#r\"/></svg>",
        open + "<style>@import url(\"file://" + css + "\");</style><rect width=\"40\" height=\"40\" fill=\"#FFFFFF\"/></svg>",
        open + "<xi:include href=\"file://" + xml + "\"/></svg>",
        open + "<rect width=\"40\" height=\"40\" fill=\"url(file://" + doc + "#r)\"/></svg>",
        "<!DOCTYPE svg [<!ENTITY red SYSTEM \"file://" + xml + "\">]>" + open + "&red;</svg>",
        open + "<image width=\"40\" height=\"40\" href=\"http://127.0.0.1:9/red.png\"/></svg>",
    };
    int drawn = 0;
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        Svg svg;
        // The background is opaque white, so any red pixel can only come from an outside resource.
        svg.render(40, 40, String(text.c_str()), 0xFFFFFFFFu, true);
        if (!svg.ok()) continue;  // refusing the whole text is as safe
        ++drawn;
        // Sampling every third pixel in both directions covers the 40 by 40 picture evenly.
        for (int y = 0; y < 40; y += 3)
            for (int x = 0; x < 40; x += 3) {
                const Rgba8 p = svg.getPixel(x, y);
                ASSERT_TRUE(samePixel(p, Rgba8{255, 255, 255, 255})) << x << ", " << y << ": " << pixelText(p);
            }
    }
    // Only the external entity makes the parser give up; every other text was drawn and checked.
    EXPECT_GE(drawn, 9);
}

// The positive control of the test above: the same picture inline, as a "data:" address, is
// drawn, so the white results above mean "not read", not "not drawable".
TEST_F(SvgTest, DrawsInlineImages) {
    zr::test::ScratchDir dir;
    Svg red;
    ASSERT_TRUE(red.render(16, 16, String(R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4">
<rect width="4" height="4" fill="#FF0000"/></svg>)"), 0u, true));
    const std::string png = dir / "red.png";
    ASSERT_TRUE(red.write(String(png.c_str())));
    std::ifstream in(png, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string base64;
    // Each group of three bytes is packed into 24 bits and split into four 6-bit indexes into
    // kDigits. When fewer than three bytes remain, the missing bytes count as 0 and their digits
    // become '='; a single leftover byte ends in "==".
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t n = (uint32_t(uint8_t(bytes[i])) << 16) |
                           (i + 1 < bytes.size() ? uint32_t(uint8_t(bytes[i + 1])) << 8 : 0) |
                           (i + 2 < bytes.size() ? uint32_t(uint8_t(bytes[i + 2])) : 0);
        base64 += kDigits[(n >> 18) & 63];
        base64 += kDigits[(n >> 12) & 63];
        base64 += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
        base64 += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    }
    const std::string text = R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40">)"
                             "<image width=\"40\" height=\"40\" href=\"data:image/png;base64," + base64 + "\"/></svg>";
    Svg svg;
    ASSERT_TRUE(svg.render(40, 40, String(text.c_str()), 0xFFFFFFFFu, true));
    // The centre must be red, which proves a "data:" image is drawn.
    EXPECT_TRUE(samePixel(svg.getPixel(20, 20), Rgba8{255, 0, 0, 255})) << pixelText(svg.getPixel(20, 20));
}

TEST_F(SvgTest, FactoryAnswersANewRasterWithoutReferences) {
    zr::kesto_sdk::interfaces::ISvg* raw = impl_createSvg();
    ASSERT_NE(raw, nullptr);
    // The factory hands out a raster with no references. Wrapping it in Svg takes the first one,
    // and leaving scope releases it, which the fixture's live count then checks.
    EXPECT_EQ(static_cast<impl::Svg*>(raw)->refCount(), 0);
    Svg owner(raw);
    EXPECT_EQ(static_cast<impl::Svg*>(raw)->refCount(), 1);
}

}  // namespace
