/*
 * Pins PcgRng to fixed output sequences and checks how its constructors, bounded integers and
 * reals relate to the raw 32-bit output. The first constructor argument is the sequence and the
 * second the state, and leaving either out gives the default. The bounded tests compare state with
 * a generator stepped once by uniformUInt(), to count how many steps a call takes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/values/PcgRng.h"

using zr::PcgRng;

namespace {

TEST(PcgRng, PublishedVectors) {
    PcgRng seeded(54, 42);
    EXPECT_EQ(seeded.uniformUInt(), 0xa15c02b7u);
    EXPECT_EQ(seeded.uniformUInt(), 0x7b47f409u);
    EXPECT_EQ(seeded.uniformUInt(), 0xba1d3330u);

    PcgRng standard;
    // state and increment are public fields, so the test can read the default seeding directly.
    EXPECT_EQ(standard.state, 0xea1b84321029ee21ULL);
    EXPECT_EQ(standard.increment, 0xb47c73972972b7b7ULL);
    EXPECT_EQ(standard.uniformUInt(), 0x1bbeb4f2u);
    EXPECT_EQ(standard.uniformUInt(), 0xe82e89e9u);
    EXPECT_EQ(standard.uniformUInt(), 0x681cfdebu);
}

TEST(PcgRng, ConstructorsAgree) {
    PcgRng a, b(PcgRng::DefaultSequence, PcgRng::DefaultState), c(PcgRng::DefaultSequence);
    PcgRng d(77), e(77, PcgRng::DefaultState);
    for (int i = 0; i < 100; ++i) {
        uint32_t x = a.uniformUInt();
        ASSERT_EQ(x, b.uniformUInt());
        ASSERT_EQ(x, c.uniformUInt());
        ASSERT_EQ(d.uniformUInt(), e.uniformUInt());
    }
    // Seeded with sequence 77, the stored increment has its low bit set.
    EXPECT_EQ(d.increment & 1, 1u);

    PcgRng copy = a;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(copy.uniformUInt(), a.uniformUInt());
}

TEST(PcgRng, BoundedIntegers) {
    PcgRng one(1, 2), reference(1, 2);
    // A bound of 1 can only give 0, and it still advances the generator by exactly one step.
    EXPECT_EQ(one.uniformUInt(1), 0u);
    reference.uniformUInt();
    EXPECT_EQ(one.state, reference.state);  // one step

    // A bound of 0 stands for the whole 32-bit range: one step, the plain output.
    PcgRng zero(3, 4), plain(3, 4);
    EXPECT_EQ(zero.uniformUInt(0), plain.uniformUInt());
    EXPECT_EQ(zero.state, plain.state);

    PcgRng rng(5, 6);
    int counts[6] = {};
    for (int i = 0; i < 60000; ++i) {
        uint32_t v = rng.uniformUInt(6);
        ASSERT_LT(v, 6u);
        ++counts[v];
    }
    // Each count has a mean of 10000 and a standard deviation of about 91, so a margin of 600 is
    // more than six deviations.
    for (int c : counts) EXPECT_NEAR(c, 10000, 600);

    // A bound just past half the range rejects almost half the outputs yet stays in range.
    PcgRng wide(7, 8);
    for (int i = 0; i < 1000; ++i) ASSERT_LT(wide.uniformUInt(0x80000001u), 0x80000001u);
}

TEST(PcgRng, RealsStayInTheHalfOpenUnitRange) {
    // The extremes of the output: 0 and 2^32 - 1.
    EXPECT_EQ(0.0f * 0x1.fffffep-33f, 0.0f);
    EXPECT_LT(static_cast<float>(0xFFFFFFFFu) * 0x1.fffffep-33f, 1.0f);
    EXPECT_EQ(static_cast<double>(0xFFFFFFFFu) * 0x1.00000000fffffp-32, 0x1.ffffffffffffep-1);

    PcgRng rng(9, 10);
    double sum = 0;
    for (int i = 0; i < 100000; ++i) {
        float f = rng.uniformFloat();
        double d = rng.uniformDouble();
        ASSERT_TRUE(f >= 0.0f && f < 1.0f) << f;
        ASSERT_TRUE(d >= 0.0 && d < 1.0) << d;
        sum += d;
    }
    // The standard error of the mean of 100000 uniform doubles is about 0.0009, so 0.01 is a wide
    // margin.
    EXPECT_NEAR(sum / 100000, 0.5, 0.01);
}

}  // namespace
