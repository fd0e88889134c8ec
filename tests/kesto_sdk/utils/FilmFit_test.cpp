/*
 * Checks the helpers that turn a camera's requested resolution, interactive scale and region into
 * whole-pixel sizes, and the helpers that stretch a film back to an image's aspect. The free
 * functions are tested with tables of inputs and expected values, and SCOPED_TRACE tags each row
 * so a failure names it. The CameraImage fixture then writes the same kinds of input as node
 * values on a camera and in the scene settings. It reads them back through Scene::resolution,
 * Scene::region and iprScaleFactor, so those paths must give the same numbers as the free
 * functions. Brace-initialised regions here always list width, height, x, y.
 */
#include "kesto_sdk/utils/FilmFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kesto_sdk/BuiltInScene.h"

namespace zr::kesto_sdk {
namespace {

using math::RegionT;
using math::Vec2;
using math::Vec2i;
using math::Vec2u;

// A quiet NaN, for rows that expect a non-number to round to 0 rather than spread through the
// result.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each field is compared on its own, so a failure names the field that differs.
void expectRegion(const RegionT<int>& got, const RegionT<int>& want) {
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
}

// Without full, the expectations fit a pixel budget of 1920 x 1080. 3840 x 2160 halves to 1920 x
// 1080, and 65536 x 65536 comes down to 1440 x 1440, which is 2073600 pixels, the same count.
// Sizes within the budget, and any size with full set, come back unchanged.
TEST(RenderedResolution, KeepsSmallOrFullImagesAndScalesLargeOnesToThePreviewBudget) {
    struct Case {
        Vec2u in;
        bool full;
        Vec2u want;
    };
    // 1920 x 1081 is 1920 pixels over the budget, so both sides shrink a little and land on 1919 x
    // 1080, which is 2072520 pixels and back under it.
    const Case cases[] = {
        {{3840, 2160}, false, {1920, 1080}},
        {{3840, 2160}, true, {3840, 2160}},
        {{1920, 1081}, false, {1919, 1080}},
        {{1920, 1080}, false, {1920, 1080}},
        {{32, 32}, false, {32, 32}},
        // The pixel count of 65536 x 65536 does not fit 32 bits; it still counts as large.
        {{65536, 65536}, false, {1440, 1440}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.x << " x " << c.in.y << " full " << c.full);
        const Vec2u got = renderedResolution(c.in, c.full);
        EXPECT_EQ(got.x, c.want.x);
        EXPECT_EQ(got.y, c.want.y);
    }
}

// Worked row: a 100 x 100 region at (-20, 950) in a 1920 x 1000 image spans x -20..80 and y
// 950..1050. Clipping keeps x 0..80 and y 950..1000, so the region becomes 80 x 50 at (0, 950).
TEST(ConstrainRegion, ClipsRegionsToTheImage) {
    struct Case {
        Vec2u size;
        Vec2i offset;
        Vec2u resolution;
        RegionT<int> want;
    };
    // The last row needs the right edge, 100 + 2147483647, computed without 32-bit overflow; the
    // clipped width is then 1920 - 100 = 1820. Empty results clamp each offset to 0 .. resolution,
    // so (3000, -500) becomes (1920, 0).
    const Case cases[] = {
        {{100, 100}, {-20, 950}, {1920, 1000}, {80, 50, 0, 950}},
        {{100, 100}, {10, 10}, {1920, 1080}, {100, 100, 10, 10}},
        {{500, 500}, {1800, 900}, {1920, 1080}, {120, 180, 1800, 900}},
        // Entirely outside: empty, the offset clamped into the image.
        {{100, 100}, {3000, -500}, {1920, 1080}, {0, 0, 1920, 0}},
        {{100, 100}, {-200, 50}, {1920, 1080}, {0, 0, 0, 50}},
        {{0, 100}, {10, 10}, {1920, 1080}, {0, 0, 10, 10}},
        // A size past the signed range is negative, so empty.
        {{0x80000000u, 10}, {0, 0}, {1920, 1080}, {0, 0, 0, 0}},
        // The right edge of a huge region lies past the 32-bit range; it is still clipped.
        {{0x7fffffffu, 10}, {100, 0}, {1920, 1080}, {1820, 10, 100, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.x << " x " << c.size.y << " at " << c.offset.x << ", " << c.offset.y);
        expectRegion(constrainRegion(c.size, c.offset, c.resolution), c.want);
    }
}

// Size, offset and resolution are each rounded half away from zero before clipping. The first row
// becomes 100 x 51 at (-21, 950) in 1920 x 1000, so x spans -21..79 and gives width 79, while y
// spans 950..1001 and is cut to 50.
TEST(ConstrainRegion, RoundsRealValuesToWholePixelsFirst) {
    struct Case {
        Vec2 size;
        Vec2 offset;
        Vec2 resolution;
        RegionT<int> want;
    };
    // NaN rounds to 0, so a NaN width empties the region and a NaN x offset becomes 0 while y
    // keeps 5. A negative resolution rounds to a negative size, and that row comes out empty at
    // the origin.
    const Case cases[] = {
        {{99.5, 50.5}, {-20.5, 949.5}, {1919.5, 1000.4}, {79, 50, 0, 950}},
        {{-10.0, 50.0}, {0.0, 0.0}, {1920.0, 1080.0}, {0, 0, 0, 0}},
        {{kNaN, 50.0}, {kNaN, 5.0}, {1920.0, 1080.0}, {0, 0, 0, 5}},
        {{100.0, 100.0}, {0.0, 0.0}, {-5.0, 1080.0}, {0, 0, 0, 0}},
        // Far beyond the 32-bit range the offset saturates instead of wrapping around.
        {{100.0, 100.0}, {1e20, -1e20}, {1920.0, 1080.0}, {0, 0, 1920, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.x << " x " << c.size.y << " at " << c.offset.x << ", " << c.offset.y);
        expectRegion(constrainRegion(c.size, c.offset, c.resolution), c.want);
    }
}

// Saturating means 1e12 and -1e12 map to the int32 limits instead of wrapping around, and NaN maps
// to 0.
TEST(RoundToInt32, RoundsHalvesAwayFromZeroAndSaturates) {
    EXPECT_EQ(roundToInt32(2.5), 3);
    EXPECT_EQ(roundToInt32(-2.5), -3);
    EXPECT_EQ(roundToInt32(2.49), 2);
    EXPECT_EQ(roundToInt32(kNaN), 0);
    EXPECT_EQ(roundToInt32(1e12), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(roundToInt32(-1e12), std::numeric_limits<int32_t>::min());
}

// The film is 36 x 24 in every row. At a square image, keeping the height gives 24 x 24 and
// keeping the width gives 36 x 36; in these rows fill takes the smaller and overscan the larger.
// Horizontal keeps 36 and divides by the image aspect 1920 / 1080, giving 20.25; vertical keeps 24
// and multiplies by that aspect.
TEST(FitFilmToResolution, KeepsTheSideThatTheFitChooses) {
    struct Case {
        FilmFit fit;
        Vec2 resolution;
        double pixelAspect;
        Vec2 want;
        bool horizontal;
    };
    const Vec2 film{36.0, 24.0};
    // The pixel aspect multiplies the image aspect, so 1000 x 1000 at pixel aspect 2 has aspect 2
    // and a horizontal fit of 36 / 2 = 18. FilmFit(7), a value outside the named ones, is expected
    // to act like overscan. With the aspect held to 0.001 .. 1000, height 0 gives 36 / 1000 =
    // 0.036. A NaN aspect, from 0 x 0 or a NaN pixel aspect, counts as 0.001, giving 36000 and
    // 0.024.
    const Case cases[] = {
        {FilmFit::Fill, {1000, 1000}, 1.0, {24.0, 24.0}, false},
        {FilmFit::Overscan, {1000, 1000}, 1.0, {36.0, 36.0}, true},
        {FilmFit::Horizontal, {1920, 1080}, 1.0, {36.0, 20.25}, true},
        {FilmFit::Vertical, {1920, 1080}, 1.0, {24.0 * 1920.0 / 1080.0, 24.0}, false},
        {FilmFit::Horizontal, {1000, 1000}, 2.0, {36.0, 18.0}, true},
        {FilmFit(7), {1000, 1000}, 1.0, {36.0, 36.0}, true},
        // The film's own aspect: both candidates are equal; fill takes the width, overscan the height.
        {FilmFit::Fill, {1500, 1000}, 1.0, {36.0, 24.0}, true},
        {FilmFit::Overscan, {1500, 1000}, 1.0, {36.0, 24.0}, false},
        // No height, or no pixel aspect: the aspects stay within 0.001 .. 1000, so the film stays finite.
        {FilmFit::Horizontal, {1000, 0}, 1.0, {36.0, 0.036}, true},
        {FilmFit::Horizontal, {0, 0}, 1.0, {36.0, 36000.0}, true},
        {FilmFit::Vertical, {1000, 1000}, kNaN, {0.024, 24.0}, false},
    };
    // isFilmFitHorizontal must agree, on every row including the ties, with the side that
    // fitFilmToResolution kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << filmFitToString(c.fit).buf() << " " << c.resolution.x << " x "
                                        << c.resolution.y << " pixel aspect " << c.pixelAspect);
        const Vec2 got = fitFilmToResolution(c.fit, film, c.resolution, c.pixelAspect);
        EXPECT_NEAR(got.x, c.want.x, 1e-9);
        EXPECT_NEAR(got.y, c.want.y, 1e-9);
        EXPECT_EQ(isFilmFitHorizontal(c.fit, film, c.resolution, c.pixelAspect), c.horizontal);
    }
}

// The scene's resolution and region of a camera.
class CameraImage : public test::BuiltInScene {
protected:
    // The base set-up runs first so the scene exists when the camera is created, and each test
    // gets its own camera node.
    void SetUp() override {
        BuiltInScene::SetUp();
        camera = create("camera");
    }
    // Clears the handle before the base teardown, while the scene it refers to is still there.
    void TearDown() override {
        camera = Node();
        BuiltInScene::TearDown();
    }

    // An ASSERT inside a void helper ends only this helper on failure, not the test that called
    // it.
    void setResolution(double x, double y) { ASSERT_TRUE(camera["resolution"].setVec2({x, y})); }
    // iprScale is stored as a percentage; the tests below expect it back as a factor between 0.1
    // and 1.
    void setIprScale(double percent) { ASSERT_TRUE(scene.settings(true)["iprScale"].setReal(percent)); }
    // Gives the camera a region node of that size and offset.
    void addRegion(Vec2 size, Vec2 offset) {
        // The region is its own node, linked through the camera's region input, so reading the
        // region follows that link.
        Node region = create("region");
        ASSERT_TRUE(region["size"].setVec2(size));
        ASSERT_TRUE(region["offset"].setVec2(offset));
        ASSERT_TRUE(camera["region"].setNode(region));
    }
    // The interactive flag applies the settings' scale, and full skips the preview budget.
    Vec2u resolution(bool interactive, bool full) { return Scene::resolution(camera, interactive, full); }

    Node camera;
};

// A null camera gives a 0 x 0 image, an empty region and a scale factor of 1, with no failure.
TEST_F(CameraImage, ANullCameraHasNoImage) {
    const Vec2u none = Scene::resolution(Node(), true, true);
    EXPECT_EQ(none.x, 0u);
    EXPECT_EQ(none.y, 0u);
    expectRegion(Scene::region(Node(), true, true, true), {0, 0, 0, 0});
    EXPECT_EQ(iprScaleFactor(Node(), true), 1.0);
}

TEST_F(CameraImage, ResolutionRoundsScalesAndKeepsAtLeast32Pixels) {
    struct Case {
        Vec2 asked;
        double iprScale;
        bool interactive;
        bool full;
        Vec2u want;
    };
    // Interactive rows multiply by iprScale / 100, held to 0.1 .. 1: 1000 x 500 at 50 gives 500 x
    // 250, and at 5 the factor 0.1 gives 100 x 50. Non-interactive rows ignore the scale. Sizes
    // round half away from zero, a non-full 3840 x 2160 meets the same budget as
    // renderedResolution, and anything under 32, negatives included, is raised to 32.
    const Case cases[] = {
        {{10, 10}, 100, false, true, {32, 32}},
        {{1000, 500}, 50, true, true, {500, 250}},
        {{1000, 500}, 50, false, true, {1000, 500}},
        {{1000, 500}, 5, true, true, {100, 50}},     // the factor stops at 0.1
        {{1000, 500}, 150, true, true, {1000, 500}}, // and at 1
        {{1000.5, 499.4}, 100, false, true, {1001, 499}},
        {{3840, 2160}, 100, false, false, {1920, 1080}},
        {{3840, 2160}, 100, false, true, {3840, 2160}},
        {{-100, 64}, 100, false, true, {32, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.asked.x << " x " << c.asked.y << " at " << c.iprScale << "%");
        // Each row overwrites both inputs on the same camera, so no row depends on the one before
        // it.
        setResolution(c.asked.x, c.asked.y);
        setIprScale(c.iprScale);
        const Vec2u got = resolution(c.interactive, c.full);
        EXPECT_EQ(got.x, c.want.x);
        EXPECT_EQ(got.y, c.want.y);
    }
}

TEST_F(CameraImage, TheInteractiveScaleIsAFractionOfTheSettings) {
    // The non-interactive factor is 1, checked here before any scale is set.
    EXPECT_EQ(iprScaleFactor(camera, false), 1.0);
    setIprScale(50);
    EXPECT_DOUBLE_EQ(iprScaleFactor(camera, true), 0.5);
    setIprScale(5);
    EXPECT_DOUBLE_EQ(iprScaleFactor(camera, true), 0.1);
    // With the setting removed the scale reads as 0%, which the lower limit raises to 0.1.
    ASSERT_TRUE(scene.settings(false).removeInput("iprScale"));
    EXPECT_DOUBLE_EQ(iprScaleFactor(camera, true), 0.1);  // missing counts as 0
}

TEST_F(CameraImage, WithoutARegionNodeTheRegionIsEmpty) {
    // Comparing the input count before and after shows that reading a missing region does not
    // create one on the camera.
    const uint64_t inputs = camera.inputCount();
    expectRegion(Scene::region(camera, false, true, true), {0, 0, 0, 0});
    expectRegion(Scene::region(camera, false, true, false), {0, 0, 0, 0});
    EXPECT_EQ(camera.inputCount(), inputs);  // asking adds nothing
}

TEST_F(CameraImage, TheRegionIsClippedOnlyWhenAsked) {
    setResolution(1920, 1000);
    addRegion({100, 100}, {-20, 950});
    // The last flag chooses clipping: clipped, the region becomes 80 x 50 at (0, 950), and
    // unclipped it comes back exactly as set.
    expectRegion(Scene::region(camera, false, true, true), {80, 50, 0, 950});
    expectRegion(Scene::region(camera, false, true, false), {100, 100, -20, 950});
}

TEST_F(CameraImage, UnclippedRegionsKeepNegativeOffsetsAndDropNegativeSizes) {
    setResolution(1920, 1000);
    // Unclipped, sizes are rounded and negatives become 0 (-5 to 0, 10.5 to 11), while offsets are
    // rounded and may stay negative (-30.5 to -31). Clipped, the zero width empties the region and
    // the offset clamps to (0, 0).
    addRegion({-5, 10.5}, {-20, -30.5});
    expectRegion(Scene::region(camera, false, true, false), {0, 11, -20, -31});
    expectRegion(Scene::region(camera, false, true, true), {0, 0, 0, 0});
}

TEST_F(CameraImage, InteractiveRegionsScaleWithTheResolution) {
    setResolution(1920, 1000);
    setIprScale(50);
    // At 50% the image is 960 x 500 and the region scales to 50 x 50 at (-10, 475). Clipping keeps
    // x 0..40 and y 475..500, which is 40 x 25 at (0, 475); without the interactive flag the same
    // region clips against the full 1920 x 1000.
    addRegion({100, 100}, {-20, 950});
    expectRegion(Scene::region(camera, true, true, true), {40, 25, 0, 475});
    expectRegion(Scene::region(camera, false, true, true), {80, 50, 0, 950});
}

}  // namespace
}  // namespace zr::kesto_sdk
