#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kesto_sdk/formats/NumberPieces.h"

namespace zr::kesto_sdk::impl {
namespace {

// The short path for plain decimals gives what the general real reader gives, bit for bit,
// and answers the same for texts that are no number.
void expectSameAsGeneral(const std::string& text) {
    double general = 42.0, quick = 42.0;
    const bool generalRead = zr::impl::parseRealText(text.data(), text.data() + text.size(), general);
    const bool quickRead = parseRealPiece(text.data(), text.size(), quick);
    EXPECT_EQ(quickRead, generalRead) << text;
    EXPECT_EQ(std::memcmp(&quick, &general, sizeof(double)), 0) << text << ": " << quick << " vs " << general;
}

TEST(NumberPieces, PlainDecimalsReadAsTheGeneralReader) {
    for (const char* text : {"0", "-0", "-0.0", "7", "2.002f", "0f", "1.5F", "-3.5", "0.25", "0.1", "0.3",
                             "123456789012345", "1234567890123456", "0.000000000000001", "9.99999999999999",
                             "12.3456789012345", "1e5", "1.", ".5", "-", "", "1.5ff", "1.f", "+2", "--1", "1-",
                             "007.50", "-nan", "inf", "4u", "1.2.3"})
        expectSameAsGeneral(text);
    // Every decimal of up to four places over a range of integer parts, signed both ways.
    for (int whole = 0; whole < 300; whole += 7)
        for (int fraction = 0; fraction < 10000; fraction += 13)
            for (const char* sign : {"", "-"}) {
                const std::string digits = std::to_string(fraction);
                expectSameAsGeneral(sign + std::to_string(whole) + "." + std::string(4 - digits.size(), '0') + digits);
            }
}

// Reading a list's reals as they are found gives what splitting the list at its blanks and
// reading each gives: the same count and the same bits, for plain, general and broken numbers.
TEST(NumberPieces, RealsOfAListReadAsEachAlone) {
    const char* lists[] = {"",        "1 0 -2.5",   "  1  2 ",   "1.5f 2F 3", "1f2 4",     "1.5x 2",  "1e5 -inf nan 2",
                           "1. 2",    "1 2 3 4 5",  "-0 0.25f",  "1.2.3 4",   "x",         "7 +2 8",  "1234567890123456 1",
                           "1 f 2",   "0.1 0.3f 9", "1ff 2",     "--1 2",     "3 4u",      "1.f 1"};
    for (const char* list : lists) {
        for (int most = 0; most <= 5; ++most) {
            double expected[8] = {}, actual[8] = {};
            int expectedCount = 0;
            forEachPiece(list, list + std::strlen(list), [&](const char* text, uint64_t n) {
                return parseRealPiece(text, n, expected[expectedCount]) && ++expectedCount < most;
            });
            if (most == 0) expectedCount = 0;
            const int count = readReals(list, list + std::strlen(list), actual, most);
            EXPECT_EQ(count, expectedCount) << list << " most " << most;
            EXPECT_EQ(std::memcmp(actual, expected, sizeof(double) * size_t(count)), 0) << list << " most " << most;
        }
    }
}

}  // namespace
}  // namespace zr::kesto_sdk::impl
