/*
 * Checks how buffer views are turned into text and file bytes, and how they are read back. Each
 * test builds BufRef views over local arrays with view. It then either renders them through
 * StringIO or writes them with a File and reopens that File to read into fresh memory, in both
 * binary and text formats. Written files are compared against golden fixtures. Hand-built damaged
 * blocks, made with binaryBlock or as text, check that each failure leaves a specific error text
 * and an untouched target.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/platform/File.h"
#include "core/platform/FileTestSupport.h"
#include "core/platform/LogCapture.h"
#include "core/values/StringIO.h"

namespace {

using zr::BufRef;
using zr::DataType;
using zr::File;
using zr::String;
using zr::StringIO;
using zr::test::bytes;
using zr::test::golden;
using zr::test::le64;
using zr::test::readFile;
using zr::test::ScratchDir;

// Fills every BufRef field, so a view never carries leftover values. A stride of 0 is what the
// tests use for tightly packed elements, and the strided test reads it as the element size.
BufRef view(void* ptr, DataType type, uint64_t count, uint64_t stride = 0, uint64_t offset = 0) {
    BufRef b;
    b.ptr = ptr;
    b.type = type;
    b.count = count;
    b.stride = stride;
    b.offset = offset;
    return b;
}

// Copies exactly len() bytes from the buffer, so the comparison does not depend on a terminating
// zero.
std::string text(const StringIO& io) {
    return std::string(io.buf(), io.len());
}

// ---- The text of a buffer ----

TEST(BufferCodec, StringIOGivesTheTextOfAView) {
    float vec3f[] = {1, 2, 3, 4, 5.5f, 6};
    unsigned char bools[] = {1, 0, 7};
    unsigned char minusOne[] = {0xFF};
    unsigned char rgba[] = {255, 0, 0, 255};
    void* ptrs[3] = {};
    short shorts[] = {-3, 99, 300, 77};
    struct Row {
        const char* what;
        BufRef ref;
        bool compress;
        std::string text;
    };
    // Bool prints any nonzero byte as true, so 7 gives true. A Char byte of 0xFF prints as -1. The
    // Int16 view starts 2 bytes in with stride 4, so it picks shorts[1] and shorts[3] and gives
    // "99 77". A null ptr or a Null type yields empty text, and the three-element Ptr view yields
    // only two separating spaces.
    const Row rows[] = {
        {"Vec3f", view(vec3f, DataType::Vec3f, 2), true, "1 2 3 4 5.5 6"},
        {"Bool", view(bools, DataType::Bool, 3), false, "true false true"},
        {"Char", view(minusOne, DataType::Char, 1), false, "-1"},
        {"Rgba8 plain", view(rgba, DataType::Rgba8, 1), false, "255 0 0 255"},
        {"Rgba8 compressed", view(rgba, DataType::Rgba8, 1), true, ".1.4.24.789cfbcfc0f01f0004ff01ff"},
        {"Ptr", view(ptrs, DataType::Ptr, 3), false, "  "},
        {"Int16 stride 4 offset 2", view(shorts, DataType::Int16, 2, 4, 2), false, "99 77"},
        {"invalid", view(nullptr, DataType::Int32, 1), false, ""},
        {"Null type", view(vec3f, DataType::Null, 1), false, ""},
    };
    for (const Row& r : rows) {
        // The second StringIO argument chooses the compressed block form over plain numbers, as
        // the two Rgba8 rows show.
        EXPECT_EQ(text(StringIO(r.ref, r.compress)), r.text) << r.what;
    }
    StringIO io("v=");
    // operator<< appends to the text already held and, going by the expected result, uses the
    // compressed form.
    io << view(rgba, DataType::Rgba8, 1);
    EXPECT_EQ(text(io), "v=.1.4.24.789cfbcfc0f01f0004ff01ff");
}

// ---- Files ----

struct GoldenBuffers {
    // The written forms of these values must match the buffers.txt and buffers.bin fixtures, so
    // changing any value breaks both golden comparisons.
    float vec3f[6] = {1, 2, 3, 4, 5.5f, 6};
    unsigned char rgba[4] = {255, 0, 0, 255};
    unsigned char bools[3] = {1, 0, 7};
    short shorts[2] = {-3, 300};
    double one = 0.125;
};

TEST(BufferCodec, FilesHoldTheBufferFormsByteForByte) {
    ScratchDir dir;
    GoldenBuffers g;
    for (File::Format format : {File::Binary, File::Text}) {
        const bool isText = format == File::Text;
        const char* fixture = isText ? "buffers.txt" : "buffers.bin";
        const std::string path = dir / fixture;
        File f;
        ASSERT_TRUE(f.open(path.c_str(), File::Write, format));
        // Text files separate blocks with line breaks, while binary blocks follow one another
        // directly, so the reader has to cope with both layouts.
        auto line = [&] {
            if (isText) f.write('\n');
        };
        EXPECT_TRUE(f.write(view(g.vec3f, DataType::Vec3f, 2), true));
        line();
        // Written through operator<< rather than write, so the golden file also fixes what that
        // operator emits.
        f << view(g.rgba, DataType::Rgba8, 1);
        line();
        EXPECT_TRUE(f.write(view(g.rgba, DataType::Rgba8, 1), false));
        line();
        EXPECT_TRUE(f.write(view(g.bools, DataType::Bool, 3), false));
        line();
        EXPECT_TRUE(f.write(view(g.shorts, DataType::Int16, 2), false));
        line();
        EXPECT_TRUE(f.write(view(&g.one, DataType::Double, 1), true));
        ASSERT_TRUE(f.close());
        EXPECT_EQ(readFile(path), golden(fixture)) << fixture;

        // Read back into fresh memory (binary and text alike).
        GoldenBuffers back;
        // GoldenBuffers starts out holding the expected values, so it is zeroed first. Without
        // this, the checks below would pass even if nothing were read.
        std::memset(static_cast<void*>(&back), 0, sizeof back);
        ASSERT_TRUE(f.open(path.c_str(), File::Read, format));
        // The same six views in the order they were written. Both Rgba8 views land on back.rgba,
        // so the second read overwrites the first.
        BufRef refs[] = {view(back.vec3f, DataType::Vec3f, 2),  view(back.rgba, DataType::Rgba8, 1),
                         view(back.rgba, DataType::Rgba8, 1),   view(back.bools, DataType::Bool, 3),
                         view(back.shorts, DataType::Int16, 2), view(&back.one, DataType::Double, 1)};
        // In text mode each read also has to step over the line break the writer left before its
        // block.
        for (BufRef& r : refs)
            EXPECT_TRUE(f.read(r)) << fixture << " " << zr::dataTypeName(r.type) << ": " << f.error().buf();
        // Reading exactly the six blocks must consume the whole file, so any extra byte the writer
        // emits fails here.
        EXPECT_TRUE(f.eof()) << fixture;
        EXPECT_EQ(std::memcmp(back.vec3f, g.vec3f, sizeof g.vec3f), 0) << fixture;
        EXPECT_EQ(std::memcmp(back.rgba, g.rgba, 4), 0) << fixture;
        EXPECT_EQ(back.bools[0], 1);
        EXPECT_EQ(back.bools[1], 0);
        EXPECT_EQ(back.bools[2], 1) << "a bool byte reads back as 0 or 1";
        EXPECT_EQ(back.shorts[0], -3);
        EXPECT_EQ(back.shorts[1], 300);
        EXPECT_EQ(back.one, 0.125);
    }
}

// With compression off, a text file gets decimal numbers even for bytes that are line breaks or
// quotes: '\n' is written as 10 and '"' as 34.
TEST(BufferCodec, ATextFileNeverReceivesRawBytes) {
    ScratchDir dir;
    unsigned char rgba[] = {255, 0, '\n', '"'};
    File f;
    const std::string path = dir / "rgba.ksa";
    ASSERT_TRUE(f.openWriteText(path.c_str()));
    ASSERT_TRUE(f.write(view(rgba, DataType::Rgba8, 1), false));
    ASSERT_TRUE(f.close());
    EXPECT_EQ(readFile(path), "255 0 10 34");
}

// Every element of a view with gaps and an offset round-trips in both formats, and the
// bytes between elements are left alone.
TEST(BufferCodec, StridedViewsRoundTripInBothFormats) {
    ScratchDir dir;
    struct Row {
        DataType type;
        uint64_t count, stride, offset;
        bool compress;
    };
    const Row rows[] = {
        {DataType::Vec3f, 3, 16, 0, false},  {DataType::Vec3f, 3, 16, 4, true},
        {DataType::Rgb8, 2, 4, 0, true},     {DataType::Rgb8, 2, 4, 1, false},
        {DataType::Rgba8, 5, 0, 0, false},   {DataType::Bool, 4, 2, 0, true},
        {DataType::Char, 3, 3, 2, false},    {DataType::Int32, 4, 8, 4, true},
        {DataType::UInt64, 2, 0, 8, false},  {DataType::Double, 3, 24, 8, false},
        {DataType::Mat4d, 2, 0, 0, true},    {DataType::Int16, 5, 6, 0, false},
        {DataType::Xformf, 2, 48, 4, false}, {DataType::Argb8, 3, 0, 0, true},
    };
    for (const Row& r : rows) {
        for (File::Format format : {File::Binary, File::Text}) {
            const uint64_t size = zr::dataTypeSize(r.type);
            // Mirrors the rule that stride 0 means packed elements; for example, an Rgba8 view
            // with stride 0 steps 4 bytes per element.
            const uint64_t stride = r.stride ? r.stride : size;
            // Leaves room for the offset, every element and 8 spare bytes past the last slot, so a
            // write beyond the view shows up in the byte check.
            std::vector<unsigned char> source(r.offset + stride * r.count + 8);
            // Every byte gets a filler that depends on its position, so neighbouring bytes differ
            // and a shifted element would not match.
            for (size_t i = 0; i < source.size(); ++i)
                source[i] = static_cast<unsigned char>(i * 37 + 11);
            // Real components get values that survive text (small multiples of 1/4).
            const DataType elem = zr::dataTypeElemType(r.type);
            // Only Float, Double and Bool components are rewritten. Integer filler patterns
            // survive both formats, but arbitrary float bits might not print back exactly, and a
            // bool byte reads back as 0 or 1.
            for (uint64_t e = 0; e < r.count; ++e) {
                unsigned char* p = source.data() + r.offset + e * stride;
                for (uint64_t c = 0; c < size / zr::dataTypeElemSize(r.type); ++c) {
                    if (elem == DataType::Float) {
                        // For e = 1 and c = 2 this gives 12 / 4 - 3 = 0.
                        float v = float(e * 10 + c) / 4 - 3;
                        std::memcpy(p + c * 4, &v, 4);
                    } else if (elem == DataType::Double) {
                        double v = double(e * 10 + c) / 4 - 3;
                        std::memcpy(p + c * 8, &v, 8);
                    } else if (elem == DataType::Bool) {
                        // Only 0 or 1 is allowed, since any other byte would read back as 1 and
                        // break the byte-for-byte check.
                        p[c] = (e + c) % 2;
                    }
                }
            }
            const std::string what = std::string(zr::dataTypeName(r.type)) + " stride " +
                                     std::to_string(r.stride) + " offset " + std::to_string(r.offset) +
                                     (r.compress ? " compressed" : "") +
                                     (format == File::Text ? " text" : " binary");
            const std::string path = dir / "buffer";
            File f;
            ASSERT_TRUE(f.open(path.c_str(), File::Write, format)) << what;
            ASSERT_TRUE(f.write(view(source.data(), r.type, r.count, r.stride, r.offset), r.compress))
                << what;
            ASSERT_TRUE(f.close()) << what;

            // 0xEE marks the bytes the read must leave alone.
            std::vector<unsigned char> target(source.size(), 0xEE);
            ASSERT_TRUE(f.open(path.c_str(), File::Read, format)) << what;
            BufRef back = view(target.data(), r.type, r.count, r.stride, r.offset);
            ASSERT_TRUE(f.read(back)) << what << ": " << f.error().buf();
            EXPECT_TRUE(f.eof()) << what;
            for (size_t i = 0; i < source.size(); ++i) {
                // A byte is inside an element when it is at or past the offset, within the first
                // size bytes of its stride slot, and in one of the first count slots. For example,
                // Int16 with stride 6 and offset 0 covers bytes 0-1 and 6-7, so bytes 2-5 must
                // stay 0xEE.
                const bool inElement =
                    i >= r.offset && (i - r.offset) % stride < size && (i - r.offset) / stride < r.count;
                EXPECT_EQ(target[i], inElement ? source[i] : 0xEE) << what << " byte " << i;
            }
        }
    }
}

TEST(BufferCodec, TextReadsSkipBlanksAndLeaveLineBreaks) {
    ScratchDir dir;
    // Leading spaces, a tab and line breaks come before the values, and the trailing "rest" must
    // stay unread.
    const std::string path = dir.write("lines", "  1 2\n\t3\n .1.4.24.789cfbcfc0f01f0004ff01ff\nrest");
    File f;
    ASSERT_TRUE(f.openReadText(path.c_str()));
    int ints[3] = {};
    BufRef numbers = view(ints, DataType::Int32, 3);
    ASSERT_TRUE(f.read(numbers)) << f.error().buf();
    EXPECT_EQ(ints[0], 1);
    EXPECT_EQ(ints[1], 2);
    EXPECT_EQ(ints[2], 3);
    EXPECT_EQ(f.peek(), '\n');  // the line break after the last number is the caller's
    unsigned char rgba[4] = {};
    BufRef colour = view(rgba, DataType::Rgba8, 1);
    // The compressed block follows a line break and a space, which the read skips just as it does
    // before plain numbers.
    ASSERT_TRUE(f.read(colour)) << f.error().buf();
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[3], 255);
    // The read stops right after the 24 hex digits, before the line break and "rest".
    EXPECT_EQ(f.peek(), '\n');
}

TEST(BufferCodec, WriteAndReadRefuseBadViews) {
    ScratchDir dir;
    const std::string path = dir / "bad";
    int ints[2] = {};
    void* ptrs[2] = {};
    File f;
    ASSERT_TRUE(f.openWriteText(path.c_str()));
    // Neither of the next two refusals writes anything, as the empty file after the flush shows,
    // and each sets its own error text.
    EXPECT_FALSE(f.write(view(ints, DataType::Null, 2), true));
    EXPECT_EQ(f.error(), "BufRef typeElemSize is zero.");
    EXPECT_FALSE(f.write(view(nullptr, DataType::Int32, 2), true));
    EXPECT_EQ(f.error(), "BufRef 'ptr' is null.");
    ASSERT_TRUE(f.flush());
    EXPECT_EQ(readFile(path), "");
    // A Ptr view is refused only after a separator has gone out, so the file ends up holding one
    // space.
    EXPECT_FALSE(f.write(view(ptrs, DataType::Ptr, 2), false));
    EXPECT_EQ(f.error(), "Invalid typeElemType: Ptr");
    ASSERT_TRUE(f.close());
    EXPECT_EQ(readFile(path), " ");

    ASSERT_TRUE(f.openReadText(path.c_str()));
    BufRef ptrView = view(ptrs, DataType::Ptr, 2);
    EXPECT_FALSE(f.read(ptrView));
    EXPECT_EQ(f.error(), "Invalid typeElemType: Ptr");
    // A view of zero elements is refused rather than treated as an empty read.
    BufRef zero = view(ints, DataType::Int32, 0);
    EXPECT_FALSE(f.read(zero));
    EXPECT_EQ(f.error(), "BufRef 'count' is zero.");
}

// ---- Damaged and hostile input ----

struct Hostile {
    const char* what;
    std::string content;
    const char* error;
};

// Twelve bytes that the good rows expect to inflate into exactly four. In text form they become
// the 24 hex digits seen in the blocks below.
const std::string kRgbaZlib = bytes({0x78, 0x9c, 0xfb, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x04, 0xff, 0x01, 0xff});

// Lays out a binary block: the kind 1 between dots, then the raw and stored lengths in 8 bytes
// each. The payload therefore starts at byte 21, and a header cut at 15 bytes is incomplete.
std::string binaryBlock(uint64_t raw, uint64_t stored, const std::string& payload) {
    return ".1." + le64(raw) + "." + le64(stored) + "." + payload;
}

TEST(BufferCodec, DamagedBlocksFailWithTheirErrorText) {
    ScratchDir dir;
    const char* badLength = "Failed to read un/compressed length.";
    const char* badPayload = "Failed to read compressed buffer.";
    // Each binary row damages one part. The header is cut, given a wrong kind, or has the dot at
    // byte 11 replaced. The stored length may run past the 12 payload bytes, which fails as a
    // payload read. Or the raw length differs from the inflated size: 3 and 5 both fail against a
    // 4-byte result.
    const Hostile binary[] = {
        {"good", binaryBlock(4, 12, kRgbaZlib), nullptr},
        {"header cut", binaryBlock(4, 12, kRgbaZlib).substr(0, 15), badLength},
        {"wrong magic", ".2." + binaryBlock(4, 12, kRgbaZlib).substr(3), badLength},
        {"no dot", binaryBlock(4, 12, kRgbaZlib).replace(11, 1, "x"), badLength},
        {"stored past the end", binaryBlock(4, 13, kRgbaZlib), badPayload},
        {"stored 2^62", binaryBlock(4, uint64_t(1) << 62, kRgbaZlib), badPayload},
        {"raw 2^40", binaryBlock(uint64_t(1) << 40, 12, kRgbaZlib),
         "Failed to decompress data (compressed size: 12, decompressed size: 1099511627776)."},
        {"raw larger than inflated", binaryBlock(5, 12, kRgbaZlib),
         "Failed to decompress data (compressed size: 12, decompressed size: 5)."},
        {"raw smaller than inflated", binaryBlock(3, 12, kRgbaZlib),
         "Failed to decompress data (compressed size: 12, decompressed size: 3)."},
        {"not zlib", binaryBlock(4, 12, "hello world!"),
         "Failed to decompress data (compressed size: 12, decompressed size: 4)."},
        {"cut stream", binaryBlock(4, 8, kRgbaZlib.substr(0, 8)),
         "Failed to decompress data (compressed size: 8, decompressed size: 4)."},
        {"raw without payload", binaryBlock(5, 0, ""),
         "Failed to decompress data (compressed size: 0, decompressed size: 5)."},
    };
    // Text rows give lengths in decimal with a hex payload, so stored counts hex digits: 24 for
    // the 12 bytes. Letters, a sign, 33 digits or a missing end dot fail as lengths. A stored
    // length of 26 overruns the payload, and an odd or non-hex payload fails to decompress.
    const Hostile text[] = {
        {"good", ".1.4.24.789cfbcfc0f01f0004ff01ff", nullptr},
        {"letters in a length", ".1.4x.24.789cfbcfc0f01f0004ff01ff", badLength},
        {"33 digits", ".1." + std::string(33, '1') + ".24.789c", badLength},
        {"negative", ".1.-4.24.789cfbcfc0f01f0004ff01ff", badLength},
        {"no end dot", ".1.4.24", badLength},
        {"stored past the end", ".1.4.26.789cfbcfc0f01f0004ff01ff", badPayload},
        {"raw 2^40", ".1.1099511627776.24.789cfbcfc0f01f0004ff01ff",
         "Failed to decompress data (compressed size: 24, decompressed size: 1099511627776)."},
        {"bad hex", ".1.4.24.789cfbcfc0f01f0004ff01zz",
         "Failed to decompress data (compressed size: 24, decompressed size: 4)."},
        {"odd hex", ".1.4.23.789cfbcfc0f01f0004ff01f",
         "Failed to decompress data (compressed size: 23, decompressed size: 4)."},
        {"wrong size", ".1.5.24.789cfbcfc0f01f0004ff01ff",
         "Failed to decompress data (compressed size: 24, decompressed size: 5)."},
    };
    zr::test::ProcessLogCapture log;  // a File reports through its error text only
    for (File::Format format : {File::Binary, File::Text}) {
        // Each format gets only its own rows, and the same path is rewritten for every row.
        for (const Hostile& h : format == File::Binary
                                    ? std::vector<Hostile>(std::begin(binary), std::end(binary))
                                    : std::vector<Hostile>(std::begin(text), std::end(text))) {
            const std::string path = dir.write("block", h.content);
            File f;
            ASSERT_TRUE(f.open(path.c_str(), File::Read, format)) << h.what;
            zr::ds::Vector<unsigned char> out;
            // Reads one block and inflates it with Zlib into out.
            const bool ok = f.read(out, zr::Compression::Zlib);
            if (!h.error) {
                EXPECT_TRUE(ok) << h.what << ": " << f.error().buf();
                EXPECT_EQ(out.size, 4u) << h.what;
                continue;
            }
            EXPECT_FALSE(ok) << h.what;
            // A failed read leaves the output empty rather than partly filled.
            EXPECT_TRUE(out.empty()) << h.what;
            EXPECT_EQ(std::string(f.error().buf()), h.error) << h.what;
        }
    }
    File out;
    ASSERT_TRUE(out.openWriteBinary((dir / "refused").c_str()));
    // The writer refuses kind 2 with its own error text. Like every read above, this refusal must
    // leave nothing in the process log, which the next check confirms.
    EXPECT_FALSE(out.write("abc", 3, static_cast<zr::Compression>(2)));
    EXPECT_EQ(out.error(), "Compression failed.");
    EXPECT_TRUE(log.messages().empty());
}

TEST(BufferCodec, ABlockOfTheWrongSizeNeverFillsTheView) {
    ScratchDir dir;
    // A valid block of 4 bytes where the view expects 2 x Rgba8 = 8.
    for (File::Format format : {File::Binary, File::Text}) {
        const std::string content =
            format == File::Binary ? binaryBlock(4, 12, kRgbaZlib) : ".1.4.24.789cfbcfc0f01f0004ff01ff";
        const std::string path = dir.write("short", content);
        unsigned char target[8] = {9, 9, 9, 9, 9, 9, 9, 9};
        File f;
        ASSERT_TRUE(f.open(path.c_str(), File::Read, format));
        BufRef v = view(target, DataType::Rgba8, 2);
        // The block is well formed but inflates to 4 of the 8 bytes the view needs, so the whole
        // read fails. The error names the type, count and stride, and the target keeps all its 9s.
        EXPECT_FALSE(f.read(v));
        EXPECT_EQ(f.error(), "Decompression failed attempting to read Rgba8[2] using stride 4.");
        for (unsigned char b : target)
            EXPECT_EQ(b, 9);
    }
}

TEST(BufferCodec, DamagedTextNumbersFail) {
    ScratchDir dir;
    struct Row {
        const char* what;
        const char* content;
        DataType type;
        uint64_t count;
    };
    // Each row breaks one rule: too few tokens, a non-number, 300 outside Byte, a sign on UInt32,
    // a token too long for Int64, or a word that is not a bool.
    const Row rows[] = {
        {"too few", "1 2", DataType::Int32, 3},
        {"not a number", "1 x 3", DataType::Int32, 3},
        {"out of range", "1 300", DataType::Byte, 2},
        {"negative unsigned", "-1", DataType::UInt32, 1},
        {"endless token", "123456789012345678901234567890123456789012345678901234567890123456789",
         DataType::Int64, 1},
        {"not a bool", "true maybe", DataType::Bool, 2},
    };
    for (const Row& r : rows) {
        const std::string path = dir.write("numbers", r.content);
        unsigned char target[64] = {};
        File f;
        ASSERT_TRUE(f.openReadText(path.c_str())) << r.what;
        BufRef v = view(target, r.type, r.count);
        EXPECT_FALSE(f.read(v)) << r.what;
        // A failed read also leaves the File itself not ok().
        EXPECT_FALSE(f.ok()) << r.what;
    }
}

}  // namespace
