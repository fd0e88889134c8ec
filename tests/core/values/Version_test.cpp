/*
 * Checks zr::Version: parsing dotted text into four unsigned 64-bit fields, ordering field by
 * field, and the core library's reported version and build time. Parsing goes through a table of
 * edge cases, and text() renders all four fields for exact comparison.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "core/values/Version.h"

using zr::Version;

namespace {

std::string text(const Version& v) { return v.toString(true).buf(); }

TEST(Version, ParsesDottedText) {
    const struct {
        const char* input;
        const char* expected;
    } table[] = {
        {"26.4", "26.4.0.0"},
        {"", "0.0.0.0"},
        {"abc", "0.0.0.0"},
        {"1..2", "1.2.0.0"},
        {" 1 . 2 ", "1.2.0.0"},
        {"1.x.3", "1.0.3.0"},
        {"1.2.3.4.5", "1.2.3.4"},
        {".7", "7.0.0.0"},
        {"1. .3", "1.0.3.0"},
        {"1.-2.3", "1.0.3.0"},
        {"18446744073709551615.1", "18446744073709551615.1.0.0"},
        {"10UL.2", "10.2.0.0"},
        {"18446744073709551616.2", "0.2.0.0"},
    };
    // The rows show the parse rules: empty fields are skipped ("1..2"), a field of spaces,
    // non-digits or a minus sign counts as 0, digits before a suffix are kept ("10UL"), fields
    // past the fourth are dropped, and a field that overflows 64 bits becomes 0.
    for (const auto& row : table) EXPECT_EQ(text(Version(row.input)), row.expected) << '"' << row.input << '"';

    Version v(9, 9, 9, 9);
    // Assigning text replaces all four fields, so none of the old 9s survive.
    v = zr::String("3.1");
    EXPECT_EQ(text(v), "3.1.0.0");
    // Passing false renders three fields instead of four.
    EXPECT_STREQ(Version("26.4").toString(false).buf(), "26.4.0");
    EXPECT_EQ(text(Version()), "0.0.0.0");
    EXPECT_EQ(text(Version(1, 2)), "1.2.0.0");
}

TEST(Version, OrdersNumberByNumber) {
    const struct {
        Version a;
        Version b;
        int order;  // -1: a < b, 0: equal, 1: a > b
    } table[] = {
        {Version("1.10"), Version("1.9"), 1},
        {Version("2.0.0.0"), Version("1.99.99.99"), 1},
        {Version("1.2.3.4"), Version("1.2.3.4"), 0},
        {Version("26.4"), Version("26.4.0.1"), -1},
        {Version("26.4"), Version("26.4.0.0"), 0},
        {Version("0.0.0.18446744073709551615"), Version("0.0.1"), -1},
        {Version(1, 2, 4, 0), Version(1, 2, 3, 9), 1},
    };
    // Each row checks all six operators against one expected order; numeric fields make 1.10
    // greater than 1.9, and a maximal fourth field still loses to a larger third.
    for (const auto& row : table) {
        SCOPED_TRACE(text(row.a) + " vs " + text(row.b));
        EXPECT_EQ(row.a == row.b, row.order == 0);
        EXPECT_EQ(row.a != row.b, row.order != 0);
        EXPECT_EQ(row.a < row.b, row.order < 0);
        EXPECT_EQ(row.a <= row.b, row.order <= 0);
        EXPECT_EQ(row.a > row.b, row.order > 0);
        EXPECT_EQ(row.a >= row.b, row.order >= 0);
    }
}

TEST(Version, CoreVersionAndBuildDate) {
    EXPECT_STREQ(zr::zrCoreVersion().toString(true).buf(), "26.4.0.0");
    int64_t built = zrCoreBuildDate();
    EXPECT_GT(built, 1700000000);  // after November 2023
    // The build time may not lie in the future, with 60 seconds allowed for clock differences.
    EXPECT_LE(built, int64_t(std::time(nullptr)) + 60);
}

}  // namespace
