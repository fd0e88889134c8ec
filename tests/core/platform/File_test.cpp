/*
 * Tests zr::File, a buffered reader and writer with Binary and Text formats, against golden files
 * in the test data directory and against hand-built byte strings. Writes go through open, write
 * and close and are compared byte for byte. Reads check that values come back, that a failed read
 * leaves both the position and the target value as they were, and that the error text names the
 * cause. Further groups cover read-ahead chunk boundaries, in-place reads, peek/seek/skip/flush
 * keeping the position in step, append mode, and replace-mode saves that reach the target only on
 * close.
 */
#include "core/platform/File.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include "core/platform/FileTestSupport.h"

namespace {

using zr::File;
using zr::String;
using zr::test::bytes;
using zr::test::golden;
using zr::test::le64;
using zr::test::readFile;
using zr::test::ScratchDir;
namespace math = zr::math;

// ---- Golden encodings ----

// The sequence scalars.bin / scalars.txt hold; text needs the caller's own separators.
void writeScalars(File& f, bool text) {
    // Text values need separators between them, while binary values simply follow each other.
    auto gap = [&] {
        if (text) f.write(' ');
    };
    // The comma operator writes the value and then the optional separator in one statement.
    f.write(true), gap();
    f.write(false), gap();
    f.write('x'), gap();
    f.write(static_cast<signed char>(-5)), gap();
    f.write(static_cast<unsigned char>(200)), gap();
    f.write(static_cast<short>(-2)), gap();
    f.write(static_cast<unsigned short>(65535)), gap();
    f.write(1), gap();
    f.write(4000000000u), gap();
    f.write(int64_t(-1)), gap();
    f.write(uint64_t(1099511627781ULL)), gap();
    f.write(1.5f), gap();
    f.write(-2.25);
}

// Covers a plain String, an empty one, a UTF-8 literal, a null char pointer and two formatted
// writes; printLn adds the newline.
void writeStrings(File& f) {
    f.write(String("ab"));
    f.write(String());
    f.write("h\xc3\xa9llo");
    f.write(static_cast<const char*>(nullptr));
    f.print("n=%d", 7);
    f.printLn("z");
}

const math::Vec2d kVec2{1, 2};
const math::Vec3d kVec3{1, 2.5, 0};
const math::Vec4d kVec4{1, -2, 3, 0.5};
const math::Pos2d kPos2{-1.5, 4};
const math::Pos3d kPos3{0.25, 0, -8};
const math::Quatd kQuat{0, 0, 0, 1};
const math::Rgbad kRgba{1, 0.5, 0.25, 1};
const math::Mat3d kMat3 = math::Mat3d::identity();
// The non-zero values in row 3 make the element order visible in the golden bytes.
const math::Mat4d kMat4 = [] {
    math::Mat4d m = math::Mat4d::identity();
    m[3][0] = 10, m[3][1] = 20, m[3][2] = 30;
    return m;
}();

void writeMath(File& f, bool text) {
    auto line = [&] {
        if (text) f.write('\n');
    };
    f.write(kVec2), line();
    f.write(kVec3), line();
    f.write(kVec4), line();
    f.write(kPos2), line();
    f.write(kPos3), line();
    f.write(kQuat), line();
    f.write(kRgba), line();
    f.write(kMat3), line();
    f.write(kMat4), line();
}

// The fixture name serves both as the output file in the scratch directory and as the golden file
// to compare with.
struct GoldenCase {
    const char* fixture;
    File::Format format;
    void (*write)(File&, bool text);
};

TEST(File, WritesEveryValueFormByteForByte) {
    ScratchDir dir;
    const GoldenCase cases[] = {
        {"scalars.bin", File::Binary, writeScalars},
        {"scalars.txt", File::Text, writeScalars},
        {"strings.bin", File::Binary, [](File& f, bool) { writeStrings(f); }},
        {"strings.txt", File::Text, [](File& f, bool) { writeStrings(f); }},
        {"math.bin", File::Binary, writeMath},
        {"math.txt", File::Text, writeMath},
    };
    for (const GoldenCase& c : cases) {
        File f;
        const std::string path = dir / c.fixture;
        ASSERT_TRUE(f.open(path.c_str(), File::Write, c.format)) << c.fixture;
        // Only text output gets separators, so the same writer serves both formats.
        c.write(f, c.format == File::Text);
        EXPECT_TRUE(f.ok()) << c.fixture << ": " << f.error().buf();
        EXPECT_TRUE(f.close()) << c.fixture;
        const std::string expected = golden(c.fixture);
        // An empty golden text would let an empty output pass, so it is rejected first.
        ASSERT_FALSE(expected.empty()) << c.fixture;
        EXPECT_EQ(readFile(path), expected) << c.fixture;
    }
}

TEST(File, ReadsTheBinaryFormsBack) {
    File f;
    // Values are read in the order writeScalars wrote them, and eof must hold right after the last
    // one.
    ASSERT_TRUE(f.openReadBinary((std::string(KESTO_TEST_DATA) + "/files/scalars.bin").c_str()));
    bool b1 = false, b2 = true;
    char c = 0;
    signed char sc = 0;
    unsigned char uc = 0;
    short s = 0;
    unsigned short us = 0;
    int i = 0;
    unsigned int ui = 0;
    int64_t i64 = 0;
    uint64_t u64 = 0;
    float fl = 0;
    double d = 0;
    f >> b1 >> b2 >> c >> sc >> uc >> s >> us >> i >> ui >> i64 >> u64 >> fl >> d;
    EXPECT_TRUE(f.ok()) << f.error().buf();
    EXPECT_TRUE(b1);
    EXPECT_FALSE(b2);
    EXPECT_EQ(c, 'x');
    EXPECT_EQ(sc, -5);
    EXPECT_EQ(uc, 200);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(us, 65535);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(ui, 4000000000u);
    EXPECT_EQ(i64, -1);
    EXPECT_EQ(u64, 1099511627781ULL);
    EXPECT_EQ(fl, 1.5f);
    EXPECT_EQ(d, -2.25);
    EXPECT_TRUE(f.eof());

    ASSERT_TRUE(f.openReadBinary((std::string(KESTO_TEST_DATA) + "/files/strings.bin").c_str()));
    String texts[6];
    for (String& t : texts)
        EXPECT_TRUE(f.read(t));
    EXPECT_EQ(texts[0], "ab");
    EXPECT_TRUE(texts[1].isEmpty());
    EXPECT_EQ(texts[2], "h\xc3\xa9llo");
    EXPECT_EQ(texts[4], "n=7");
    // printLn's newline ends up inside the stored string.
    EXPECT_EQ(texts[5], "z\n");

    ASSERT_TRUE(f.openReadBinary((std::string(KESTO_TEST_DATA) + "/files/math.bin").c_str()));
    math::Vec2d v2;
    math::Vec3d v3;
    math::Vec4d v4;
    math::Pos2d p2;
    math::Pos3d p3;
    math::Quatd q;
    math::Rgbad rgba;
    math::Mat3d m3;
    math::Mat4d m4;
    f >> v2 >> v3 >> v4 >> p2 >> p3 >> q >> rgba >> m3 >> m4;
    EXPECT_TRUE(f.ok()) << f.error().buf();
    EXPECT_TRUE(v2 == kVec2 && v3 == kVec3 && v4 == kVec4 && p2 == kPos2 && p3 == kPos3);
    EXPECT_TRUE(q == kQuat && rgba == kRgba && m3 == kMat3 && m4 == kMat4);
    EXPECT_TRUE(f.eof());
}

TEST(File, SmallEncodingExamples) {
    ScratchDir dir;
    struct Row {
        const char* what;
        File::Format format;
        void (*write)(File&);
        std::string expected;
    };
    // A binary int is 4 little-endian bytes, and a binary String is an 8-byte length followed by
    // its bytes. An empty String is just length 0 in binary and nothing in text. A signed char
    // prints as a number in text, while a plain char stays a character. A String holding a NUL is
    // written only up to it, with length 1.
    const Row rows[] = {
        {"int binary", File::Binary, [](File& f) { f.write(1); }, bytes({1, 0, 0, 0})},
        {"int text", File::Text, [](File& f) { f.write(1); }, "1"},
        {"String binary", File::Binary, [](File& f) { f.write(String("ab")); }, le64(2) + "ab"},
        {"empty String binary", File::Binary, [](File& f) { f.write(String()); }, le64(0)},
        {"empty String text", File::Text, [](File& f) { f.write(String()); }, ""},
        {"Vec3 text", File::Text,
         [](File& f) {
             f.write(math::Vec3d{1, 2.5, 0});
         },
         "1 2.5 0"},
        {"char binary", File::Binary, [](File& f) { f.write('x'); }, "x"},
        {"char text", File::Text, [](File& f) { f.write('x'); }, "x"},
        {"signed char text", File::Text, [](File& f) { f.write(static_cast<signed char>(120)); }, "120"},
        {"text up to NUL", File::Binary, [](File& f) { f.write(String("a\0b", 3)); }, le64(1) + "a"},
        {"printLn binary", File::Binary, [](File& f) { f.printLn("%s-%d", "x", 3); }, le64(4) + "x-3\n"},
        {"bool binary", File::Binary, [](File& f) { f << true << false; }, bytes({1, 0})},
    };
    for (const Row& r : rows) {
        File f;
        const std::string path = dir / "example";
        ASSERT_TRUE(f.open(path.c_str(), File::Write, r.format)) << r.what;
        r.write(f);
        ASSERT_TRUE(f.close()) << r.what;
        EXPECT_EQ(readFile(path), r.expected) << r.what;
    }
}

// ---- Reading ----

TEST(File, ReadingPastTheEndFailsWithoutMoving) {
    ScratchDir dir;
    const std::string path = dir.write("five", "12345");
    File f;
    ASSERT_TRUE(f.openReadBinary(path.c_str()));
    EXPECT_EQ(f.len(), 5u);
    int v = 0;
    EXPECT_TRUE(f.read(v));
    EXPECT_EQ(f.pos(), 4u);
    v = 77;
    EXPECT_FALSE(f.read(v));
    EXPECT_EQ(String(f.error()), "Attempted to read beyond file size.");
    EXPECT_EQ(v, 77);
    EXPECT_EQ(f.pos(), 4u);
    EXPECT_FALSE(f.ok());
    // The last byte is still there, and a seek clears the error.
    char c = 0;
    EXPECT_TRUE(f.read(c));
    EXPECT_EQ(c, '5');
    EXPECT_EQ(f.seek(0), 0u);
    EXPECT_TRUE(f.ok());
}

// One read that fails after `prefix` bytes were read; it must leave the position, and what it
// reads into, as they were.
struct FailedRead {
    const char* what;
    std::string content;
    File::Format format;
    uint64_t prefix;
    bool (*read)(File&);  // true when the read failed and left its value as it was
};

// Gives the 8 little-endian bytes of a double's bit pattern, the form binary doubles take.
std::string le(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return le64(bits);
}

// Builds the header the block cases feed to the Zlib block read, from a raw size and a stored
// size.
std::string blockHeader(uint64_t raw, uint64_t stored) { return ".1." + le64(raw) + "." + le64(stored) + "."; }

// True when the compressed read fails and leaves its output vector empty.
bool blockReadFails(File& f) {
    zr::ds::Vector<unsigned char> bytes;
    return !f.read(bytes, zr::Compression::Zlib) && bytes.empty();
}

// The view points at 16 zeroed doubles, 128 bytes, which holds every count and stride used below;
// only the failure is reported.
bool bufferReadFails(File& f, zr::DataType type, uint64_t count, uint64_t stride) {
    double memory[16] = {};
    zr::BufRef view;
    view.ptr = memory;
    view.type = type;
    view.count = count;
    view.stride = stride;
    return !f.read(view);
}

TEST(File, EveryFailedReadLeavesThePositionAndTheValue) {
    // Each input is one short of what the read needs. 16 bytes cannot hold a Vec3d's 24; 120 bytes
    // after "abcd" cannot hold a Mat4d's 128; 31 bytes cannot hold a Quatd's 32; string lengths
    // 100 and 9 exceed the 3 bytes left. The two Vec3f elements at stride 16 need more than the 20
    // bytes there.
    const FailedRead cases[] = {
        {"Vec3d from 16 bytes", le(1) + le(2), File::Binary, 0,
         [](File& f) {
             math::Vec3d v{7, 8, 9};
             return !f.read(v) && v == math::Vec3d{7, 8, 9};
         }},
        {"Mat4d after an int", "abcd" + std::string(120, 'm'), File::Binary, 4,
         [](File& f) {
             math::Mat4d m = math::Mat4d::identity();
             return !f.read(m) && m == math::Mat4d::identity();
         }},
        {"Quatd cut short", std::string(31, 'q'), File::Binary, 0,
         [](File& f) {
             math::Quatd q{1, 2, 3, 4};
             return !f.read(q) && q == math::Quatd{1, 2, 3, 4};
         }},
        {"String longer than the file", "xy" + le64(100) + "abc", File::Binary, 2,
         [](File& f) {
             String s("kept");
             return !f.read(s) && s == "kept";
         }},
        {"StringIO longer than the file", le64(9) + "abc", File::Binary, 0,
         [](File& f) {
             zr::StringIO s("kept");
             return !f.read(s) && s == "kept";
         }},
        {"block cut short", blockHeader(10, 50) + "12345", File::Binary, 0,
         blockReadFails},
        {"block that does not inflate", "z" + blockHeader(10, 4) + "junk", File::Binary, 1,
         blockReadFails},
        {"damaged block larger than the read-ahead", blockHeader(2 << 20, 3 << 19) + std::string(3 << 19, 'j'),
         File::Binary, 0,
         blockReadFails},
        {"text block with a bad length", "7 .1.12x.4.abcd", File::Text, 2, blockReadFails},
        {"strided Vec3f buffer cut short", std::string(20, 'v'), File::Binary, 0,
         [](File& f) { return bufferReadFails(f, zr::DataType::Vec3f, 2, 16); }},
        {"Int32 buffer from bad text", "1 2 x 4", File::Text, 0,
         [](File& f) { return bufferReadFails(f, zr::DataType::Int32, 3, 0); }},
    };
    ScratchDir dir;
    for (const FailedRead& c : cases) {
        const std::string path = dir.write("case", c.content);
        File f;
        ASSERT_TRUE(f.open(path.c_str(), File::Read, c.format)) << c.what;
        for (uint64_t i = 0; i < c.prefix; ++i) {
            char skipped;
            ASSERT_TRUE(f.read(skipped)) << c.what;
        }
        EXPECT_TRUE(c.read(f)) << c.what;
        EXPECT_FALSE(f.ok()) << c.what;
        EXPECT_EQ(f.pos(), c.prefix) << c.what;
        // The next read goes on from there, in step with the stream.
        char next = 0;
        EXPECT_TRUE(f.read(next)) << c.what;
        EXPECT_EQ(next, c.content[c.prefix]) << c.what;
    }
}

// The failed 8-byte read must not consume the 5 bytes. "1234" is 0x31..0x34, which little-endian
// reads as 0x34333231.
TEST(File, AFirstReadTooLargeLeavesTheBytesReadable) {
    ScratchDir dir;
    const std::string path = dir.write("five", "12345");
    File f;
    ASSERT_TRUE(f.openReadBinary(path.c_str()));
    uint64_t big = 0;
    EXPECT_FALSE(f.read(big));
    int v = 0;
    EXPECT_TRUE(f.read(v)) << f.error().buf();
    EXPECT_EQ(v, 0x34333231);
}

// Any non-zero byte, 7 and 255 here, becomes a true stored as byte 1. memcpy inspects that stored
// representation directly.
TEST(File, BoolIsTrueForAnyNonZeroByte) {
    ScratchDir dir;
    const std::string path = dir.write("bools", bytes({7, 0, 255}));
    File f;
    ASSERT_TRUE(f.openReadBinary(path.c_str()));
    bool values[3];
    for (bool& b : values)
        ASSERT_TRUE(f.read(b));
    unsigned char raw[3];
    std::memcpy(raw, values, 3);
    EXPECT_EQ(raw[0], 1);
    EXPECT_EQ(raw[1], 0);
    EXPECT_EQ(raw[2], 1);
}

TEST(File, ReadsSpanChunkBoundariesInOrder) {
    ScratchDir dir;
    const uint64_t kMiB = 1 << 20;
    // The sizes sit just below, at, just above and well past 1 MiB. The pattern (i * 131 + i /
    // 251) & 0xFF has no short period, so a piece read from the wrong offset shows up as a
    // mismatch.
    for (uint64_t size : {kMiB - 1, kMiB, kMiB + 3, 3 * kMiB + 5}) {
        std::string content(size, '\0');
        for (uint64_t i = 0; i < size; ++i)
            content[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
        const std::string path = dir.write("chunks", content);
        File f;
        ASSERT_TRUE(f.openReadBinary(path.c_str())) << size;
        // Small pieces across the first boundary, then one large read, then the rest.
        std::string got;
        auto take = [&](uint64_t n) {
            zr::ds::Vector<unsigned char> piece(n, false, 0);
            ASSERT_TRUE(f.read(piece, zr::Compression::None)) << size << " at " << f.pos();
            got.append(reinterpret_cast<const char*>(piece.data), n);
        };
        // 3-byte pieces continue up to kMiB + 6, so pieces straddle the first MiB boundary for
        // sizes above it.
        while (got.size() + 3 <= std::min<uint64_t>(size, kMiB + 6))
            take(3);
        if (size - got.size() > 2 * kMiB) {
            EXPECT_EQ(f.peek(), static_cast<unsigned char>(content[got.size()]));
            take(2 * kMiB);
        }
        if (size > got.size()) take(size - got.size());
        EXPECT_TRUE(f.eof());
        EXPECT_EQ(f.pos(), size);
        ASSERT_EQ(got.size(), content.size());
        EXPECT_TRUE(got == content) << size;
    }
}

// In-place reads: each step peeks, reads in place or reads by copy `size` bytes; a step that
// fails leaves the position and the next bytes as they were.
struct InPlaceStep {
    // Peek looks without moving, Read reads in place, and Copy reads by copy into a vector.
    enum Kind { Peek, Read, Copy } kind;
    uint64_t size;
    bool succeeds;
};

TEST(File, InPlaceReadsGiveTheBytesWhereTheyAre) {
    ScratchDir dir;
    const uint64_t kMiB = File::kInPlaceLimit;
    const uint64_t size = 3 * kMiB + 5;
    std::string content(size, '\0');
    for (uint64_t i = 0; i < size; ++i)
        content[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    const std::string path = dir.write("inplace", content);
    // Positions trace as follows: 0, then 7, then kMiB - 3 for the peek and read of 16, then kMiB
    // + 13. A read of kMiB + 1 is refused there, while kMiB succeeds and reaches 2 kMiB + 13. The
    // copy reaches 3 kMiB, where only 5 bytes remain, so a peek of 6 fails and a read of 5 ends at
    // size. A final peek of 0 succeeds at the end.
    const InPlaceStep steps[] = {
        {InPlaceStep::Peek, 0, true},
        {InPlaceStep::Read, 7, true},
        {InPlaceStep::Copy, kMiB - 10, true},       // 3 bytes left in the first chunk
        {InPlaceStep::Peek, 16, true},              // across the chunk's end: moved and refilled
        {InPlaceStep::Read, 16, true},
        {InPlaceStep::Read, kMiB + 1, false},       // more than one read gives
        {InPlaceStep::Read, kMiB, true},            // a whole buffer at an odd offset
        {InPlaceStep::Copy, kMiB - 13, true},
        {InPlaceStep::Peek, 6, false},              // past the end
        {InPlaceStep::Read, 5, true},               // the last bytes
        {InPlaceStep::Read, 1, false},
        {InPlaceStep::Peek, 0, true},
    };
    File f;
    ASSERT_TRUE(f.openReadBinary(path.c_str()));
    for (const InPlaceStep& step : steps) {
        const uint64_t at = f.pos();
        SCOPED_TRACE(testing::Message() << "step of " << step.size << " bytes at " << at);
        if (step.kind == InPlaceStep::Copy) {
            zr::ds::Vector<unsigned char> piece(step.size, false, 0);
            ASSERT_TRUE(f.read(piece, zr::Compression::None));
            ASSERT_EQ(std::memcmp(piece.data, content.data() + at, step.size), 0);
            continue;
        }
        // peekInPlace reports how many bytes are held at the returned pointer, which may exceed
        // the size asked for.
        uint64_t held = 0;
        const unsigned char* bytes =
            step.kind == InPlaceStep::Peek ? f.peekInPlace(step.size, &held) : f.readInPlace(step.size);
        ASSERT_EQ(bytes != nullptr, step.succeeds);
        if (!bytes) {
            EXPECT_FALSE(f.ok());
            EXPECT_EQ(f.pos(), at);
            continue;
        }
        EXPECT_EQ(std::memcmp(bytes, content.data() + at, step.size), 0);
        EXPECT_EQ(f.pos(), step.kind == InPlaceStep::Peek ? at : at + step.size);
        if (step.kind == InPlaceStep::Peek) {
            // Every byte said to be held is the file's own, and none lies past its end.
            EXPECT_GE(held, step.size);
            EXPECT_LE(at + held, size);
            EXPECT_EQ(std::memcmp(bytes, content.data() + at, held), 0);
        }
        // Reads after an in-place one continue where it left off.
        if (f.pos() < size) {
            EXPECT_EQ(f.peek(), static_cast<unsigned char>(content[f.pos()]));
        }
    }
    EXPECT_TRUE(f.eof());
    // Past the end not even an empty run is there.
    ASSERT_EQ(f.seek(int64_t(size) + 3), size + 3);
    EXPECT_EQ(f.readInPlace(0), nullptr);
    EXPECT_EQ(f.peekInPlace(0), nullptr);
    EXPECT_EQ(f.pos(), size + 3);

    File writing;
    ASSERT_TRUE(writing.openWriteBinary((dir / "written").c_str()));
    EXPECT_EQ(writing.readInPlace(1), nullptr);
    EXPECT_EQ(String(writing.error()), "Cannot read while in write mode.");
}

// read() in text mode returns the whole file whatever the position, and leaves the position where
// it was. After ten bytes, the next char is still 'a' at index 10; read(String) also gives the
// whole text.
TEST(File, WholeFileTextIgnoresAndKeepsThePosition) {
    ScratchDir dir;
    const std::string content = "0123456789abcdef\nline two\n";
    const std::string path = dir.write("text", content);
    File f;
    ASSERT_TRUE(f.openReadText(path.c_str()));
    zr::ds::Vector<unsigned char> ten(10, false, 0);
    ASSERT_TRUE(f.read(ten, zr::Compression::None));
    EXPECT_EQ(String(f.read()), content.c_str());
    char c = 0;
    ASSERT_TRUE(f.read(c));
    EXPECT_EQ(c, 'a');
    String whole;
    EXPECT_TRUE(f.read(whole));
    EXPECT_EQ(whole, content.c_str());

    File binary;
    ASSERT_TRUE(binary.openReadBinary(path.c_str()));
    // Binary mode refuses the whole-file read with an empty result and an error.
    EXPECT_TRUE(binary.read().isEmpty());
    EXPECT_EQ(binary.error(), "read() is not supported in binary mode.");
}

// Lines split only at '\n', so carriage returns stay in the lines and the last line needs no
// newline.
TEST(File, ReadLinesKeepsCarriageReturns) {
    ScratchDir dir;
    const std::string path = dir.write("lines", "a\r\n\r\nb");
    File f;
    ASSERT_TRUE(f.openReadText(path.c_str()));
    zr::StringVector lines = f.readLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "a\r");
    EXPECT_EQ(lines[1], "\r");
    EXPECT_EQ(lines[2], "b");
}

TEST(File, HostileStringLengthFailsBeforeAllocating) {
    ScratchDir dir;
    // A length of 1 << 40 is compared with the file size and refused before any allocation.
    // seek(0) rewinds so StringIO meets the same length.
    const std::string path = dir.write("hostile", le64(uint64_t(1) << 40) + "abc");
    File f;
    ASSERT_TRUE(f.openReadBinary(path.c_str()));
    String text("kept");
    EXPECT_FALSE(f.read(text));
    EXPECT_EQ(f.error(), "Attempted to read beyond file size.");
    EXPECT_EQ(text, "kept");
    zr::StringIO io("kept too");
    ASSERT_EQ(f.seek(0), 0u);
    EXPECT_FALSE(f.read(io));
    EXPECT_EQ(io, "kept too");
}

TEST(File, PeekGivesTheNextByteWithoutConsumingIt) {
    ScratchDir dir;
    const std::string path = dir.write("peek", "xy");
    File f;
    // An unopened file peeks as 0 with the seek error text.
    EXPECT_EQ(f.peek(), 0);
    EXPECT_EQ(f.error(), "Cannot seek, file is not opened.");
    ASSERT_TRUE(f.openReadBinary(path.c_str()));
    EXPECT_EQ(f.peek(), 'x');
    EXPECT_EQ(f.peek(), 'x');
    char c = 0;
    ASSERT_TRUE(f.read(c));
    EXPECT_EQ(f.peek(), 'y');
    ASSERT_TRUE(f.read(c));
    EXPECT_EQ(c, 'y');
    // At the end, peek also gives 0 but ok() stays true, so 0 alone does not tell the end from a
    // NUL byte.
    EXPECT_EQ(f.peek(), 0);
    EXPECT_TRUE(f.ok());

    File w;
    ASSERT_TRUE(w.openWriteBinary((dir / "w").c_str()));
    EXPECT_EQ(w.peek(), 0);
    EXPECT_EQ(w.error(), "File::peek() only supported in read mode.");
}

TEST(File, SeekSkipAndFlushKeepReadsInStep) {
    ScratchDir dir;
    const std::string path = dir.write("seek", "abcdefghij");
    File f;
    ASSERT_TRUE(f.openReadBinary(path.c_str()));
    char c = 0;
    ASSERT_TRUE(f.read(c));
    // flush in read mode drops the read-ahead without moving the caller's position.
    EXPECT_TRUE(f.flush());
    ASSERT_TRUE(f.read(c));
    EXPECT_EQ(c, 'b');  // the dropped read-ahead does not move the caller
    // skip returns the new position, 2 + 2 = 4.
    EXPECT_EQ(f.skip(2), 4u);
    ASSERT_TRUE(f.read(c));
    EXPECT_EQ(c, 'e');
    EXPECT_EQ(f.seek(9), 9u);
    ASSERT_TRUE(f.read(c));
    EXPECT_EQ(c, 'j');
    EXPECT_TRUE(f.eof());
    // A negative seek fails, returns 0 and sets the message.
    EXPECT_EQ(f.seek(-1), 0u);
    EXPECT_EQ(f.error(), "Seek failed, returning zero.");
}

// ---- Writing ----

TEST(File, LargeWritesGoStraightToTheStream) {
    ScratchDir dir;
    const std::string path = dir / "big";
    // 2 << 20 bytes, with marked first and last bytes, sit between two single chars. The file
    // content proves the buffered '<' reached the stream before the large write.
    std::string payload(2 << 20, 'q');
    payload[0] = 'A';
    payload.back() = 'Z';
    File f;
    ASSERT_TRUE(f.openWriteBinary(path.c_str()));
    ASSERT_TRUE(f.write('<'));
    ASSERT_TRUE(f.write(payload.data(), payload.size(), zr::Compression::None));
    EXPECT_EQ(f.pos(), payload.size() + 1);
    ASSERT_TRUE(f.write('>'));
    // While writing, eof() holds and len() reports 0.
    EXPECT_TRUE(f.eof());
    EXPECT_EQ(f.len(), 0u);
    ASSERT_TRUE(f.close());
    EXPECT_TRUE(readFile(path) == "<" + payload + ">");
}

TEST(File, AppendKeepsTheContentAndWritesAtTheEnd) {
    ScratchDir dir;
    const std::string path = dir.write("log", "ab");
    File f;
    // Append opens at the end, so len and pos both equal the existing 2 bytes.
    ASSERT_TRUE(f.openAppendText(path.c_str()));
    EXPECT_EQ(f.len(), 2u);
    EXPECT_EQ(f.pos(), 2u);
    f << 12 << ' ' << String("cd");
    ASSERT_TRUE(f.close());
    EXPECT_EQ(readFile(path), "ab12 cd");
    int v;
    ASSERT_TRUE(f.openAppendBinary(path.c_str()));
    EXPECT_FALSE(f.read(v));
    EXPECT_EQ(f.error(), "Cannot read while in append mode.");
}

// A default File is closed with Text format and no error, and closing it again answers true.
TEST(File, CloseOfAClosedFileAnswersTrue) {
    File f;
    EXPECT_TRUE(f.close());
    EXPECT_EQ(f.format(), File::Text);
    EXPECT_TRUE(f.ok());
    File copy = f;  // handles share one object
    EXPECT_TRUE(copy == f);
}

// A failed open sets no error text, so ok() stays true and only open's return shows the failure.
TEST(File, OpenFailureLeavesTheErrorTextEmpty) {
    ScratchDir dir;
    File f;
    EXPECT_FALSE(f.openReadBinary((dir / "missing").c_str()));
    EXPECT_TRUE(f.ok());
    EXPECT_FALSE(f.openWriteBinary((dir / "no/such/dir/x").c_str()));
    EXPECT_TRUE(f.ok());
}

TEST(File, GuardsNameWhatIsWrong) {
    ScratchDir dir;
    const std::string path = dir.write("guarded", "0123456789");
    struct Row {
        const char* what;
        // A Read row with open false skips opening, which leaves the File unopened for the
        // closed-file guards.
        File::Mode mode;  // Read with a missing path: never opened
        File::Format format;
        bool open;
        bool (*op)(File&);
        const char* error;
    };
    const Row rows[] = {
        {"write closed", File::Read, File::Binary, false, [](File& f) { return f.write(1); },
         "File not successfully opened, cannot write."},
        {"read closed", File::Read, File::Binary, false,
         [](File& f) {
             int v;
             return f.read(v);
         },
         "File not successfully opened, cannot read."},
        {"write in read mode", File::Read, File::Binary, true, [](File& f) { return f.write(1); },
         "Cannot write while in read mode."},
        {"read in write mode", File::Write, File::Binary, true,
         [](File& f) {
             int v;
             return f.read(v);
         },
         "Cannot read while in write mode."},
        {"block in read mode", File::Read, File::Binary, true,
         [](File& f) { return f.write("ab", 2, zr::Compression::Zlib); }, "Cannot write while in read mode."},
        {"Mat3 text", File::Read, File::Text, true,
         [](File& f) {
             math::Mat3d v;
             return f.read(v);
         },
         "read(Mat3&) not supported in text mode."},
        {"Mat4 text", File::Read, File::Text, true,
         [](File& f) {
             math::Mat4d v;
             return f.read(v);
         },
         "read(Mat4&) not supported in text mode."},
        {"Pos2 text", File::Read, File::Text, true,
         [](File& f) {
             math::Pos2d v;
             return f.read(v);
         },
         "read(Pos2&) not supported in text mode."},
        {"Pos3 text", File::Read, File::Text, true,
         [](File& f) {
             math::Pos3d v;
             return f.read(v);
         },
         "read(Pos3&) not supported in text mode."},
        {"Quat text", File::Read, File::Text, true,
         [](File& f) {
             math::Quatd v;
             return f.read(v);
         },
         "read(Quat&) not supported in text mode."},
        {"Rgba text", File::Read, File::Text, true,
         [](File& f) {
             math::Rgbad v;
             return f.read(v);
         },
         "read(Rgba&) not supported in text mode."},
        {"Vec2 text", File::Read, File::Text, true,
         [](File& f) {
             math::Vec2d v;
             return f.read(v);
         },
         "read(Vec2&) not supported in text mode."},
        {"Vec3 text", File::Read, File::Text, true,
         [](File& f) {
             math::Vec3d v;
             return f.read(v);
         },
         "read(Vec3&) not supported in text mode."},
        {"Vec4 in write mode", File::Write, File::Binary, true,
         [](File& f) {
             math::Vec4d v;
             return f.read(v);
         },
         "read(Vec4&) not supported in text mode."},
        {"null bytes", File::Write, File::Binary, true,
         [](File& f) { return f.write(nullptr, 4, zr::Compression::None); },
         "Cannot write bytes from a null pointer."},
        {"seek closed", File::Read, File::Binary, false, [](File& f) { return f.seek(0) != 0; },
         "Cannot seek, file is not opened."},
    };
    for (const Row& r : rows) {
        File f;
        if (r.open) {
            // Read rows open the 10-byte file, and Write rows open a fresh "out".
            ASSERT_TRUE(f.open(r.mode == File::Read ? path.c_str() : (dir / "out").c_str(), r.mode, r.format))
                << r.what;
        }
        EXPECT_FALSE(r.op(f)) << r.what;
        EXPECT_EQ(f.error(), r.error) << r.what;
    }
}

// ---- Whole-file saves ----

TEST(File, ReplaceLeavesTheOldFileUntilClose) {
    ScratchDir dir;
    const std::string path = dir.write("scene.ksx", "old content");
    ::chmod(path.c_str(), 0640);
    File f;
    // Written bytes go elsewhere until close: even after flush the target still reads "old
    // content". After close it holds the new bytes, keeps mode 0640 and has no leftover beside it.
    ASSERT_TRUE(f.openReplaceBinary(path.c_str()));
    ASSERT_TRUE(f.write(String("new")));
    ASSERT_TRUE(f.flush());
    EXPECT_EQ(readFile(path), "old content");
    ASSERT_TRUE(f.close()) << f.error().buf();
    EXPECT_EQ(readFile(path), le64(3) + "new");
    EXPECT_EQ(zr::test::listing(dir.path()), "scene.ksx");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// discard, or losing the last handle without close, leaves the old content and no stray file.
TEST(File, AnAbandonedSaveKeepsTheOldFile) {
    ScratchDir dir;
    const std::string path = dir.write("scene.ksa", "old");
    {
        File f;
        ASSERT_TRUE(f.openReplaceText(path.c_str()));
        f << "half written";
        EXPECT_TRUE(f.discard());
    }
    EXPECT_EQ(readFile(path), "old");
    {
        File f;
        ASSERT_TRUE(f.openReplaceText(path.c_str()));
        f << "dropped on an error path";
    }  // the last handle goes without close()
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(zr::test::listing(dir.path()), "scene.ksa");
}

// Replace also creates a missing file. Through a symlink it writes the file the link names and
// leaves the link a link.
TEST(File, ReplaceCreatesANewFileAndWritesThroughLinks) {
    ScratchDir dir;
    File f;
    const std::string fresh = dir / "fresh.ksa";
    ASSERT_TRUE(f.openReplaceText(fresh.c_str()));
    f << "made";
    ASSERT_TRUE(f.close());
    EXPECT_EQ(readFile(fresh), "made");

    const std::string real = dir.write("real.ksa", "old");
    const std::string link = dir / "link.ksa";
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    ASSERT_TRUE(f.openReplaceText(link.c_str()));
    f << "through";
    ASSERT_TRUE(f.close());
    EXPECT_EQ(readFile(real), "through");
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    EXPECT_FALSE(f.openReplaceText(dir.path().c_str()));  // a directory is never replaced
}

TEST(File, AFailedWriteNeverReplacesTheTarget) {
    ScratchDir dir;
    const std::string path = dir.write("scene.ksx", "precious");
    // A child process with a 1 MiB file-size limit: the 3 MiB save fails at the stream.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ignoring SIGXFSZ makes the over-limit write return an error instead of killing the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1 << 20, 1 << 20};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        File f;
        if (!f.openReplaceBinary(path.c_str())) ::_exit(2);
        std::string big(3 << 20, 'x');
        const bool wrote = f.write(big.data(), big.size(), zr::Compression::None);
        const bool closed = f.close();
        ::_exit(!wrote && !closed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The target keeps its old content and no partial file is left beside it.
    EXPECT_EQ(readFile(path), "precious");
    EXPECT_EQ(zr::test::listing(dir.path()), "scene.ksx");
}

}  // namespace
