/*
 * Checks zr::hash against a fixed table of expected 64-bit values computed over a repeating byte
 * pattern. The sizes sit on both sides of 16, 32, 192 and 288 bytes, plus 1000 and 4096. Further
 * tests cover the kHashToNul length form, a null data pointer, and results that must not depend on
 * the buffer's address or alignment.
 */
#include "core/values/Hash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Bytes (i * 7 + 3) & 255; the expected words come from the published SpookyHash V2 routine
// run with both seeds 424242.
std::string pattern(size_t n) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + 3) & 255);
    return bytes;
}

struct Golden {
    size_t size;
    uint64_t hash;
};

TEST(Hash, MatchesPublishedRoutineOnBothPaths) {
    const Golden table[] = {
        {0, 0xd8e5327120008b90},    {1, 0x0bcedd37e280bb19},    {15, 0xddb4f02007fbdb02},
        {16, 0x0599ec21a35cec68},   {31, 0x4b5d016357b4be60},   {32, 0x30d17382620371c1},
        {191, 0x2314892007ad4cbd},  {192, 0xc5b80fd83c0f95bb},  {193, 0x73e030827973af75},
        {287, 0x32c2b72be0aa4ffd},  {288, 0x5e978d9f12d6f9bb},  {1000, 0xaba2f42b6b2cf19d},
        {4096, 0x52ea97dcf0dd977e},
    };
    for (const Golden& row : table) {
        std::string bytes = pattern(row.size);
        // Each row hashes a fresh pattern of its own size, and a failure names that size so a
        // wrong length range is easy to spot.
        EXPECT_EQ(zr::hash(bytes.data(), row.size), row.hash) << "size " << row.size;
    }
}

TEST(Hash, KnownTextAndNulTerminatedForm) {
    EXPECT_EQ(zr::hash("abc", 3), 0xa90460fddede5bbeULL);
    // With kHashToNul as the length, the result must equal the explicit length 3, so hash measures
    // "abc" up to its terminator.
    EXPECT_EQ(zr::hash("abc", zr::kHashToNul), 0xa90460fddede5bbeULL);
}

TEST(Hash, NullDataGivesZeroButEmptyInputDoesNot) {
    EXPECT_EQ(zr::hash(nullptr, 5), 0u);
    EXPECT_EQ(zr::hash(nullptr, 0), 0u);
    // A non-null pointer with length 0 must give the size-0 value from the golden table, not the 0
    // returned for null data.
    EXPECT_EQ(zr::hash("x", 0), 0xd8e5327120008b90ULL);
}

TEST(Hash, IndependentOfAddressAndAlignment) {
    std::string bytes = pattern(300);
    std::vector<char> shifted(bytes.size() + 3);
    for (size_t offset = 0; offset < 3; ++offset) {
        // The pattern is copied at offsets 0, 1 and 2, so the hashed data starts at differently
        // aligned addresses but holds the same bytes.
        std::copy(bytes.begin(), bytes.end(), shifted.begin() + offset);
        EXPECT_EQ(zr::hash(shifted.data() + offset, bytes.size()), zr::hash(bytes.data(), bytes.size()));
    }
}

}  // namespace
