/*
 * Checks zr::String's text-level helpers: byte character classes, escaping and unescaping, comment
 * stripping for JSON-like text, UTF-8 validation and repair, word case, natural ordering, trailing
 * sequence numbers, simple C identifiers and pluralizing. Most tests hand a list of TextRow values
 * to expectRows. It compares each produced String's bytes with the expected std::string and names
 * the row that fails. The natural-order tests go past example rows. One compares every pair and
 * triple of a generated name set, and another sorts a StringVector and checks each neighbouring
 * pair.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "TestText.h"

namespace {

using zr::String;
using zr::StringVector;

using zr::test::bytesOf;

// `got` is computed when the row list is built, before expectRows compares anything.
struct TextRow {
    const char* name;
    String got;
    std::string expected;
};

void expectRows(const std::vector<TextRow>& rows) {
    for (const TextRow& row : rows) EXPECT_EQ(bytesOf(row.got), row.expected) << row.name;
}

// Runs all 256 byte values and derives each expected answer independently. Letters are found by
// setting bit 0x20, which maps 'A' (0x41) to 'a' (0x61) and leaves lower case alone. Bytes that
// are not hex digits must give 0 from toHexDigit.
TEST(StringText, CharacterClasses) {
    for (int b = 0; b < 256; ++b) {
        char c = static_cast<char>(b);
        bool hex = (b >= '0' && b <= '9') || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F');
        EXPECT_EQ(String::isHexDigit(c), hex) << b;
        EXPECT_EQ(String::isPrintable(c), b >= 0x20 && b <= 0x7E) << b;
        EXPECT_EQ(String::isLetter(c), (b | 0x20) >= 'a' && (b | 0x20) <= 'z') << b;
        int digit = b >= '0' && b <= '9' ? b - '0' : b >= 'a' && b <= 'f' ? b - 'a' + 10
                                                  : b >= 'A' && b <= 'F' ? b - 'A' + 10 : 0;
        EXPECT_EQ(String::toHexDigit(c), digit) << b;
    }
    // isSpace accepts only ' ', while isWhitespace also takes '\r' but not vertical tab.
    EXPECT_TRUE(String::isSpace(' '));
    EXPECT_FALSE(String::isSpace('\t'));
    EXPECT_TRUE(String::isWhitespace('\r'));
    EXPECT_FALSE(String::isWhitespace('\x0B'));
    EXPECT_EQ(String::toDigit('7'), 7);
    // toDigit just subtracts '0': 'A' (65) minus '0' (48) gives 17.
    EXPECT_EQ(String::toDigit('A'), 17);  // unchecked by design
    // toHex gives two lowercase digits, zero-padded: 171 is 0xab, and 0 is "00".
    EXPECT_EQ(String::toHex(171), "ab");
    EXPECT_EQ(String::toHex(0), "00");
    EXPECT_EQ(String::toHex(255), "ff");
    // Code points: "lower" means the lower-case map leaves it alone, so caseless ones are both.
    EXPECT_TRUE(String::isLower(0xE4u));
    EXPECT_FALSE(String::isLower(0xC4u));
    EXPECT_TRUE(String::isUpper(0xC4u));
    EXPECT_TRUE(String::isLower(0x4E2Du));
    EXPECT_TRUE(String::isUpper(0x4E2Du));
}

// escape backslashes quotes and backslashes. unescape undoes only those two, leaving "\n" and a
// trailing lone backslash as written. escapeHex always escapes newline, CR, quote and backslash,
// and its first argument adds the remaining nonprintable bytes, tab among them. unescapeHex keeps
// a malformed "\x" as text but turns its backslash into 'X'. It stops at "\x00", and it leaves
// other backslashes alone.
TEST(StringText, EscapesTable) {
    String quoted("a\"b\\c");
    expectRows({
        {"escape", quoted.escape(), "a\\\"b\\\\c"},
        {"unescape round trip", quoted.escape().unescape(), "a\"b\\c"},
        {"unescape keeps \\n", String("a\\nb").unescape(), "a\\nb"},
        {"unescape trailing backslash", String("a\\").unescape(), "a\\"},
        {"unescape double backslash then quote", String("\\\\\\\"").unescape(), "\\\""},
        {"escapeHex byte 0xAB", String("\xAB").escapeHex(true), "\\xAB"},
        {"escapeHex UTF-8", String("\xC3\xA9").escapeHex(true, false), "\\xC3\\xA9"},
        {"escapeHex copies UTF-8", String("\xC3\xA9").escapeHex(false, false), "\xC3\xA9"},
        {"escapeHex always", String("\n\r\"\\").escapeHex(false), "\\x0A\\x0D\\x22\\x5C"},
        {"escapeHex tab", String("\t").escapeHex(false), "\t"},
        {"escapeHex tab nonprintable", String("\t~").escapeHex(true), "\\x09~"},
        {"unescapeHex", String("\\x41\\x4a").unescapeHex(), "AJ"},
        {"unescapeHex short", String("\\x4").unescapeHex(), "Xx4"},
        {"unescapeHex bad digits", String("\\xZZ").unescapeHex(), "XxZZ"},
        {"unescapeHex at end", String("\\xA").unescapeHex(), "XxA"},
        {"unescapeHex bare", String("\\x").unescapeHex(), "Xx"},
        {"unescapeHex zero ends", String("a\\x00b").unescapeHex(), "a"},
        {"unescapeHex other backslash", String("\\n\\x5c").unescapeHex(), "\\n\\"},
        {"escapeHex round trip", String("q\"\n\xFF").escapeHex(true).unescapeHex(), "q\"\n\xFF"},
        {"empty", String().escapeHex(true), ""},
    });
}

TEST(StringText, StripCommentsTable) {
    const struct {
        const char* name;
        const char* text;
        const char* expected;
    } rows[] = {
        {"line comment after string", "{\"a\": \"x // y\"} // tail", "{\"a\": \"x // y\"} "},
        {"block comment", "/* c */1", "1"},
        {"star serves both ends", "/*/1", "1"},
        {"star serves both ends, rest kept", "/*/ */2", " */2"},
        {"unclosed block", "1 /* open", "1 "},
        {"line break stays", "1 // c\r\n2", "1 \r\n2"},
        {"lone slash", "a / b", "a / b"},
        {"CRLF in string", "\"a\r\nb\"", "\"a\\nb\""},
        {"CR and LF in string", "\"a\rb\nc\"", "\"a\\nb\\nc\""},
        {"tab in string", "\"a\tb\"", "\"a b\""},
        {"unclosed string", "\"a // b", "\"a // b"},
        // An escaped quote does not end the string, so what follows it is no comment.
        {"escaped quote", "\"a \\\"//\\\" b\" // c", "\"a \\\"//\\\" b\" "},
        {"escaped backslash ends the string", "\"a\\\\\" // c", "\"a\\\\\" "},
        {"other escapes are kept", "\"\\n\\u00e9\"", "\"\\n\\u00e9\""},
        // UTF-8 inside strings is kept, outside too.
        {"non-ASCII label", "{\"label\": \"caf\xC3\xA9\"} /* \xC3\xA9 */", "{\"label\": \"caf\xC3\xA9\"} "},
        {"non-ASCII outside strings", "\xC3\xA9", "\xC3\xA9"},
    };
    for (const auto& row : rows) EXPECT_EQ(bytesOf(String(row.text).stripComments()), row.expected) << row.name;
}

// A multi-line fixture with CRLF endings: comments vanish but the spaces before them and every
// CRLF outside strings stay. The CRLF inside "help" becomes "\n", and the escaped quotes and
// backslashes are kept.
TEST(StringText, StripCommentsKeepsJsonFixtureIntact) {
    const char* withComments =
        "{\r\n"
        "  // node label\r\n"
        "  \"label\": \"Mat\xC3\xA9riau \\\"//\\\" \xE6\x9D\x90\xE8\xB3\xAA\",  /* inline */\r\n"
        "  \"help\": \"line one\r\nline two\",\r\n"
        "  \"path\": \"C:\\\\temp\\\\\" // trailing\r\n"
        "}\r\n";
    const char* expected =
        "{\r\n"
        "  \r\n"
        "  \"label\": \"Mat\xC3\xA9riau \\\"//\\\" \xE6\x9D\x90\xE8\xB3\xAA\",  \r\n"
        "  \"help\": \"line one\\nline two\",\r\n"
        "  \"path\": \"C:\\\\temp\\\\\" \r\n"
        "}\r\n";
    EXPECT_EQ(bytesOf(String(withComments).stripComments()), expected);
}

// reverse(true) reverses bytes, and reverse(false) reverses code points, rewriting an invalid byte
// as EF BF BD. cleanUtf8 replaces every byte of a bad sequence separately: the truncated F0 9F
// yields two replacements, and the three-byte surrogate yields three.
TEST(StringText, Utf8Table) {
    expectRows({
        {"reverse bytes", String("\xC3\xA9\x41").reverse(true), "\x41\xA9\xC3"},
        {"reverse code points", String("\xC3\xA9\x41").reverse(false), "\x41\xC3\xA9"},
        {"reverse emoji", String("a\xF0\x9F\x98\x80z").reverse(false), "z\xF0\x9F\x98\x80" "a"},
        {"reverse invalid", String("a\xFF").reverse(false), "\xEF\xBF\xBD" "a"},
        {"reverse empty", String().reverse(false), ""},
        {"clean", String("\x61\xFF\x62").cleanUtf8(), "\x61\xEF\xBF\xBD\x62"},
        {"clean valid", String("\xC3\xA9").cleanUtf8(), "\xC3\xA9"},
        {"clean truncated", String("\xF0\x9F").cleanUtf8(), "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"clean surrogate", String("\xED\xA0\x80").cleanUtf8(), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    });
    // ulen counts a valid sequence as one and each byte of an invalid one as one. The overlong C0
    // 80 counts 2, and "a" followed by C3 A9 and E2 82 AC counts 1+1+1 = 3.
    const struct {
        const char* name;
        const char* text;
        bool valid;
        uint64_t ulen;
    } rows[] = {
        {"empty", "", true, 0},
        {"emoji", "\xF0\x9F\x98\x80", true, 1},
        {"overlong", "\xC0\x80", false, 2},
        {"surrogate", "\xED\xA0\x80", false, 3},
        {"lone continuation", "a\x80", false, 2},
        {"truncated", "\xF0\x9F", false, 2},
        {"FF", "\x61\xFF\x62", false, 3},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, 4},
        {"mixed", "a\xC3\xA9\xE2\x82\xAC", true, 3},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(String(row.text).isValidUtf8(), row.valid) << row.name;
        EXPECT_EQ(String(row.text).ulen(), row.ulen) << row.name;
    }
}

// Only complete three-byte marks at the very start are removed, however many there are. A partial
// mark, the same bytes in another order, or a character that merely begins with EF stay.
TEST(StringText, RemoveUtf8BomTakesWholeMarksOnly) {
    expectRows({
        {"two marks", String("\xEF\xBB\xBF\xEF\xBB\xBF\x41").removeUtf8Bom(), "\x41"},
        {"one mark", String("\xEF\xBB\xBFx").removeUtf8Bom(), "x"},
        {"only a mark", String("\xEF\xBB\xBF").removeUtf8Bom(), ""},
        // U+FF01 starts with EF: it must stay whole.
        {"character starting with EF", String("\xEF\xBC\x81").removeUtf8Bom(), "\xEF\xBC\x81"},
        {"mark then such a character", String("\xEF\xBB\xBF\xEF\xBC\x81").removeUtf8Bom(), "\xEF\xBC\x81"},
        {"bytes in another order", String("\xBB\xEF\xBF" "a").removeUtf8Bom(), "\xBB\xEF\xBF" "a"},
        {"partial mark", String("\xEF\xBB").removeUtf8Bom(), "\xEF\xBB"},
    });
    String plain("plain");
    // With no mark to remove, the result shares the original's body.
    EXPECT_EQ(plain.removeUtf8Bom().impl(), plain.impl());
    EXPECT_TRUE(String("\xEF\xBB\xBF\xEF\xBC\x81").removeUtf8Bom().isValidUtf8());
}

// With true, capitalized and uncapitalized touch only an ASCII first letter, and with false they
// map the first code point, rewriting an invalid byte. titleCased raises the first letter of each
// word. It splits at a lower-to-upper change ("fooBar" to "Foo Bar"), collapses runs of spaces to
// one and keeps a leading space. It leaves an all-capitals run such as "HTTP" unsplit.
// sentenceCased splits the same way but raises only the first word.
TEST(StringText, WordCaseTable) {
    expectRows({
        {"capitalized ascii leaves UTF-8", String("\xC3\xA9lan").capitalized(true), "\xC3\xA9lan"},
        {"capitalized unicode", String("\xC3\xA9lan").capitalized(false), "\xC3\x89lan"},
        {"capitalized ascii", String("word").capitalized(true), "Word"},
        {"capitalized invalid", String("\xFF" "a").capitalized(false), "\xEF\xBF\xBD" "a"},
        {"capitalized empty", String().capitalized(false), ""},
        {"uncapitalized", String("Word").uncapitalized(true), "word"},
        {"uncapitalized unicode", String("\xC3\x89lan").uncapitalized(false), "\xC3\xA9lan"},
        {"title", String("fooBar baz").titleCased(), "Foo Bar Baz"},
        {"sentence", String("fooBar baz").sentenceCased(), "Foo Bar baz"},
        {"title single letter", String("a").titleCased(), "a"},
        {"title space runs", String("a   b").titleCased(), "a B"},
        {"sentence space runs", String("ab   cd").sentenceCased(), "Ab cd"},
        {"title camel", String("myHttpServer").titleCased(), "My Http Server"},
        {"title acronym", String("myHTTPServer").titleCased(), "MyHTTPServer"},
        {"title leading space", String(" x").titleCased(), " X"},
        {"title digits", String("mesh2 lod1").titleCased(), "Mesh2 Lod1"},
    });
}

// Bases compare ignoring case and surrounding spaces, and trailing numbers compare by value, so
// "file2" precedes "file10" even though '1' < '2' bytewise. When the numbers are equal, the texts
// decide: "file02" precedes "file2". A null pointer equals "" and sorts below "a".
TEST(StringText, NaturalOrderTable) {
    const struct {
        const char* a;
        const char* b;
        int expected;
    } rows[] = {
        {"file2", "file10", -1},
        {"file10", "file2", 1},
        {"file10", "file", 1},
        {"file", "file10", -1},
        {" a ", "A", 0},
        {"File2", "file10", -1},  // bases compare ignoring case, so the numbers decide
        {"FILE10", "file2", 1},
        {"file2", "FILE2", 0},
        {"file02", "file2", -1},  // same number: the texts decide
        {"file2", "file02", 1},
        {"a", "b", -1},
        {"abc", "abd", -1},
        {"x1", "y0", -1},
        {"file.txt", "file10", -1},  // '.' sorts before the digits
        {"file_a", "file10", 1},
        {"10", "9", 1},
        {"", "0", -1},
        {"", "", 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(String(row.a).compareNatural(String(row.b)), row.expected) << row.a << " vs " << row.b;
        EXPECT_EQ(String::compareNatural(row.a, row.b), row.expected) << row.a << " vs " << row.b;
    }
    EXPECT_EQ(String::compareNatural(nullptr, ""), 0);
    EXPECT_EQ(String::compareNatural(nullptr, "a"), -1);
}

// Every name against every other: antisymmetry, transitivity of both the order and its
// equivalence. Includes the triples that make a cycle when bases match case-sensitively
// (File2 < file3 < file10 < File2) or when a base holds digits (file2, file10, file1x).
TEST(StringText, NaturalOrderIsStrictWeakOrder) {
    // 14 bases times 9 numbers plus two names with a trailing space give 128 names. That makes
    // 16384 ordered pairs and about 2.1 million triples.
    std::vector<String> names;
    const char* bases[] = {"", "a", "A", "file", "File", "FILE", "file1x", "file1.", "file-", "file_", "fil",
                           "x y", " file", "\xC3\xA9"};
    const char* numbers[] = {"", "0", "1", "2", "02", "3", "10", "010", "99999999999999999999"};
    for (const char* base : bases)
        for (const char* number : numbers) names.push_back(String(base) + number);
    names.push_back("file ");
    names.push_back("file10 ");

    const size_t n = names.size();
    std::vector<int> order(n * n);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            int c = names[i].compareNatural(names[j]);
            // Results must be exactly -1, 0 or 1, because the antisymmetry check below compares
            // one result with the negation of the other.
            ASSERT_TRUE(c >= -1 && c <= 1);
            order[i * n + j] = c;
        }
    // ASSERT stops at the first broken triple, so a bad comparison does not flood the output with
    // millions of failures.
    for (size_t i = 0; i < n; ++i) {
        ASSERT_EQ(order[i * n + i], 0) << names[i].buf();
        for (size_t j = 0; j < n; ++j) {
            ASSERT_EQ(order[i * n + j], -order[j * n + i]) << names[i].buf() << " / " << names[j].buf();
            for (size_t k = 0; k < n; ++k) {
                int ij = order[i * n + j], jk = order[j * n + k], ik = order[i * n + k];
                if (ij < 0 && jk < 0) {
                    ASSERT_LT(ik, 0) << names[i].buf() << " < " << names[j].buf() << " < " << names[k].buf();
                }
                if (ij == 0 && jk == 0) {
                    ASSERT_EQ(ik, 0) << names[i].buf() << " = " << names[j].buf() << " = " << names[k].buf();
                }
            }
        }
    }
}

TEST(StringText, NaturalSortOfManyNames) {
    // 80 names: "File" for odd numbers, "file" for even ones, plus a "fileNx" form for every N
    // from 40 down to 1.
    StringVector v;
    for (int i = 40; i > 0; --i) {
        v << String(i % 2 ? "File" : "file") + String(i);
        v << String("file") + String(i) + "x";
    }
    v.sort(true, true);
    // Sorting must leave every pair of neighbours in nondecreasing natural order. The first two
    // entries then show that case-folded bases let the numbers decide: File1 comes before file2.
    for (uint64_t i = 1; i < v.size(); ++i) EXPECT_LE(v[i - 1].compareNatural(v[i]), 0) << v[i].buf();
    EXPECT_EQ(v[0], "File1");
    EXPECT_EQ(v[1], "file2");
}

// splitSeq breaks the trailing digits off into the base and a numeric value, and leading zeros are
// read as decimal (012 is 12). Digits inside the text stay in the base. With no trailing digits,
// the result is false, the base is the whole text and the value is all ones.
TEST(StringText, SequenceNumbers) {
    const struct {
        const char* text;
        bool split;
        const char* base;
        uint64_t value;
    } rows[] = {
        {"name012", true, "name", 12},
        {"123", true, "", 123},
        {"name", false, "name", ~uint64_t(0)},
        {"", false, "", ~uint64_t(0)},
        {"a1b2", true, "a1b", 2},
        {"x18446744073709551615", true, "x", UINT64_MAX},
    };
    for (const auto& row : rows) {
        // base starts as "junk" and value as 5, so each row proves both outputs are written.
        String base("junk");
        uint64_t value = 5;
        EXPECT_EQ(String(row.text).splitSeq(base, value), row.split) << row.text;
        EXPECT_EQ(bytesOf(base), row.base) << row.text;
        EXPECT_EQ(value, row.value) << row.text;
        EXPECT_EQ(bytesOf(String(row.text).seqBase()), row.base) << row.text;
        EXPECT_EQ(String(row.text).seqValue(), row.value) << row.text;
    }
    String bare("name");
    // A text without a trailing number gives back its own body from seqBase.
    EXPECT_EQ(bare.seqBase().impl(), bare.impl());

    // A trailing number that does not fit 64 bits is no sequence number: the split reports
    // failure (the digits wrap, with a warning), and the name stays whole.
    String tooLong("x18446744073709551617");
    String base;
    uint64_t value = 5;
    EXPECT_FALSE(tooLong.splitSeq(base, value));
    EXPECT_EQ(bytesOf(base), "x");
    // 18446744073709551617 is 2^64 + 1, which wraps to 1.
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(tooLong.seqBase().impl(), tooLong.impl());
    EXPECT_EQ(tooLong.seqValue(), ~uint64_t(0));
}

// A simple identifier is an ASCII letter or '_' followed by letters, digits or '_'.
// simpleCIDLength gives the full length for these rows and 0 for the others. toSimpleCID replaces
// each disallowed byte with '_' and puts '_' before a leading digit. It falls back to its
// argument, "unnamed" by default, when the text is empty, and it fixes that fallback the same way,
// so "9" becomes "_9".
TEST(StringText, SimpleIdentifiers) {
    const struct {
        const char* text;
        bool simple;
    } checks[] = {{"a", true},      {"_", true},  {"_9", true},  {"abc_12", true}, {"", false},
                  {"9a", false},    {"a-b", false}, {"a b", false}, {"\xC3\xA9", false}};
    for (const auto& row : checks) {
        EXPECT_EQ(String::isSimpleCID(row.text), row.simple) << row.text;
        EXPECT_EQ(String(row.text).isSimpleCID(), row.simple) << row.text;
        EXPECT_EQ(String::simpleCIDLength(row.text), row.simple ? std::strlen(row.text) : 0u) << row.text;
    }
    EXPECT_FALSE(String::isSimpleCID(nullptr));
    EXPECT_EQ(String::simpleCIDLength(nullptr), 0u);

    expectRows({
        {"leading digit", String("3d model").toSimpleCID("x"), "_3d_model"},
        {"dash", String("my-node").toSimpleCID("x"), "my_node"},
        {"empty with fallback", String().toSimpleCID("x"), "x"},
        {"empty without fallback", String().toSimpleCID(), "unnamed"},
        {"empty with bad fallback", String().toSimpleCID("9"), "_9"},
        {"multi-byte", String("caf\xC3\xA9").toSimpleCID(), "caf__"},
        {"leading UTF-8", String("\xC3\xA9").toSimpleCID(), "___"},
    });
    String ok("already_ok");
    // An identifier that is already simple comes back with the same body.
    EXPECT_EQ(ok.toSimpleCID().impl(), ok.impl());
}

// The count is rounded with halves going away from zero, and only a result of exactly one keeps
// the word singular. So 0.5 rounds to 1 and stays "node", while 1.5 rounds to 2. 0, -1, NaN, 1e300
// and UINT64_MAX all take "s". An empty or null word gives "".
TEST(StringText, Plurals) {
    const struct {
        String got;
        const char* expected;
    } rows[] = {
        {String::pluralize("node", 1), "node"},
        {String::pluralize("node", 0), "nodes"},
        {String::pluralize("node", 2), "nodes"},
        {String::pluralize("node", -1), "nodes"},
        {String::pluralize("node", 1.4), "node"},
        {String::pluralize("node", 1.5), "nodes"},
        {String::pluralize("node", 0.5), "node"},  // halves round away from zero
        {String::pluralize("node", 1.0f), "node"},
        {String::pluralize("node", std::numeric_limits<double>::quiet_NaN()), "nodes"},
        {String::pluralize("node", 1e300), "nodes"},
        {String::pluralize("node", uint64_t(1)), "node"},
        {String::pluralize("node", UINT64_MAX), "nodes"},
        {String::pluralize("node", static_cast<unsigned char>(1)), "node"},
        {String::pluralize("", 5), ""},
        {String::pluralize(nullptr, 5), ""},
        {String("item").pluralize(3), "items"},
        {String("item").pluralize(int64_t(1)), "item"},
    };
    for (const auto& row : rows) EXPECT_EQ(row.got, row.expected) << row.expected;
}

}  // namespace
