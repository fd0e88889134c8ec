/*
 * Exercises String, the reference-counted text value. The tests build Strings from C text, chars,
 * numbers and UTF-16 or UTF-32 units, and cover the empty body, the stored hash and indexing past
 * the end. They also cover concatenation that reuses a body, equality, appends that leave other
 * copies untouched, balanced reference counts (including under several threads) and unit
 * conversion that substitutes a replacement for invalid input. bytesOf, from the shared test
 * helpers, turns a String into a std::string for comparison.
 */
#include "core/values/String.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>
#include "TestText.h"

namespace {

using zr::String;

using zr::test::bytesOf;

// Reads the count on the String's body through its RefCounted base.
int32_t refs(const String& s) { return static_cast<zr::RefCounted*>(s.impl())->refCount(); }

// One construction case; name labels the failing row in the output.
struct BuildRow {
    const char* name;
    String built;
    std::string expected;
};

TEST(String, ConstructionTable) {
    const char withNul[] = {'a', 'b', '\0', 'c', 'd'};
    // A length of 0 means no limit, a limit past the text is clamped, and a NUL stops copying even
    // inside the limit. A null pointer gives empty text, plain char is a character, and signed or
    // unsigned char is printed as a number.
    const BuildRow rows[] = {
        {"limit 2", String("abc", 2), "ab"},
        {"NUL inside the limit", String(withNul, 5), "ab"},
        {"NUL, no limit", String(withNul, 0), "ab"},
        {"no limit", String("abc", 0), "abc"},
        {"limit past the text", String("abc", 10), "abc"},
        {"null text", String(static_cast<const char*>(nullptr), 3), ""},
        {"NUL char", String('\0'), ""},
        {"zero copies", String('x', uint64_t(0)), ""},
        {"NUL copies", String('\0', uint64_t(3)), ""},
        {"three dashes", String('-', uint64_t(3)), "---"},
        {"char", String('A'), "A"},
        {"signed char is a number", String(static_cast<signed char>(65)), "65"},
        {"unsigned char is a number", String(static_cast<unsigned char>(200)), "200"},
        {"short", String(short(-12)), "-12"},
        {"int64 min", String(INT64_MIN), "-9223372036854775808"},
        {"uint64 max", String(UINT64_MAX), "18446744073709551615"},
        {"bool", String(true), "true"},
        {"double", String(2.5), "2.5"},
    };
    for (const BuildRow& row : rows) EXPECT_EQ(bytesOf(row.built), row.expected) << row.name;
}

TEST(String, EmptyTextsHaveOwnBodiesButCompareEqual) {
    String a, b;
    // Each default String gets its own non-null body, yet two of them compare equal, hash to 0 and
    // test false.
    EXPECT_NE(a.impl(), b.impl());
    EXPECT_NE(a.impl(), nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), 0u);
    EXPECT_STREQ(a.buf(), "");
    EXPECT_FALSE(a);
    EXPECT_TRUE(String("x"));
}

TEST(String, HashIsStoredAndMatchesStaticForm) {
    String s("abc");
    // The hash is computed at construction, and the static form gives the same value; null and
    // empty both hash to 0.
    EXPECT_EQ(s.hash(), 0xa90460fddede5bbeULL);
    EXPECT_EQ(String::hash("abc"), s.hash());
    EXPECT_EQ(String::hash(nullptr), 0u);
    EXPECT_EQ(String::hash(""), 0u);
}

TEST(String, IndexPastEndGivesNul) {
    String s("ab");
    EXPECT_EQ(s[1], 'b');
    // Indexing at or past the length returns NUL instead of reading past the text, even for
    // UINT64_MAX.
    EXPECT_EQ(s[2], '\0');
    EXPECT_EQ(s[UINT64_MAX], '\0');
    EXPECT_EQ(String()[0], '\0');
}

TEST(String, PointerTests) {
    // Null is not the same as empty for isEmpty; isNullOrEmpty accepts both.
    EXPECT_FALSE(String::isEmpty(nullptr));
    EXPECT_TRUE(String::isEmpty(""));
    EXPECT_TRUE(String::isNullOrEmpty(nullptr));
    EXPECT_TRUE(String::isNullOrEmpty(""));
    EXPECT_FALSE(String::isNullOrEmpty("a"));
    EXPECT_TRUE(String::isNull('\0'));
}

TEST(String, ConcatenationSharesTheNonEmptySide) {
    String x("x");
    // Joining with an empty side hands back the other side's body without copying.
    EXPECT_EQ((String() + x).impl(), x.impl());
    EXPECT_EQ((x + "").impl(), x.impl());
    EXPECT_EQ(bytesOf(x + "y" + 'z'), "xyz");
    String s("n=");
    // Each << appends text: 7 and the unsigned char 7 both print as numbers, true as "true", and
    // 'c' as the character.
    s << 7 << static_cast<unsigned char>(7) << true << 'c';
    EXPECT_EQ(bytesOf(s), "n=77truec");
}

// A C text joins in one body: the result has the bytes and the stored hash of the joined text,
// and an empty or null text gives the left side itself.
TEST(String, JoiningACTextTable) {
    struct Row {
        const char* left;
        const char* right;
        const char* joined;
    };
    const Row rows[] = {
        {"World_xf5_cube", "_xf", "World_xf5_cube_xf"},
        {"", "points_stash", "points_stash"},
        {"normals", "", "normals"},
        {"normals", nullptr, "normals"},
        {"", "", ""},
        {"", nullptr, ""},
    };
    for (const Row& row : rows) {
        // The trace prints "(null)" for a null right side because std::string cannot be built from
        // a null pointer.
        SCOPED_TRACE(std::string(row.left) + " + " + (row.right ? row.right : "(null)"));
        const String left(row.left);
        const String joined = left + row.right;
        EXPECT_EQ(bytesOf(joined), row.joined);
        // The joined body must carry the same stored hash as the text built directly.
        EXPECT_EQ(joined.hash(), String(row.joined).hash());
        if (String::isNullOrEmpty(row.right)) {
            EXPECT_EQ(joined.impl(), left.impl());
        }
    }
}

TEST(String, EqualityChecksBytesAfterHash) {
    EXPECT_EQ(String("abc"), "abc");
    EXPECT_NE(String("abc"), "abd");
    // A prefix is not equal: the length differs even though the leading bytes match.
    EXPECT_NE(String("abc"), "ab");
    EXPECT_EQ(String("a"), 'a');
    // A null C text compares equal to an empty String.
    EXPECT_EQ(String(), static_cast<const char*>(nullptr));
}

TEST(String, AppendingLeavesOtherCopiesUnchanged) {
    String s("base");
    String copy = s;
    // Appending to s gives it its own body, so copy still reads "base".
    s += "+more";
    s << 1;
    EXPECT_EQ(copy, "base");
    EXPECT_EQ(s, "base+more1");
    String assigned = copy;
    assigned = "other";
    EXPECT_EQ(copy, "base");
    String out;
    // >> stores copy's body into out, sharing it instead of copying the bytes.
    copy >> out;
    EXPECT_EQ(out.impl(), copy.impl());
}

TEST(String, ReferenceCountsBalance) {
    String s("counted");
    EXPECT_EQ(refs(s), 1);
    {
        String a = s;
        String b(std::move(a));  // a move shares as well
        // s, the moved-from a and b each hold the body, giving 3.
        EXPECT_EQ(refs(s), 3);
        b = b;  // self-assignment keeps the body
        EXPECT_EQ(refs(s), 3);
        // orElse on an empty String returns the fallback's body, adding a fourth holder.
        String orElse = String().orElse(s);
        EXPECT_EQ(orElse.impl(), s.impl());
        EXPECT_EQ(refs(s), 4);
    }
    EXPECT_EQ(refs(s), 1);

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([s] {
            for (int i = 0; i < 10000; ++i) {
                String copy = s;
                (void)copy;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(refs(s), 1);
}

struct Utf16Row {
    const char* name;
    std::vector<unsigned short> units;  // without the terminating 0
    std::string utf8;
};

TEST(String, FromUtf16Table) {
    // Each lone or unpaired surrogate becomes one replacement sequence, while a valid pair becomes
    // a single code point; an unpaired high surrogate does not swallow the next unit.
    const Utf16Row rows[] = {
        {"surrogate pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {"lone low surrogate", {0xDC00}, "\xEF\xBF\xBD"},
        {"high surrogate then A", {0xD800, 0x41}, "\xEF\xBF\xBD\x41"},
        {"high surrogate at the end", {0x61, 0xD800}, "a\xEF\xBF\xBD"},
        {"two high surrogates then low", {0xD83D, 0xD83D, 0xDE00}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {"BMP", {0x48, 0xE9, 0x20AC}, "H\xC3\xA9\xE2\x82\xAC"},
        {"empty", {}, ""},
    };
    for (const Utf16Row& row : rows) {
        std::vector<unsigned short> units = row.units;
        // The constructor reads up to a 0 unit, so the terminator has to be appended.
        units.push_back(0);
        EXPECT_EQ(bytesOf(String(units.data())), row.utf8) << row.name;
    }
    EXPECT_TRUE(String(static_cast<const unsigned short*>(nullptr)).isEmpty());
}

TEST(String, FromUtf32Table) {
    const struct {
        unsigned int cp;
        std::string utf8;
    } rows[] = {
        {0x41, "A"},
        {0x7FF, "\xDF\xBF"},
        {0xD800, "\xED\xA0\x80"},  // surrogate values are encoded like any other
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x110000, "\xEF\xBF\xBD"},
        {0xFFFFFFFF, "\xEF\xBF\xBD"},
    };
    for (const auto& row : rows) {
        const unsigned int text[] = {row.cp, 0};
        EXPECT_EQ(bytesOf(String(text)), row.utf8) << std::hex << row.cp;
    }
    EXPECT_TRUE(String(static_cast<const unsigned int*>(nullptr)).isEmpty());
}

TEST(String, ToUtf16ReplacesInvalidBytes) {
    // The invalid byte becomes one 0xFFFD unit, and len() counts the terminating 0, so three units
    // give 4.
    String s("\x61\xFF\x7A");
    String::Utf16 u = s.toUtf16();
    ASSERT_EQ(u.len(), 4u);
    EXPECT_EQ(u[0], 0x61);
    EXPECT_EQ(u[1], 0xFFFD);
    EXPECT_EQ(u[2], 0x7A);
    EXPECT_EQ(u[3], 0);
    // Passing null asks for the unit count the output needs, terminator included: 1 for empty
    // text.
    EXPECT_EQ(String().toUtf16(nullptr), 1u);

    String emoji("\xF0\x9F\x98\x80!");
    unsigned short out[4] = {1, 1, 1, 1};
    // Two units for the pair, one for '!' and the terminator make 4, and filling out writes
    // exactly that many.
    ASSERT_EQ(emoji.toUtf16(nullptr), 4u);
    EXPECT_EQ(emoji.toUtf16(out), 4u);
    EXPECT_EQ(out[0], 0xD83D);
    EXPECT_EQ(out[1], 0xDE00);
    EXPECT_EQ(out[2], '!');
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(String(String::Utf16(emoji)), emoji);
}

TEST(String, ToUtf32RoundTrip) {
    String s("a\xC3\xA9\xF0\x9F\x98\x80");
    String::Utf32 u = s.toUtf32();
    // Three code points plus the terminator give 4.
    ASSERT_EQ(u.len(), 4u);
    EXPECT_EQ(u[1], 0xE9u);
    EXPECT_EQ(u[2], 0x1F600u);
    EXPECT_EQ(u[3], 0u);
    EXPECT_EQ(String(u), s);
    unsigned int out[4];
    EXPECT_EQ(s.toUtf32(out), 4u);
    EXPECT_EQ(out[2], 0x1F600u);
}

TEST(String, SizedUnitBuffers) {
    // A size of 0 allocates nothing; sized buffers start zero-filled, and copies share one
    // writable buffer.
    String::Utf16 none(uint64_t(0));
    EXPECT_EQ(none.buf(), nullptr);
    EXPECT_EQ(none.len(), 0u);
    String::Utf16 three(uint64_t(3));
    ASSERT_EQ(three.len(), 3u);
    for (uint64_t i = 0; i < 3; ++i) EXPECT_EQ(three[i], 0);
    String::Utf16 shared = three;
    three.buf()[0] = 'Z';  // the buffer is writable and shared by copies
    EXPECT_EQ(shared[0], 'Z');
    String::Utf32 four(uint64_t(4));
    EXPECT_EQ(four.len(), 4u);
    EXPECT_EQ(four[3], 0u);
}

}  // namespace
