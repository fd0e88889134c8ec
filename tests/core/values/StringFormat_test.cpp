/*
 * Checks String::format, the duration and calendar helpers and String::parse against exact
 * expected text. By default a real is rounded to 12 decimals, with trailing zeros and a bare point
 * dropped. exactText and readBackOrShortest build the expected texts with std::to_chars and
 * std::from_chars, which round exactly and ignore the host locale. The later tests repeat the same
 * calls on several threads, under TZ set to UTC, and under a comma-decimal host locale, and expect
 * identical text each time.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "core/values/ForeignLocale.h"
#include "core/values/MathColor.h"
#include "core/values/PcgRng.h"
#include "core/values/String.h"
#include "core/values/internal/NumberText.h"

using zr::String;

namespace {

// Pairs a produced String with the text it should hold; expectTexts reports the row index of any
// mismatch.
struct TextCase {
    String got;
    const char* expected;
};

void expectTexts(const std::vector<TextCase>& table) {
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_STREQ(table[i].got.buf(), table[i].expected) << "row " << i;
}

// In hex, signed types print '0x-' and their magnitude in lowercase, while unsigned types print
// uppercase digits. The colour types print their packed value without leading zeros, so ColorRef 0
// gives 0x0. A zero char gives empty text.
TEST(StringFormat, IntegersInBothRadixes) {
    expectTexts({
        {String::format((signed char)-128), "-128"},
        {String::format((signed char)127), "127"},
        {String::format((unsigned char)255), "255"},
        {String::format(int64_t(INT64_MIN)), "-9223372036854775808"},
        {String::format(uint64_t(UINT64_MAX)), "18446744073709551615"},
        {String::format(0, String::Hex), "0x0"},
        {String::format((unsigned char)255, String::Hex), "0xFF"},
        {String::format((signed char)-1, String::Hex), "0x-1"},
        {String::format((signed char)-128, String::Hex), "0x-80"},
        {String::format((short)-300, String::Hex), "0x-12c"},
        {String::format((unsigned short)0xBEEF, String::Hex), "0xBEEF"},
        {String::format(-255, String::Hex), "0x-ff"},
        {String::format(255, String::Hex), "0xff"},
        {String::format(0xABCDu, String::Hex), "0xABCD"},
        {String::format(int64_t(INT64_MIN), String::Hex), "0x-8000000000000000"},
        {String::format(uint64_t(UINT64_MAX), String::Hex), "0xFFFFFFFFFFFFFFFF"},
        {String::format(zr::math::Argb8{0xFF8000}), "0xFF8000"},
        {String::format(zr::math::Argb8::fromChannels(0x80, 1, 2, 0xAB)), "0x800102AB"},
        {String::format(zr::math::ColorRef{0}), "0x0"},
        {String::format(zr::math::ColorRef::fromChannels(0xFF, 0x80, 0)), "0x80FF"},
        {String::format('a'), "a"},
        {String::format('\0'), ""},
        {String::format(true), "true"},
        {String::format(false), "false"},
    });
}

// A negative precision acts as 0, so 1.5 gives 2. Precision stops at 24 decimals: 0.1 asked for 30
// gives 24. -1e-20 rounds to zero but keeps its sign, and nan and inf ignore the precision.
TEST(StringFormat, RealsKeepEverySignificantDigit) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    expectTexts({
        {String::format(2.5), "2.5"},
        {String::format(100.0), "100"},
        {String::format(0.1), "0.1"},
        {String::format(1.0 / 3.0), "0.333333333333"},
        {String::format(1.000000000001), "1.000000000001"},
        {String::format(1e20), "100000000000000000000"},
        {String::format(0.0), "0"},
        {String::format(-0.0), "-0"},
        {String::format(-1e-20), "-0"},
        {String::format(-2.75), "-2.75"},
        {String::format(123.0, 0), "123"},
        {String::format(123.5, 0), "124"},
        {String::format(1.25, 2), "1.25"},
        {String::format(0.05, 2), "0.05"},
        {String::format(1.05, 2), "1.05"},
        {String::format(0.15, 2), "0.15"},
        {String::format(0.101, 3), "0.101"},
        {String::format(0.5, 3), "0.5"},
        {String::format(1.5, -5), "2"},
        {String::format(0.1, 30), "0.100000000000000005551115"},
        {String::format(2.0f), "2"},
        {String::format(0.1f), "0.1"},
        {String::format(1.5f, 2), "1.5"},
        {String::format(nan), "nan"},
        {String::format(-nan, 3), "-nan"},
        {String::format(inf, 0), "inf"},
        {String::format(-inf), "-inf"},
        {String::format(-inf, 24), "-inf"},
    });
    // Large magnitudes are written in full fixed notation, never with an exponent: 1e300 gives 301
    // digits and no point.
    String big = String::format(1e300);
    EXPECT_EQ(big.len(), 301u);
    EXPECT_EQ(std::string(big.buf()).find('.'), std::string::npos);
    EXPECT_EQ(big[0], '1');
}

// The digits of the exact binary value rounded to n decimals (as printf's "%.Nf"), trailing
// zeros and a bare '.' removed.
std::string exactText(double x, int n) {
    // 400 bytes covers the largest double's 309 integer digits plus a sign, a point and 24
    // decimals.
    char text[400];
    char* end = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, n).ptr;
    std::string s(text, end);
    // Trimming only applies when n > 0, because only then does fixed output contain a point; at n
    // = 0, "100" must keep its zeros.
    if (n > 0 && std::isfinite(x)) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

// Every value is checked at every precision from 0 to 24 against the exact rounding of its binary
// value, so ties such as 0.5, 1.5 and 2.5 at n = 0 test the tie rule.
TEST(StringFormat, RealsMatchExactRoundingAtEveryPrecision) {
    std::vector<double> values = {0.5,     1.5,     2.5,      0.125,   0.375,   1.0 / 1024, 5e-13,
                                  -5e-13,  4.9e-324, -2.2250738585072014e-308, 9007199254740993.0,
                                  1.8446744073709552e19, 1.8446744073709550e19, 1.8446744073709552e7,
                                  1.7976931348623157e308, 123456789.125, 0.1 + 0.2,
                                  // Whole numbers, about the largest whose every neighbour is whole.
                                  0.0, -0.0, 1.0, -1.0, 42.0, -3.0, 1e15, -1e15, 9007199254740991.0,
                                  -9007199254740991.0, 9007199254740992.0, -9007199254740992.0,
                                  9007199254740994.0, 4503599627370495.5, -4503599627370495.5};
    zr::PcgRng rng(1, 2);
    for (int i = 0; i < 3000; ++i) {
        // Random magnitudes, and exact binary fractions whose last kept digit is a tie.
        values.push_back((rng.uniformDouble() - 0.5) * std::pow(10.0, int(rng.uniformUInt(50)) - 25));
        values.push_back(double(rng.uniformUInt(1u << 20)) / double(1u << (1 + rng.uniformUInt(20))));
        // Random 64-bit patterns reach every exponent, subnormals included; patterns that decode
        // to NaN or infinity are dropped.
        uint64_t bits = (uint64_t(rng.uniformUInt()) << 32) | rng.uniformUInt();
        double any;
        std::memcpy(&any, &bits, sizeof any);
        if (std::isfinite(any)) values.push_back(any);
        // A 32-bit integer shifted up by as many as 39 binary places gives large whole numbers,
        // with alternating signs.
        values.push_back(std::ldexp(double(rng.uniformUInt()), int(rng.uniformUInt(40))) * (i % 2 ? -1 : 1));
    }
    for (double x : values) {
        for (int n = 0; n <= 24; ++n) {
            // ASSERT stops at the first mismatch, so one wrong rule does not report hundreds of
            // thousands of failures.
            ASSERT_EQ(std::string(String::format(x, n).buf()), exactText(x, n)) << "x " << x << " precision " << n;
        }
    }
}

TEST(StringFormat, RealTextReadsBackToTheRoundedValue) {
    zr::PcgRng rng(7, 11);
    for (int i = 0; i < 20000; ++i) {
        // Magnitudes run from about 1e-8 to 1e7, with both signs.
        double x = (rng.uniformDouble() * 2 - 1) * std::pow(10.0, int(rng.uniformUInt(16)) - 8);
        String text = String::format(x);
        char fixed[400];
        auto end = std::to_chars(fixed, fixed + sizeof fixed, x, std::chars_format::fixed, 12).ptr;
        double rounded = 0;
        std::from_chars(fixed, end, rounded);
        // back starts at 1234 so that a parse which reported success without writing a value would
        // be caught.
        double back = 1234;
        ASSERT_TRUE(String::parse(text, back)) << text.buf();
        // An exact match requires parse to round correctly and the default format to round to 12
        // decimals.
        ASSERT_EQ(back, rounded) << text.buf();
    }
}

// Scene text's real: the 12-decimal text when it reads back to the same double, else the
// shortest text that does; both found by reading back, as a reader would.
std::string readBackOrShortest(double x) {
    const std::string fixed = exactText(x, 12);
    double back = 0;
    const auto read = std::from_chars(fixed.data(), fixed.data() + fixed.size(), back);
    // The whole text must be read, and the bits must match. Examples: 0.1 gives "0.1" and reads
    // back exactly. 1e-13 gives "0", which reads as 0, so the shortest text "1e-13" is expected.
    // -4.9e-324 gives "-0", whose bits differ from the subnormal, so the expected text is the
    // shortest one.
    if (read.ec == std::errc() && read.ptr == fixed.data() + fixed.size() && std::memcmp(&back, &x, sizeof x) == 0)
        return fixed;
    char text[64];
    // to_chars with no format or precision gives the shortest text that reads back to the same
    // double, in fixed or scientific form.
    return std::string(text, std::to_chars(text, text + sizeof text, x).ptr);
}

// Reading back is decided without reading where the digits are made: the doubles around short
// decimals, where the 12-decimal text and the double lie about half a gap apart (magnitudes
// near 2^13), and around powers of two, where the gap below is half the gap above.
TEST(StringFormat, ExactRealTextReadsBackOrIsTheShortest) {
    std::vector<double> values = {0.1, -0.1, 5.005, 1e-13, -4.9e-324, 8192.000000000001, 1.0 / 3.0};
    for (int k = -60; k <= 30; ++k) {
        const double power = std::ldexp(1.0, k);
        for (double x : {power, std::nextafter(power, 0.0), std::nextafter(power, 1e300)})
            for (double scale : {1.0, 1.0 + 1e-12, 1.1}) values.push_back(x * scale);
    }
    zr::PcgRng rng(13, 17);
    for (int i = 0; i < 20000; ++i) {
        // A decimal of up to 13 places at magnitudes 2^-20 to 2^30, and its neighbouring doubles.
        const double magnitude = std::ldexp(1.0, int(rng.uniformUInt(51)) - 20);
        const double decimal = std::round(rng.uniformDouble() * magnitude * 1e13) / 1e13;
        double x = i % 2 ? -decimal : decimal;
        for (int step = 0; step < 3; ++step, x = std::nextafter(x, 1e300)) values.push_back(x);
    }
    for (double x : values) {
        char text[zr::impl::kFixedTextMax];
        // exactRealText returns the end of what it wrote, and the string takes text up to that
        // point.
        const std::string got(text, zr::impl::exactRealText(x, 12, text));
        ASSERT_EQ(got, readBackOrShortest(x)) << "x " << x;
    }
}

// Values whose binary fraction ends within 12 places are written from their exact digits; the
// rows stand at the edges of that: the last binary place, past it, and the largest magnitude.
TEST(StringFormat, ExactRealTextOfShortBinaryFractions) {
    struct Row {
        double x;
        const char* expected;
    };
    // 2^-12 ends on the 12th binary place and is written from its exact digits. 2^-13 needs a
    // 13th, so it takes the shortest text, which here is also exact. 2^40 - 2^-12 keeps all of its
    // digits even at 13 integer digits.
    const Row rows[] = {
        {0.25, "0.25"},
        {-3.5, "-3.5"},
        {12.125, "12.125"},
        {0x1p-12, "0.000244140625"},
        {-0x1p-12, "-0.000244140625"},
        {0x1p-13, "0.0001220703125"},  // 13 places: the shortest text
        {0x1p40 - 0x1p-12, "1099511627775.999755859375"},
        {0x1p40 + 0.5, "1099511627776.5"},
        {0x1p52 + 1.0, "4503599627370497"},
    };
    for (const Row& row : rows) {
        char text[zr::impl::kFixedTextMax];
        EXPECT_EQ(std::string(text, zr::impl::exactRealText(row.x, 12, text)), row.expected) << "x " << row.x;
    }
}

// A null format gives empty text, and a 1002-byte result comes back whole.
TEST(StringFormat, PrintfStyle) {
    const char* nullFormat = nullptr;
    expectTexts({
        {String::format(nullFormat), ""},
        {String::format("%s", ""), ""},
        {String::format("%%"), "%"},
        {String::format("%d-%s-%.2f", 7, "x", 1.5), "7-x-1.50"},
        {String::format("%llu", 18446744073709551615ULL), "18446744073709551615"},
    });
    std::string longText(1000, 'q');
    String formatted = String::format("<%s>", longText.c_str());
    EXPECT_EQ(formatted.len(), 1002u);
    EXPECT_EQ(std::string(formatted.buf()), "<" + longText + ">");
}

// Trace: 3723004005 microseconds is 1 h, 2 min, 3 s, 4 ms and 5 us, giving "1h 2m 3s 4.5ms". The
// digit after the point is the leftover microsecond count, not a decimal fraction: 2000001 gives
// "2s 0.1ms". The compact form joins the units with colons and leaves out zero units only at the
// front, so 62004005 gives "1:2:4:5". UINT64_MAX shows that no unit overflows.
TEST(StringFormat, Durations) {
    const uint64_t hours5000 = 5000ULL * 3600 * 1000000;  // past 2^32 microseconds
    expectTexts({
        {String::formatMicroSeconds(0, false), "0\xCE\xBCs"},
        {String::formatMicroSeconds(0, true), "0"},
        {String::formatMicroSeconds(3723004005ULL, false), "1h 2m 3s 4.5ms"},
        {String::formatMicroSeconds(3723004005ULL, true), "1:2:3:4:5"},
        {String::formatMicroSeconds(62004005, false), "1m 2s 4.5ms"},
        {String::formatMicroSeconds(62004005, true), "1:2:4:5"},
        {String::formatMicroSeconds(2000001, false), "2s 0.1ms"},
        {String::formatMicroSeconds(4005, false), "4.5ms"},
        {String::formatMicroSeconds(4005, true), "4:5"},
        {String::formatMicroSeconds(999, false), "999\xCE\xBCs"},
        {String::formatMicroSeconds(999, true), "999"},
        {String::formatMicroSeconds(hours5000, false), "5000h 0m 0s 0.0ms"},
        {String::formatMicroSeconds(UINT64_MAX, true), "5124095576:1:49:551:615"},
        {String::formatMilliSeconds(0, false), "0ms"},
        {String::formatMilliSeconds(0, true), "0"},
        {String::formatMilliSeconds(60000, true), "1:0:0"},
        {String::formatMilliSeconds(60000, false), "1m 0s 0ms"},
        {String::formatMilliSeconds(3723004, false), "1h 2m 3s 4ms"},
        {String::formatMilliSeconds(3723004, true), "1:2:3:4"},
        {String::formatMilliSeconds(1500, false), "1s 500ms"},
        {String::formatMilliSeconds(7, false), "7ms"},
        {String::formatSeconds(59, false), "59s"},
        {String::formatSeconds(59, true), "59"},
        {String::formatSeconds(0, false), "0s"},
        {String::formatSeconds(0, true), "0"},
        {String::formatSeconds(3723, false), "1h 2m 3s"},
        {String::formatSeconds(3723, true), "1:2:3"},
        {String::formatSeconds(120, false), "2m 0s"},
        {String::formatSeconds(UINT64_MAX, false), "5124095576030431h 0m 15s"},
    });
}

// Sets TZ for the test's duration.
class TimeZone {
public:
    // The old value is copied into a std::string because setenv may overwrite the text getenv
    // pointed to, and tzset makes the C library read TZ again.
    explicit TimeZone(const char* zone) {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old) m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // m_had tells an unset TZ from an empty one, so the destructor restores a value or removes it.
    // The last tzset lets later tests see the host zone.
    ~TimeZone() {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

TEST(StringFormat, CalendarTime) {
    TimeZone utc("UTC");
    // Timestamps are seconds since 1970. The text has a fixed 24-character layout with no trailing
    // newline.
    EXPECT_STREQ(String::formatTime(123456789).buf(), "Thu Nov 29 21:33:09 1973");
    EXPECT_STREQ(String::formatTime(1).buf(), "Thu Jan 01 00:00:01 1970");
    String now = String::formatTime(0);
    EXPECT_EQ(now.len(), 24u) << now.buf();
    // Beyond what the calendar conversion can hold.
    EXPECT_STREQ(String::formatTime(UINT64_MAX).buf(), "");
}

TEST(StringFormat, CalendarTimeAndDurationsOnManyThreads) {
    TimeZone utc("UTC");
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 2000; ++i) {
                // Each thread formats a different date, 31 days after the previous thread's, so
                // text taken from another thread's call would not match.
                uint64_t seconds = 123456789 + uint64_t(t) * 86400 * 31;
                String text = String::formatTime(seconds);
                static const char* const kExpected[4] = {"Thu Nov 29 21:33:09 1973", "Sun Dec 30 21:33:09 1973",
                                                         "Wed Jan 30 21:33:09 1974", "Sat Mar 02 21:33:09 1974"};
                // Each thread counts its failures in its own slot, so no counter is shared between
                // threads.
                if (text != kExpected[t]) ++failures[t];
                if (String::formatMicroSeconds(3723004005ULL, false) != "1h 2m 3s 4.5ms") ++failures[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

TEST(StringFormat, ForeignHostLocaleKeepsThePointAndIsLeftAlone) {
    // Expected texts are made before the host's locale changes.
    std::vector<double> values;
    std::vector<std::string> expected;
    zr::PcgRng rng(3, 5);
    for (int i = 0; i < 4000; ++i) {
        double x = (rng.uniformDouble() - 0.5) * 2e6;
        values.push_back(x);
        // These texts are made under the original locale and serve as the reference for every
        // thread below.
        expected.push_back(String::format(x).buf());
    }

    kesto_test::ForeignLocale host;
    if (host.cLocaleName().empty())
        std::printf("note: no ','-decimal C locale installed; checking the C++ global locale only\n");
    else {
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        // This probe confirms that the C library really prints a comma, so the test is not passing
        // for lack of a foreign locale.
        ASSERT_STREQ(probe, "1,5") << "the host locale is not in force";
    }

    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                // Each thread takes every fourth value, five times over. The text must match the
                // reference exactly and parse back to within 1e-6.
                for (size_t i = size_t(t); i < values.size(); i += 4) {
                    String text = String::format(values[i]);
                    double back = 0;
                    if (text != expected[i].c_str() || !String::parse(text, back) ||
                        std::fabs(back - values[i]) > 1e-6)
                        ++wrong[t];
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
    // Formatting and parsing must not have replaced the host's locale.
    EXPECT_TRUE(host.stillInForce());
}

}  // namespace
