/*
 * Checks the compression helpers without files: compress and decompress on byte vectors, hex
 * encoding and decoding, the text-form block decoder that reports errors through a String, and the
 * binary header decoders on File. compress produces a zlib stream or its hex text, and the tests
 * feed those results straight back into decompress, so each round trip needs both directions to
 * agree. Refused kinds are also checked through ProcessLogCapture, since their reasons go to the
 * log.
 */
#include "core/platform/Compression.h"

#include <gtest/gtest.h>

#include <string>

#include "core/platform/File.h"
#include "core/platform/FileTestSupport.h"
#include "core/platform/LogCapture.h"

namespace {

using zr::Compression;
using zr::String;
using Bytes = zr::ds::Vector<unsigned char>;
using zr::test::bytes;
using zr::test::le64;

// Builds a byte vector holding each character of s, embedded zeros included.
Bytes vec(const std::string& s) {
    Bytes v;
    for (char c : s)
        v.push_back(static_cast<unsigned char>(c));
    return v;
}

// Views the vector's bytes as a std::string, so results compare directly with expected text.
std::string str(const Bytes& v) {
    return std::string(reinterpret_cast<const char*>(v.data), v.size);
}

// The eleven bytes compress is expected to produce for "abc". As hex they take 22 characters,
// which is why the blocks below read .1.3.22.
const std::string kAbcZlib = bytes({0x78, 0x9c, 0x4b, 0x4c, 0x4a, 0x06, 0x00, 0x02, 0x4d, 0x01, 0x27});

TEST(Compression, CompressGivesZlibsDefaultStream) {
    EXPECT_EQ(str(zr::compress(vec("abc"), false, Compression::Zlib)), kAbcZlib);
    // With hex set, the same stream comes back as lowercase hex text.
    EXPECT_EQ(str(zr::compress(vec("abc"), true, Compression::Zlib)), "789c4b4c4a0600024d0127");
    // Zero bytes still make a whole stream.
    EXPECT_EQ(str(zr::compress(nullptr, 0, true, Compression::Zlib)), "789c030000000001");
    Bytes packed = zr::compress(vec("abc"), false, Compression::Zlib);
    // The result is trimmed, so no spare capacity is held.
    EXPECT_EQ(packed.capacity, packed.size);
}

TEST(Compression, CompressRefusesEveryOtherKindAndSaysSo) {
    // Every kind but Zlib returns an empty vector and logs exactly one error.
    for (int kind : {0, 2, 3, 7}) {
        zr::test::ProcessLogCapture log;
        EXPECT_TRUE(zr::compress(vec("abc"), false, static_cast<Compression>(kind)).empty()) << kind;
        ASSERT_EQ(log.messages().size(), 1u) << kind;
        EXPECT_EQ(log.messages()[0].first, zr::LogType::Error);
        EXPECT_EQ(log.messages()[0].second, "Invalid compression specified (only zlib currently supported).");
    }
}

TEST(Compression, BlockDecoderLogsRefusedKinds) {
    struct Row {
        const char* block;
        const char* logged;
    };
    // The returned error text is the same for all three blocks, while the log tells kind 3 apart
    // from kind 0 and unknown kinds.
    const Row rows[] = {
        {".0.3.22.789c4b4c4a0600024d0127", "Invalid compression strategy specified: 0."},
        {".3.3.22.789c4b4c4a0600024d0127", "Invalid compression specified (only zlib is currently supported)."},
        {".9.3.22.789c4b4c4a0600024d0127", "Invalid compression strategy specified: 9."},
    };
    for (const Row& r : rows) {
        zr::test::ProcessLogCapture log;
        String error;
        EXPECT_TRUE(zr::decompress(String(r.block), error).empty()) << r.block;
        EXPECT_EQ(error, "invalid compressed byte array") << r.block;
        ASSERT_EQ(log.texts().size(), 1u) << r.block;
        EXPECT_EQ(log.texts()[0], r.logged) << r.block;
    }
}

TEST(Compression, DecompressRoundTripsAndTreatsTheSizeAsAHint) {
    std::string text;
    for (int i = 0; i < 25; ++i)
        text.push_back(static_cast<char>('a' + i));
    Bytes packed = zr::compress(vec(text), false, Compression::Zlib);
    // The expected size only guides the output: 0, a smaller value, the exact value and a larger
    // value all yield the 25 letters.
    for (uint64_t expected : {0, 10, 25, 1000}) {
        EXPECT_EQ(str(zr::decompress(packed, false, expected)), text) << expected;
    }
    Bytes hex = zr::compress(vec(text), true, Compression::Zlib);
    EXPECT_EQ(str(zr::decompress(hex, true, 0)), text);
    // Bytes after the stream's end are ignored.
    Bytes longer = packed;
    longer.push_back('!');
    EXPECT_EQ(str(zr::decompress(longer, false)), text);

    // 3 << 20 is 3,145,728 bytes, far past every hint above. The pattern shifts every 65,536
    // bytes, so it does not collapse into one repeated run.
    std::string large(3 << 20, '\0');
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i % 7 + (i >> 16));
    Bytes big = zr::compress(vec(large), false, Compression::Zlib);
    EXPECT_TRUE(str(zr::decompress(big, false, 0)) == large);
}

TEST(Compression, DecompressFailsFastOnDamage) {
    Bytes packed = zr::compress(vec(std::string(5000, 'z')), false, Compression::Zlib);
    Bytes truncated = packed;
    // Drops the last 3 bytes of the stream.
    truncated.resize(packed.size - 3, false, 0);
    Bytes flipped = packed;
    // Inverts every bit of byte 3.
    flipped[3] ^= 0xFF;
    const struct {
        const char* what;
        Bytes input;
        bool hex;
    } rows[] = {
        {"empty", Bytes(), false},       {"not zlib", vec("this is not a zlib stream at all"), false},
        {"truncated", truncated, false}, {"damaged", flipped, false},
        {"odd hex", vec("789c4"), true}, {"bad hex", vec("78zz"), true},
    };
    for (const auto& r : rows) {
        // A non-zlib input with a huge size hint must neither loop nor allocate the hint.
        EXPECT_TRUE(zr::decompress(r.input, r.hex, uint64_t(1) << 40).empty()) << r.what;
        // The same inputs also fail with a hint of 0.
        EXPECT_TRUE(zr::decompress(r.input, r.hex, 0).empty()) << r.what;
    }
}

TEST(Compression, HexCodes) {
    // Encoding writes two lowercase digits per byte.
    EXPECT_EQ(str(zr::encodeHex(vec(bytes({0x00, 0x0f, 0xa0, 0xff})))), "000fa0ff");
    EXPECT_TRUE(zr::encodeHex(Bytes()).empty());
    struct Row {
        const char* text;
        std::string bytes;  // empty: refused
    };
    // Decoding accepts either case. It refuses the whole input on an odd length, a non-hex digit
    // or a space, and an empty input gives empty output.
    const Row rows[] = {
        {"4142", "AB"}, {"FF", bytes({0xff})}, {"fF00", bytes({0xff, 0x00})},
        {"", ""},       {"41427", ""},  // odd length: damaged, not cut short
        {"zz", ""},                     // not digits: damaged, not zero
        {"4g", ""},     {"41 2", ""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(str(zr::decodeHex(vec(r.text))), r.bytes) << r.text;
    }
}

// ---- Text-form blocks held in memory ----

TEST(Compression, BlockDecoderReadsTheTextForm) {
    // Starts with a stale error to show that a successful decode clears it.
    String error("stale");
    // ".1.3.22." reads as kind 1, 3 raw bytes and 22 hex digits of payload.
    EXPECT_EQ(str(zr::decompress(String(".1.3.22.789c4b4c4a0600024d0127"), error)), "abc");
    EXPECT_TRUE(error.isEmpty());
    // Text before the first '.' and bytes after the payload are not part of the block.
    EXPECT_EQ(str(zr::decompress(String("data .1.3.22.789c4b4c4a0600024d0127 next"), error, 3)), "abc");
    EXPECT_TRUE(error.isEmpty()) << error.buf();
    // A zero-byte block stored in zero digits is valid and sets no error, unlike ".1.3.0." below.
    EXPECT_TRUE(zr::decompress(String(".1.0.0."), error).empty());
    EXPECT_TRUE(error.isEmpty());
}

TEST(Compression, BlockDecoderRefusesDamagedBlocks) {
    const char* invalid = "invalid compressed byte array";
    struct Row {
        const char* block;
        uint64_t expected;
        std::string error;
    };
    // Header faults all give the generic text, as does a raw size of 2^40 claimed from 11 stored
    // bytes. Once the header is accepted, a size mismatch is reported with both numbers. A nonzero
    // third argument overrides the header's raw size, and "found" is 0 when the payload did not
    // inflate.
    const Row rows[] = {
        {"", 0, invalid},
        {".1.3.22", 0, invalid},                                     // three dots
        {".0.3.22.789c4b4c4a0600024d0127", 0, invalid},              // no compression
        {".2.3.22.789c4b4c4a0600024d0127", 0, invalid},              // refused kind
        {".256.3.22.789c4b4c4a0600024d0127", 0, invalid},            // not a byte
        {".1.x.22.789c4b4c4a0600024d0127", 0, invalid},              // not a number
        {".1.3.-22.789c4b4c4a0600024d0127", 0, invalid},             // not a number
        {".1.3.99999999999999999999.789c", 0, invalid},              // past 64 bits
        {".1.3.24.789c4b4c4a0600024d0127", 0, invalid},              // payload past the end
        {".1.1099511627776.22.789c4b4c4a0600024d0127", 0, invalid},  // 2^40 from 11 bytes
        {".1.3.22.789c4b4c4a0600024d0127", 4, "decompressed length mismatch, expected 4, found 3"},
        {".1.4.22.789c4b4c4a0600024d0127", 0, "decompressed length mismatch, expected 4, found 3"},
        {".1.2.22.789c4b4c4a0600024d0127", 0, "decompressed length mismatch, expected 2, found 3"},
        {".1.3.22.789c4b4c4a0600024d01zz", 0, "decompressed length mismatch, expected 3, found 0"},
        {".1.3.21.789c4b4c4a0600024d0127", 0, "decompressed length mismatch, expected 3, found 0"},
        {".1.3.16.0123456789abcdef", 0, "decompressed length mismatch, expected 3, found 0"},
        {".1.3.18.789c4b4c4a0600024d", 0, "decompressed length mismatch, expected 3, found 0"},
        {".1.3.0.", 0, invalid},  // 3 bytes from nothing
    };
    for (const Row& r : rows) {
        String error;
        Bytes out = zr::decompress(String(r.block), error, r.expected);
        EXPECT_TRUE(out.empty()) << r.block;
        EXPECT_EQ(std::string(error.buf()), r.error) << r.block;
    }
}

// ---- Binary blocks held in memory ----

TEST(Compression, RawBlockDecodersCheckEverySize) {
    // The header is 21 bytes: ".1.", raw 3 in 8 bytes, ".", stored 11 in 8 bytes, ".".
    const std::string block = ".1." + le64(3) + "." + le64(kAbcZlib.size()) + "." + kAbcZlib;
    Compression kind = Compression::None;
    // Starts with wrong values, so the checks show that each output is written.
    uint64_t stored = 9, raw = 9;
    const unsigned char* payload = nullptr;
    Bytes data = vec(block);
    ASSERT_TRUE(zr::File::decodeRawFileData(data, kind, stored, raw, payload));
    EXPECT_EQ(kind, Compression::Zlib);
    EXPECT_EQ(raw, 3u);
    EXPECT_EQ(stored, kAbcZlib.size());
    EXPECT_EQ(payload, data.data + 21);
    EXPECT_EQ(str(zr::decompress(payload, stored, false, raw)), "abc");

    Bytes longer = vec(block + "!");
    // decodeRawFileData needs the buffer to end exactly at the payload, while decodeRawFileBlock
    // allows bytes after it.
    EXPECT_FALSE(zr::File::decodeRawFileData(longer, kind, stored, raw, payload));
    EXPECT_TRUE(zr::File::decodeRawFileBlock(longer.data, longer.size, kind, stored, raw, payload));

    struct Row {
        const char* what;
        std::string bytes;
    };
    // The dots must sit at bytes 0, 2, 11 and 20, and the stored size must fit within the bytes
    // that follow.
    const Row bad[] = {
        {"20 bytes", block.substr(0, 20)},
        {"payload cut", block.substr(0, block.size() - 1)},
        {"no first dot", "x" + block.substr(1)},
        {"kind 4", ".4." + block.substr(3)},
        {"no dot at 11", block.substr(0, 11) + "x" + block.substr(12)},
        {"no dot at 20", block.substr(0, 20) + "x" + block.substr(21)},
        {"huge stored", ".1." + le64(3) + "." + le64(uint64_t(1) << 62) + "." + kAbcZlib},
    };
    for (const Row& r : bad) {
        Bytes v = vec(r.bytes);
        EXPECT_FALSE(zr::File::decodeRawFileData(v, kind, stored, raw, payload)) << r.what;
        EXPECT_FALSE(zr::File::decodeRawFileBlock(v.data, v.size, kind, stored, raw, payload)) << r.what;
        // Every refusal resets payload to null, even though the previous call had set it.
        EXPECT_EQ(payload, nullptr) << r.what;
    }
    // Kinds 2 and 3 are reported as found.
    Bytes kind2 = vec(".2." + block.substr(3));
    // The header decoder accepts kind 2 and reports it, unlike kind 4.
    EXPECT_TRUE(zr::File::decodeRawFileData(kind2, kind, stored, raw, payload));
    EXPECT_EQ(static_cast<int>(kind), 2);
}

}  // namespace
