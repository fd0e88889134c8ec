/*
 * Checks the Image handle in three ways. A handle with no record answers zero, null or false from
 * every read. A handle is valid only with a nonzero width and height and both pixel buffers. A
 * record keeps the size, region and buffer pointers it was given, is shared by copies of its
 * handle, is freed with its last handle and leaves the pixels as they were.
 */
#include "kesto_sdk/api/Image.h"

#include <gtest/gtest.h>

#include <utility>

namespace zr::kesto_sdk {
namespace {

// The region that both a handle without a record and a record built without a region report.
constexpr math::RegionT<int> kZero{0, 0, 0, 0};

TEST(Image, HandleWithoutRecordAnswersNeutralValues) {
    // The cast gives the null pointer the record-pointer type, so it selects the constructor that
    // wraps an existing record.
    const Image none(static_cast<impl::Image*>(nullptr));
    const std::pair<const char*, bool> rows[] = {
        {"width", none.width() == 0},
        {"height", none.height() == 0},
        {"region", none.region() == kZero},
        {"rgba8", none.rgba8() == nullptr},
        {"rgbf", none.rgbf() == nullptr},
        {"isValid", none.isValid() == false},
    };
    // Each row already holds the outcome of its comparison, so a failure names the method that
    // answered something other than its neutral value.
    for (const auto& [method, neutral] : rows) EXPECT_TRUE(neutral) << method;
}

TEST(Image, ValidWithSizeAndBothBuffers) {
    math::Rgba8 rgba8[8] = {};
    math::Rgbf rgbf[8] = {};
    struct Case {
        const char* name;
        Image image;
        bool valid;
    };
    // Apart from "both buffers", each case drops exactly one of the four things validity needs,
    // and any one missing makes the image invalid.
    const Case cases[] = {
        {"empty", Image(), false},
        {"both buffers", Image(4, 2, rgba8, rgbf), true},
        {"no 8-bit pixels", Image(4, 2, nullptr, rgbf), false},
        {"no real pixels", Image(4, 2, rgba8, nullptr), false},
        {"no width", Image(0, 2, rgba8, rgbf), false},
        {"no height", Image(4, 0, rgba8, rgbf), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.image.isValid(), c.valid) << c.name;
}

TEST(Image, RecordKeepsItsValuesAndLeavesTheBuffersAlone) {
    // The count is taken first, so records other tests left alive do not change what this test
    // checks.
    const int64_t before = impl::Image::instanceCount();
    math::Rgba8 rgba8[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    math::Rgbf rgbf[2] = {{0.5f, 0.25f, 1.0f}, {0.0f, 1.0f, 0.0f}};
    {
        const Image plain(2, 1, rgba8, rgbf);
        EXPECT_EQ(plain.width(), 2u);
        EXPECT_EQ(plain.height(), 1u);
        EXPECT_EQ(plain.region(), kZero);
        EXPECT_EQ(plain.rgba8(), rgba8);
        EXPECT_EQ(plain.rgbf(), rgbf);
        // One handle on a fresh record gives it exactly one reference.
        EXPECT_EQ(static_cast<impl::Image*>(plain.impl())->refCount(), 1);

        const math::RegionT<int> region{2, 1, 10, 20};
        Image cropped(2, 1, region, rgba8, rgbf);
        // The copy shares the cropped record and makes no new one, so three handles make two
        // records: before + 2.
        const Image shared = cropped;
        EXPECT_EQ(shared.region(), region);
        EXPECT_EQ(impl::Image::instanceCount(), before + 2);
    }
    // Closing the scope dropped the last handle of each record, and each record was freed with it.
    EXPECT_EQ(impl::Image::instanceCount(), before);
    // The pixels are unchanged after the records are gone, so a record neither writes to nor frees
    // the buffers it points at.
    EXPECT_EQ(rgba8[1], (math::Rgba8{5, 6, 7, 8}));
    EXPECT_EQ(rgbf[0], (math::Rgbf{0.5f, 0.25f, 1.0f}));
}

}  // namespace
}  // namespace zr::kesto_sdk
