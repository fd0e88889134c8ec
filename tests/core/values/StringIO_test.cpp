/*
 * Checks StringIO, a growable text buffer. The tests cover building it from texts and values, when
 * it moves from storage in the object to a heap block and how large that block grows, and how
 * seek, append, write, print, escape and unescape change the length and the terminator. Appends
 * that read from the buffer's own text are tested at growth points, where the source can move. The
 * bytes helper reads len() bytes, so embedded zero bytes are compared too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "core/values/StringIO.h"

using zr::String;
using zr::StringIO;

namespace {

// Reads len() bytes instead of stopping at the first zero byte.
std::string bytes(const StringIO& io) { return std::string(io.buf(), io.len()); }

TEST(StringIO, ConstructionFromTextsAndValues) {
    // A length of 0 means "up to the terminator", and even a given length stops at a zero byte, so
    // ("ab\0cd", 5) gives "ab". A char is text while an unsigned char is a number, and reals
    // follow String::format's 12-decimal rule.
    const struct {
        StringIO io;
        const char* expected;
    } table[] = {
        {StringIO(), ""},
        {StringIO(nullptr), ""},
        {StringIO("abcdef", 3), "abc"},
        {StringIO("ab\0cd", 5), "ab"},
        {StringIO("abc", 0), "abc"},
        {StringIO(String("text")), "text"},
        {StringIO('x'), "x"},
        {StringIO(char(0)), ""},
        {StringIO((unsigned char)0), "0"},
        {StringIO((short)-7), "-7"},
        {StringIO((unsigned short)65535), "65535"},
        {StringIO(-42), "-42"},
        {StringIO(42u), "42"},
        {StringIO(int64_t(INT64_MIN)), "-9223372036854775808"},
        {StringIO(uint64_t(UINT64_MAX)), "18446744073709551615"},
        {StringIO(2.5f), "2.5"},
        {StringIO(1.0 / 3.0), "0.333333333333"},
        {StringIO(0.05), "0.05"},
        {StringIO(true), "true"},
        {StringIO(false), "false"},
    };
    for (size_t i = 0; i < std::size(table); ++i) {
        EXPECT_STREQ(table[i].io.buf(), table[i].expected) << "row " << i;
        EXPECT_EQ(table[i].io.len(), std::strlen(table[i].expected)) << "row " << i;
    }
    // Given a character and a count, the constructor repeats the character that many times.
    StringIO xs('x', 40);
    EXPECT_EQ(xs.len(), 40u);
    EXPECT_EQ(bytes(xs), std::string(40, 'x'));
}

TEST(StringIO, LocalStorageThenGeometricHeap) {
    // 31 bytes and the terminator fit in the object. The 32nd byte moves the text to a 33-byte
    // heap block, and the next growth makes it 67; a 40-byte text built directly gets 81 bytes,
    // which is 2 × 40 + 1.
    StringIO io(std::string(31, 'a').c_str());
    EXPECT_EQ(io.len(), 31u);
    EXPECT_EQ(io.heapSize(), 0u);
    io << 'b';
    EXPECT_EQ(io.len(), 32u);
    EXPECT_EQ(io.heapSize(), 33u);
    io << 'c';
    EXPECT_EQ(io.heapSize(), 67u);
    EXPECT_EQ(bytes(io), std::string(31, 'a') + "bc");

    StringIO forty(std::string(40, 'y').c_str());
    EXPECT_EQ(forty.heapSize(), 81u);
}

TEST(StringIO, SeekCutsAndMovesBackIntoTheObject) {
    std::string text = "0123456789abcdefghijklmnopqrstuvwxyzABCD";  // 40 bytes
    StringIO io(text.c_str());
    // Seeking past the end leaves the text unchanged, and a shorter position cuts it.
    EXPECT_EQ(io.seek(50), 50u);
    EXPECT_EQ(bytes(io), text);
    EXPECT_EQ(io.seek(35), 35u);
    EXPECT_EQ(bytes(io), text.substr(0, 35));
    EXPECT_EQ(io.seek(10), 10u);
    EXPECT_STREQ(io.buf(), "0123456789");
    EXPECT_EQ(io.heapSize(), 81u);  // the heap keeps its storage
    io << std::string(30, 'z').c_str();
    EXPECT_EQ(bytes(io), "0123456789" + std::string(30, 'z'));
    io.clear();
    // clear() gives back the heap block, unlike seek().
    EXPECT_TRUE(io.isEmpty());
    EXPECT_EQ(io.heapSize(), 0u);
    EXPECT_STREQ(io.buf(), "");
}

TEST(StringIO, AppendingToItself) {
    StringIO small("0123456789");
    // The source is the destination itself. Doubling from 10 to 20 bytes stays in the object, the
    // next doubling to 40 needs the heap, and writeLn then makes 40 + 40 + 1 = 81.
    small.write(small, false);
    EXPECT_STREQ(small.buf(), "01234567890123456789");
    small += small;  // 40 bytes: the first append that needs the heap
    EXPECT_EQ(bytes(small), "0123456789012345678901234567890123456789");
    small.writeLn(small);
    EXPECT_EQ(small.len(), 81u);
    EXPECT_EQ(small[80], '\n');
    EXPECT_EQ(small[40], '0');

    StringIO fromOwnText("abcdefghijklmnopqrstuvwxyz0123456789");
    // The source points 30 bytes into the buffer. Growing to 42 bytes moves the storage away from
    // under it, yet "456789" must still be appended.
    fromOwnText << fromOwnText.buf() + 30;
    EXPECT_STREQ(fromOwnText.buf(), "abcdefghijklmnopqrstuvwxyz0123456789456789");
    StringIO printed("abc");
    std::string expected = "abc";
    for (int i = 0; i < 4; ++i) {
        // The text grows 3, 7, 15, 31, 63: round 3 moves to the heap while formatting an argument
        // that points into the old storage.
        printed.print("%s|", printed.buf());
        expected += expected + "|";
        EXPECT_EQ(bytes(printed), expected) << "round " << i;
    }
    // Assignment from a pointer into its own text, 3 bytes in.
    printed = printed.buf() + 3;
    EXPECT_EQ(bytes(printed), expected.substr(3));
}

TEST(StringIO, EmbeddedNulIsCopiedOnlyByWrite) {
    StringIO raw("x");
    StringIO zero('\0', 2);
    // write() copies len() bytes, zero bytes included, and a second argument of true adds a
    // newline.
    raw.write(zero, false).write("y", false);
    EXPECT_EQ(raw.len(), 4u);
    EXPECT_EQ(bytes(raw), std::string("x\0\0y", 4));
    StringIO copy(raw);
    // Copy construction and copy assignment stop at the first zero byte.
    EXPECT_EQ(copy.len(), 1u);
    StringIO assigned;
    assigned = raw;
    EXPECT_STREQ(assigned.buf(), "x");
}

// append() takes a known length: n bytes as they are, as write() of another buffer.
TEST(StringIO, AppendTakesNBytes) {
    StringIO io("x");
    // Unlike the constructor, append() with a length of 0 adds nothing, and a null source adds
    // nothing.
    io.append("abc", 2).append("fgh", 0).append(nullptr, 3);
    EXPECT_EQ(bytes(io), "xab");
    // Past the local storage, and from its own text.
    io.append("0123456789012345678901234567890123456789", 40);
    io.append(io.buf(), 3);
    EXPECT_EQ(bytes(io), "xab0123456789012345678901234567890123456789xab");
    io.append("d\0e", 3);
    EXPECT_EQ(io.len(), 49u);
    EXPECT_EQ(bytes(io).substr(46), std::string("d\0e", 3));
}

// Appends of every kind to a text that grows past its storage again and again, some taken from
// the text itself (near its end, where a growth would move them), give what a std::string gives.
TEST(StringIO, LongRunsOfAppendsMatchAPlainString) {
    StringIO io;
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        const std::string piece = std::to_string(i * 7919);
        io.append(piece.data(), piece.size());
        expected += piece;
        io += char('a' + i % 26);
        expected += char('a' + i % 26);
        if (i % 5 == 0) {
            // This repeats up to the last 9 bytes of the text, read from the buffer itself.
            const uint64_t n = io.len() < 9 ? io.len() : 9;
            const uint64_t from = io.len() - n;
            io.append(io.buf() + from, n);
            expected += expected.substr(from, n);
        }
        if (i % 11 == 0) {
            io << "|";
            expected += "|";
        }
        ASSERT_EQ(io.len(), expected.size()) << "round " << i;
        // The terminator must follow the text after every kind of append.
        ASSERT_EQ(io.buf()[io.len()], '\0') << "round " << i;
    }
    EXPECT_EQ(bytes(io), expected);
    io.seek(10);  // back into the object, then out again
    expected.resize(10);
    io.append("0123456789012345678901234567890123456789", 40);
    expected += "0123456789012345678901234567890123456789";
    EXPECT_EQ(bytes(io), expected);
}

TEST(StringIO, AppendOperatorsAndPrint) {
    StringIO io;
    io << "n=" << 3 << ' ' << (signed char)-5 << ' ' << (unsigned char)7 << ' ' << 2.5 << ' ' << 0.25f << ' '
       << true << ' ' << String("s") << ' ' << StringIO("io") << ' ' << uint64_t(1) << ' ' << int64_t(-1);
    EXPECT_STREQ(io.buf(), "n=3 -5 7 2.5 0.25 true s io 1 -1");
    io.clear();
    io.print("%d:%s", 4, "x").printLn("[%05.1f]", 2.5).writeLn("end");
    EXPECT_STREQ(io.buf(), "4:x[002.5]\nend\n");
    const char* nullText = nullptr;
    io.write(nullText, true);
    EXPECT_TRUE(io.endsWith('\n'));
    // 15 bytes from the prints, plus only the newline for the null text.
    EXPECT_EQ(io.len(), 16u);

    StringIO base("ab");
    // operator+ builds a new buffer and leaves base as it was.
    EXPECT_STREQ((base + "cd").buf(), "abcd");
    EXPECT_STREQ((base + 'c').buf(), "abc");
    EXPECT_STREQ((base + String("x")).buf(), "abx");
    EXPECT_STREQ((base + base).buf(), "abab");
    EXPECT_STREQ(base.buf(), "ab");
}

TEST(StringIO, Format) {
    const char* nullFormat = nullptr;
    EXPECT_TRUE(StringIO::format(nullFormat).isEmpty());
    EXPECT_TRUE(StringIO::format("%s", "").isEmpty());
    EXPECT_STREQ(StringIO::format("%d%%", 50).buf(), "50%");
    std::string longText(300, 'w');
    StringIO big = StringIO::format("%s!", longText.c_str());
    EXPECT_EQ(big.len(), 301u);
    // A 301-byte result gets a heap block of 2 × 301 + 1.
    EXPECT_EQ(big.heapSize(), 603u);
    EXPECT_EQ(bytes(big), longText + "!");
}

TEST(StringIO, ReadingAndComparing) {
    StringIO abc("abc");
    EXPECT_EQ(abc[0], 'a');
    EXPECT_EQ(abc[3], '\0');
    // An index at or past the end reads as a zero byte.
    EXPECT_EQ(abc[1000], '\0');
    EXPECT_EQ(abc.pos(), 3u);
    EXPECT_TRUE(abc.startsWith('a'));
    EXPECT_TRUE(abc.endsWith('c'));
    // An empty buffer neither starts nor ends with the zero byte.
    EXPECT_FALSE(StringIO().startsWith('\0'));
    EXPECT_FALSE(StringIO().endsWith('\0'));
    EXPECT_TRUE(abc.str() == String("abc"));

    EXPECT_EQ(StringIO::compareNoCase("ABC", "abc"), 0);
    EXPECT_EQ(StringIO::compare("ABC", "abc", false), -1);
    EXPECT_EQ(StringIO("abd").compare(abc), 1);
    EXPECT_EQ(StringIO("ab").compare(abc), -1);
    EXPECT_EQ(StringIO("\xC3\xA9").compare(abc), -1);  // bytes as signed values
    EXPECT_EQ(StringIO("ABC").compareNoCase(abc), 0);
    EXPECT_TRUE(StringIO() == StringIO());
    EXPECT_TRUE(abc == "abc");
    EXPECT_TRUE(StringIO("x") == 'x');
    EXPECT_TRUE(abc != "abd");
    EXPECT_TRUE(abc < StringIO("abd"));
    EXPECT_TRUE(StringIO("b") > abc);
}

TEST(StringIO, EscapeAndUnescape) {
    StringIO io("a\"b\\c");
    // A backslash goes before each quote and each backslash, so 5 bytes become 7.
    io.escape();
    EXPECT_STREQ(io.buf(), "a\\\"b\\\\c");
    EXPECT_EQ(io.len(), 7u);
    io.unescape();
    EXPECT_STREQ(io.buf(), "a\"b\\c");

    StringIO lone("x\\n\\");
    lone.unescape();
    EXPECT_STREQ(lone.buf(), "x\\n\\");

    // 33 bytes on the heap, 31 after unescaping: back in the object and whole.
    std::string text(33, 'q');
    text[0] = text[31] = '\\';
    text[1] = text[32] = '"';
    std::string expected(31, 'q');
    expected[0] = expected[30] = '"';
    StringIO heap(text.c_str());
    ASSERT_EQ(heap.len(), 33u);
    // Both escapes are on the heap text, at the front and at byte 31, and removing two backslashes
    // leaves 31 bytes.
    heap.unescape();
    EXPECT_EQ(heap.len(), 31u);
    EXPECT_EQ(std::string(heap.buf()), expected);

    StringIO empty;
    EXPECT_TRUE(empty.escape().unescape().isEmpty());
}

TEST(StringIO, AssignmentAndSelfAssignment) {
    StringIO io(std::string(40, 'k').c_str());
    StringIO& same = io;
    // Self-assignment keeps the 40 bytes instead of freeing them before the copy.
    io = same;
    EXPECT_EQ(bytes(io), std::string(40, 'k'));
    io = String("short");
    EXPECT_STREQ(io.buf(), "short");
    // Assigning a short text gives back the heap block.
    EXPECT_EQ(io.heapSize(), 0u);
    io = 'q';
    EXPECT_STREQ(io.buf(), "q");
    io = nullptr;
    EXPECT_TRUE(io.isEmpty());

    StringIO moved(std::string(40, 'm').c_str());
    StringIO target(std::move(moved));
    EXPECT_EQ(target.len(), 40u);
    EXPECT_TRUE(moved.isEmpty());  // NOLINT(bugprone-use-after-move): a moved-from buffer is empty
    StringIO copy = target;
    copy << 'x';
    EXPECT_EQ(target.len(), 40u);
    // The copy owns its own storage, so appending to it leaves the original at 40 bytes.
    EXPECT_EQ(copy.len(), 41u);
}

}  // namespace
