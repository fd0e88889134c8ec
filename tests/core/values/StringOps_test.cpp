/*
 * Table-driven gtest checks of zr::String's byte-level operations: comparison, search, prefix and
 * suffix tests, cutting, trimming, splitting, replacing and case mapping. Most tests build a const
 * array of rows, each holding inputs and the expected result, and loop over it once. Every failed
 * expectation is tagged with a label built from its row, so the failing case can be found. Results
 * are compared as std::string values through bytesOf. Several tests also compare impl() pointers
 * to pin down when an operation hands back the same body instead of building a new one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "TestText.h"

namespace {

using zr::String;
using zr::StringVector;

using zr::test::bytesOf;

// Copies each String of a StringVector into a std::string, in iteration order. A split result can
// then be compared with a brace-initialized expected list in one EXPECT_EQ, and gtest can print
// both sides on failure.
std::vector<std::string> piecesOf(const StringVector& v) {
    std::vector<std::string> out;
    for (const String& s : v) out.push_back(bytesOf(s));
    return out;
}

// Each row runs through both the static char-pointer compare and the member compare on Strings
// built from the same pointers, so the two forms must agree. Results are exactly -1, 0 or 1. A
// null pointer orders like the empty text: it equals "" and sorts below "a".
TEST(StringOps, CompareTable) {
    // Case folding goes to lower case and covers only 'A'-'Z'. For "[" against "A" without case,
    // 'A' becomes 'a' (0x61), and '[' (0x5B) is smaller, so the result is -1. Folding to upper
    // case would have given 1.
    const struct {
        const char* a;
        const char* b;
        bool ignoreCase;
        int expected;
    } rows[] = {
        {"a", "B", false, 1},  // 0x61 is above 0x42
        {"a", "B", true, -1},
        {"\xC3\xA9", "z", false, -1},  // 0xC3 counts as negative
        {"\xC3\xA9", "z", true, -1},
        {"ab", "abc", false, -1},
        {"abc", "ab", false, 1},
        {"ABC", "abc", true, 0},
        {"ABC", "abc", false, -1},
        {"", "", false, 0},
        {nullptr, "", false, 0},
        {nullptr, "a", false, -1},
        {"a", nullptr, false, 1},
        {nullptr, nullptr, true, 0},
        {"[", "a", true, -1},  // only 'A'-'Z' fold: '[' stays 0x5B
        {"[", "A", true, -1},
    };
    for (const auto& row : rows) {
        // A null pointer is replaced by "(null)" before building the label, because constructing a
        // std::string from a null char pointer is undefined.
        std::string label = std::string(row.a ? row.a : "(null)") + " vs " + (row.b ? row.b : "(null)") +
                            (row.ignoreCase ? " nocase" : "");
        EXPECT_EQ(String::compare(row.a, row.b, row.ignoreCase), row.expected) << label;
        // The rows also require String(nullptr) to behave as an empty text, since this line must
        // give the same answer as the pointer form.
        EXPECT_EQ(String(row.a).compare(String(row.b), row.ignoreCase), row.expected) << label;
    }
    // The single-character overloads fold the same way: 'a' against 'B' without case compares 'a'
    // with 'b' and gives -1.
    EXPECT_EQ(String::compare('a', 'B', true), -1);
    EXPECT_EQ(String::compare('A', 'a', true), 0);
    // Characters compare as signed values too: '\x80' is -128, which is below 'a'.
    EXPECT_EQ(String::compare('\x80', 'a', false), -1);
    // The relational operators follow the case-sensitive compare: 'a' (0x61) is above 'B' (0x42).
    EXPECT_TRUE(String("a") > String("B"));
    EXPECT_TRUE(String("\xC3\xA9") < String("z"));
    EXPECT_EQ(String("Abc").compareNoCase("aBC"), 0);
}

// find starts at index `from`. rfind instead skips `from` bytes at the end and returns the last
// match in what remains. For "abcabc" with "bc" and 2, find starts at index 2 and returns 4, while
// rfind searches "abca" and returns 1. For "abc" with "c" and 3, rfind has nothing left to search
// and returns -1.
TEST(StringOps, SearchTable) {
    const struct {
        const char* text;
        const char* needle;
        bool ignoreCase;
        uint64_t from;
        int find, rfind;  // find from `from`; rfind with `from` as the offset
    } rows[] = {
        {"abcabc", "bc", false, 2, 4, 1},
        {"abcabc", "c", false, 1, 2, 2},
        {"abc", "c", false, 3, -1, -1},
        {"abc", "abc", false, 0, 0, 0},
        {"abab", "ab", false, 2, 2, 0},
        {"abab", "ab", false, 3, -1, -1},
        {"abc", "", false, 0, -1, -1},
        {"", "a", false, 0, -1, -1},
        {"abc", "abcd", false, 0, -1, -1},
        {"xABcab", "ab", true, 0, 1, 4},
        {"xABcab", "ab", false, 0, 4, 4},
        {"aaaa", "aa", false, 1, 1, 1},
    };
    for (const auto& row : rows) {
        String text(row.text);
        std::string label = std::string(row.text) + " / " + row.needle + " @" + std::to_string(row.from);
        EXPECT_EQ(text.find(String(row.needle), row.ignoreCase, row.from), row.find) << label;
        EXPECT_EQ(text.rfind(String(row.needle), row.ignoreCase, row.from), row.rfind) << label;
        // A one-byte needle is also looked up through the char overloads, which must give the same
        // answers as the String forms.
        if (std::string(row.needle).size() == 1) {
            EXPECT_EQ(text.find(row.needle[0], row.ignoreCase, row.from), row.find) << label;
            EXPECT_EQ(text.rfind(row.needle[0], row.ignoreCase, row.from), row.rfind) << label;
        }
    }
    // The terminating zero byte does not count as part of the text, so searching for '\0' gives
    // -1.
    EXPECT_EQ(String("abc").find('\0'), -1);
    // Skipping 3 bytes at the end of a 3-byte text leaves nothing to search.
    EXPECT_EQ(String("abc").rfind('a', false, 3), -1);
    EXPECT_EQ(String("abC").find('c', true), 2);
}

// An empty needle counts as absent for contains, startsWith and endsWith, even in an empty text,
// where std::string::find would report a match at 0. A '\0' character is treated the same way.
TEST(StringOps, EmptyNeedleIsNeverFound) {
    for (const char* text : {"", "a", "abc"}) {
        String s(text);
        EXPECT_FALSE(s.contains(String())) << text;
        EXPECT_FALSE(s.startsWith(String())) << text;
        EXPECT_FALSE(s.endsWith(String())) << text;
        EXPECT_FALSE(s.contains('\0')) << text;
    }
}

TEST(StringOps, PrefixAndSuffix) {
    String s("abcab");
    EXPECT_TRUE(s.startsWith("ab"));
    EXPECT_FALSE(s.startsWith("bc"));
    // The second argument turns on case folding: "ABC" then matches the start of "abcab".
    EXPECT_TRUE(s.startsWith("ABC", true));
    EXPECT_FALSE(s.startsWith("ABC"));
    EXPECT_TRUE(String("abc").endsWith("ABC", true));
    EXPECT_TRUE(s.endsWith("cab"));
    // A suffix longer than the text is never a match.
    EXPECT_FALSE(s.endsWith("abcabc"));
    EXPECT_FALSE(s.endsWith("xab"));
    EXPECT_TRUE(s.contains("CA", true));
    EXPECT_FALSE(s.contains("CA"));
}

// Each row's String is computed while the array is built, so every cut has run before the loop
// checks it. Counts and positions past the end are clamped, and a start past the end gives "".
// Without the inclusive flag the separator is dropped. With it, the separator stays on the side
// that is kept. A separator that is absent, or is '\0', gives "" from both the to- and from- cuts.
// The separator match is case-sensitive.
TEST(StringOps, CuttingTable) {
    String abc("abc"), dots("a.b.c");
    const struct {
        const char* name;
        String got;
        const char* expected;
    } rows[] = {
        {"substring past end", abc.substring(10, 2), ""},
        {"substring to end", abc.substring(1, String::npos), "bc"},
        {"substring zero count", abc.substring(1, 0), ""},
        {"substring clamped count", abc.substring(1, 99), "bc"},
        {"left 0", abc.left(0), ""},
        {"left 2", abc.left(2), "ab"},
        {"left past end", abc.left(9), "abc"},
        {"right 0", abc.right(0), ""},
        {"right 2", abc.right(2), "bc"},
        {"right past end", abc.right(9), "abc"},
        {"fromLast", dots.fromLast('.'), "c"},
        {"fromLast inclusive", dots.fromLast('.', true), ".c"},
        {"fromFirst", dots.fromFirst('.'), "b.c"},
        {"fromFirst inclusive", dots.fromFirst('.', true), ".b.c"},
        {"toFirst inclusive", dots.toFirst('.', true), "a."},
        {"toFirst", dots.toFirst('.'), "a"},
        {"toLast", dots.toLast('.'), "a.b"},
        {"toLast inclusive", dots.toLast('.', true), "a.b."},
        {"toFirst absent", dots.toFirst('x'), ""},
        {"fromFirst absent", dots.fromFirst('x'), ""},
        {"toFirst at position 0", String(".x").toFirst('.'), ""},
        {"fromLast at the end", String("x.").fromLast('.'), ""},
        {"toFirst NUL", dots.toFirst('\0'), ""},
        {"cuts do not fold", String("aXb").toFirst('x'), ""},
    };
    for (const auto& row : rows) EXPECT_EQ(bytesOf(row.got), row.expected) << row.name;
}

// trim removes only space, tab, CR and LF, so vertical tabs survive. trimChars takes a start set
// and an end set. With one argument both ends are trimmed by that set, and with two the second
// governs the end: "-+x+-" with "-" and "+-" keeps "+x". If both sets are empty, nothing is
// removed.
TEST(StringOps, TrimmingTable) {
    String blanks(" \tx \r\n");
    String dashes("--x--");
    const struct {
        const char* name;
        String got;
        const char* expected;
    } rows[] = {
        {"both ends", blanks.trim(), "x"},
        {"start", blanks.trimStart(), "x \r\n"},
        {"end", blanks.trimEnd(), " \tx"},
        {"only blanks", String(" \t\r\n ").trim(), ""},
        {"vertical tab stays", String("\x0Bx\x0B").trim(), "\x0Bx\x0B"},
        {"chars, empty end set", dashes.trimChars("-"), "x"},
        {"chars start", dashes.trimCharsStart("-"), "x--"},
        {"chars end", dashes.trimCharsEnd("-"), "--x"},
        {"chars, other end set", String("-+x+-").trimChars("-", "+-"), "+x"},
        {"chars, nothing left", dashes.trimChars("-x"), ""},
        {"chars, empty sets", dashes.trimChars(String()), "--x--"},
    };
    for (const auto& row : rows) EXPECT_EQ(bytesOf(row.got), row.expected) << row.name;
}

// Empty pieces between or around separators are dropped whether or not skipEmpty is set. The flag
// only decides whether an empty text yields one empty piece or none. A '\0' separator splits the
// text into single bytes, and ignoreCase lets 'x' split at 'X'.
TEST(StringOps, SplitTable) {
    using Pieces = std::vector<std::string>;
    const struct {
        const char* text;
        char separator;
        bool skipEmpty, ignoreCase;
        Pieces expected;
    } rows[] = {
        {",a,,b,", ',', false, false, {"a", "b"}},
        {",a,,b,", ',', true, false, {"a", "b"}},
        {"", ',', false, false, {""}},
        {"", ',', true, false, {}},
        {"ab", '\0', false, false, {"a", "b"}},
        {"aXb", 'x', false, true, {"a", "b"}},
        {"aXb", 'x', false, false, {"aXb"}},
        {"a,b,c", ',', false, false, {"a", "b", "c"}},
        {",,,", ',', false, false, {}},
        {"abc", ',', false, false, {"abc"}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(piecesOf(String(row.text).split(row.separator, row.skipEmpty, row.ignoreCase)), row.expected)
            << "'" << row.text << "' at '" << row.separator << "'";
}

// Without repeat, one left-to-right pass replaces non-overlapping matches, so "aaaa" with "aa"
// becomes "bb". With repeat, passes continue while the pattern remains, and they stop after any
// pass that made the text longer. For example, "aab" with "ab" to "ba" goes to "aba" and then
// "baa". An empty pattern, or one longer than the text, leaves the text as it is.
TEST(StringOps, ReplaceTable) {
    const struct {
        const char* text;
        const char* pattern;
        const char* replacement;
        bool repeat, ignoreCase;
        const char* expected;
    } rows[] = {
        {"aaaa", "aa", "b", false, false, "bb"},
        {"aaaa", "aa", "a", true, false, "a"},
        {"aaaa", "aa", "a", false, false, "aa"},
        {"ab", "b", "bb", true, false, "abb"},  // the replacement holds the pattern: one pass
        {"a//b///c", "//", "/", true, false, "a/b/c"},
        {"Hello", "L", "", false, true, "Heo"},
        {"Hello", "L", "", false, false, "Hello"},
        {"abc", "", "x", false, false, "abc"},
        {"abc", "abcd", "x", false, false, "abc"},
        {"", "a", "b", false, false, ""},
        {"xAx", "a", "bb", false, true, "xbbx"},
        // A pass that lengthens the text ends the repetition: these would otherwise grow forever.
        {"aab", "ab", "bbaa", true, false, "abbaa"},
        // Equal lengths keep repeating until the pattern is gone.
        {"aab", "ab", "ba", true, false, "baa"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(bytesOf(String(row.text).replace(row.pattern, row.replacement, row.repeat, row.ignoreCase)),
                  row.expected)
            << row.text << ": " << row.pattern << " -> " << row.replacement << (row.repeat ? " repeat" : "");
}

// One pass over 64 'a' followed by 'b' finds a single "ab", at the end, and turns it into "bba".
// That pass lengthens the text, so the repetition stops there.
TEST(StringOps, RepeatedReplaceCannotExplode) {
    // Repeating "ab" -> "bba" on a^n b would end only after building 2^n bytes.
    String text = String('a', uint64_t(64)) + "b";
    EXPECT_EQ(text.replace("ab", "bba", true), String('a', uint64_t(63)) + "bba");
}

// When no match changes the text, even if "a" is replaced by "a", the result shares the original's
// impl() body. An empty source is the exception: its result gets a different body.
TEST(StringOps, ReplaceReturnsSameBodyWhenNothingChanges) {
    String s("banana");
    EXPECT_EQ(s.replace("a", "a").impl(), s.impl());
    EXPECT_EQ(s.replace("x", "y").impl(), s.impl());
    EXPECT_EQ(s.replace(String(), "y").impl(), s.impl());
    EXPECT_EQ(s.removeFirst("x").impl(), s.impl());
    EXPECT_EQ(s.removeLast("x").impl(), s.impl());
    String empty;
    EXPECT_NE(empty.replace("a", "b").impl(), empty.impl());  // a new empty text
}

// Replacing a character with '\0' deletes it. The fourth argument of the char replace, and the
// second of remove and removeAny, fold case. removeLast with folding on "aBab" drops the final
// "ab" and keeps "aB".
TEST(StringOps, CharacterReplaceAndRemove) {
    const struct {
        const char* name;
        String got;
        const char* expected;
    } rows[] = {
        {"char replace", String("a-b-c").replace('-', '+'), "a+b+c"},
        {"char drop", String("a-b-c").replace('-', '\0'), "abc"},
        {"char fold", String("aAa").replace('a', 'x', false, true), "xxx"},
        {"char no fold", String("aAa").replace('a', 'x'), "xAx"},
        {"remove char nocase", String("Hello").remove('L', true), "Heo"},
        {"remove char", String("Hello").remove('L'), "Hello"},
        {"removeAny nocase", String("abc").removeAny("CB", true), "a"},
        {"removeAny", String("abc").removeAny("CB"), "abc"},
        {"remove pattern", String("a.b.c").remove("."), "abc"},
        {"removeFirst", String("x.y.z").removeFirst("."), "xy.z"},
        {"removeLast", String("x.y.z").removeLast("."), "x.yz"},
        {"removeLast nocase", String("aBab").removeLast("AB", true), "aB"},
        {"removeFirst whole", String("ab").removeFirst("ab"), ""},
    };
    for (const auto& row : rows) EXPECT_EQ(bytesOf(row.got), row.expected) << row.name;
}

// With true, only ASCII letters change and multi-byte sequences are copied untouched, even an
// invalid byte like 0xFF. With false, whole code points are mapped, and an invalid byte becomes
// the three bytes EF BF BD.
TEST(StringOps, CaseTable) {
    const struct {
        const char* name;
        String got;
        const char* expected;
    } rows[] = {
        {"ascii lower keeps UTF-8", String("\xC3\x84\x42").toLower(true), "\xC3\x84\x62"},
        {"unicode lower", String("\xC3\x84\x42").toLower(false), "\xC3\xA4\x62"},
        {"unicode lower of invalid byte", String("\xFF").toLower(false), "\xEF\xBF\xBD"},
        {"ascii lower of invalid byte", String("\xFF").toLower(true), "\xFF"},
        {"ascii upper", String("abc\xC3\xA9").toUpper(true), "ABC\xC3\xA9"},
        {"unicode upper", String("abc\xC3\xA9").toUpper(false), "ABC\xC3\x89"},
        {"unicode upper greek", String("\xCF\x89").toUpper(false), "\xCE\xA9"},
        {"empty", String().toUpper(false), ""},
    };
    for (const auto& row : rows) EXPECT_EQ(bytesOf(row.got), row.expected) << row.name;
    // The char overloads change only ASCII letters, so '1' comes back as it was.
    EXPECT_EQ(String::toLower('Q'), 'q');
    EXPECT_EQ(String::toUpper('q'), 'Q');
    EXPECT_EQ(String::toUpper('1'), '1');
    // The unsigned overloads map code points rather than bytes.
    EXPECT_EQ(String::toLower(0xC4u), 0xE4u);
    EXPECT_EQ(String::toUpper(0x3C9u), 0x3A9u);
    EXPECT_EQ(String::toUpper(0x110000u), 0x110000u);  // out of range: unchanged
}

}  // namespace
