/*
 * Tests the Svg handle against a mocked raster. A handle made from nullptr must answer every query
 * with a neutral value and leave clear a no-op. A default-constructed handle must report not ok. A
 * handle wrapped around a FakeSvg must forward the render and getPixel arguments unchanged.
 * fakes::held builds the fake raster and the handle that holds it, and returns both so the test
 * can set expectations on the raster and then call through the handle.
 */
#include "kesto_sdk/api/Svg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>

#include "tests/kesto_sdk/api/Fakes.h"

namespace zr::kesto_sdk {
namespace {

using fakes::StubSvg;

// Only render and getPixel are mocked, and every other method comes from StubSvg, so each
// EXPECT_CALL covers exactly the call whose forwarding is being checked.
class FakeSvg : public StubSvg {
public:
    MOCK_METHOD(bool, render, (int width, int height, String svg, unsigned int background, bool bgr), (override));
    MOCK_METHOD(math::Rgba8, getPixel, (int x, int y), (const, override));
};

using SvgHandle = fakes::LeakCheckedTest;

TEST_F(SvgHandle, NullHandleAnswersNeutralValues) {
    const Svg null(nullptr);
    Svg mutableNull(nullptr);
    mutableNull.clear();  // nothing to clear, nothing happens
    // Each row pairs a method name with whether its result on a null handle was the neutral one,
    // and the name is streamed on failure so one loop reports which method misbehaved. render and
    // swapRB need the non-const handle. xres and yres answer -1 rather than 0, buf answers an
    // empty BufRef that does not take ownership, and getPixel answers all four channels zero.
    const std::pair<const char*, bool> rows[] = {
        {"render", mutableNull.render(64, 64, String("<svg/>")) == false},
        {"svg", null.svg().isEmpty()},
        {"ok", null.ok() == false},
        {"status", null.status().isEmpty()},
        {"xres", null.xres() == -1},
        {"yres", null.yres() == -1},
        {"buf", null.buf().ptr == nullptr && null.buf().type == DataType::Null && null.buf().count == 0 &&
                    null.buf().stride == 0 && null.buf().offset == 0 && !null.buf().takeOwnership},
        {"bg", null.bg() == 0},
        {"bgr", null.bgr() == false},
        {"swapRB", mutableNull.swapRB() == false},
        {"getPixel", null.getPixel(0, 0) == math::Rgba8{0, 0, 0, 0}},
        {"write", null.write(String("icon.png")) == false},
    };
    for (const auto& [method, neutral] : rows) EXPECT_TRUE(neutral) << method;
}

// A handle built with no arguments has rendered nothing, so ok is false.
TEST_F(SvgHandle, NewRasterIsNotOk) { EXPECT_FALSE(Svg().ok()); }

TEST_F(SvgHandle, RenderPassesItsArgumentsUnchanged) {
    auto [raster, handle] = fakes::held<FakeSvg, Svg>();
    // render(48, 24) relies on the handle's defaults, which must reach the raster as an empty
    // String, background 0 and bgr false.
    EXPECT_CALL(*raster, render(48, 24, String(), 0u, false)).WillOnce(testing::Return(true));
    EXPECT_TRUE(handle.render(48, 24));
    EXPECT_CALL(*raster, render(10, 10, String("<svg/>"), 0x80ffffffu, true)).WillOnce(testing::Return(false));
    EXPECT_FALSE(handle.render(10, 10, String("<svg/>"), 0x80ffffffu, true));
    // Negative and out-of-range coordinates reach the raster as given, and its answer comes back
    // unchanged.
    EXPECT_CALL(*raster, getPixel(-3, 99)).WillOnce(testing::Return(math::Rgba8{1, 2, 3, 4}));
    EXPECT_EQ(handle.getPixel(-3, 99), (math::Rgba8{1, 2, 3, 4}));
    // After three forwarded calls the raster's count is still one, so forwarding neither adds nor
    // drops references.
    EXPECT_EQ(raster->refs(), 1);
}

}  // namespace
}  // namespace zr::kesto_sdk
