/*
 * Tests the digest helpers: sha256 over raw bytes or over a String, and md5 as raw bytes or as hex
 * text. A String that names a file is hashed by its content; otherwise its text is hashed. SHA-256
 * results are compared as uppercase hex and MD5 hex as lowercase. An empty String gives an empty
 * result from sha256, md5 and md5Hex, while zero raw bytes give the digest of the empty message.
 */
#include "core/values/Digest.h"

#include <gtest/gtest.h>

#include <string>

#include "core/platform/ScratchDir.h"

namespace {

using zr::String;

TEST(Digest, Sha256MatchesTheStandardVectors) {
    struct Row {
        std::string input;
        const char* digest;
    };
    // Holds bytes 0 to 255, so the inputs contain zero bytes and only the explicit length marks
    // their end.
    std::string counting;
    for (int i = 0; i < 256; ++i)
        counting.push_back(static_cast<char>(i));
    // SHA-256 pads each message with one 0x80 byte and an 8-byte length into 64-byte blocks, so 55
    // bytes still fit one block while 56 need two. Lengths 63, 64, 65, 119 and 120 probe the same
    // edges one and two blocks further on.
    const Row rows[] = {
        {"", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
        {"abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmno"
         "p"
         "qrstnopqrstu",
         "CF5B16A778AF8380036CE59E7B0492370B249B11E8F07A51AFAC45037AFEE9D1"},
        {std::string(1000000, 'a'), "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0"},
        // Lengths around the padding boundaries.
        {counting.substr(0, 55), "463EB28E72F82E0A96C0A4CC53690C571281131F672AA229E0D45AE59B598B59"},
        {counting.substr(0, 56), "DA2AE4D6B36748F2A318F23E7AB1DFDF45ACDC9D049BD80E59DE82A60895F562"},
        {counting.substr(0, 63), "29AF2686FD53374A36B0846694CC342177E428D1647515F078784D69CDB9E488"},
        {counting.substr(0, 64), "FDEAB9ACF3710362BD2658CDC9A29E8F9C757FCF9811603A8C447CD1D9151108"},
        {counting.substr(0, 65), "4BFD2C8B6F1EEC7A2AFEB48B934EE4B2694182027E6D0FC075074F2FABB31781"},
        {counting.substr(0, 119), "DA18797ED7C3A777F0847F429724A2D8CD5138E6ED2895C3FA1A6D39D18F7EC6"},
        {counting.substr(0, 120), "F52B23DB1FBB6DED89EF42A23CE0C8922C45F25C50B568A93BF1C075420BBB7C"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(zr::sha256(r.input.data(), r.input.size()), r.digest) << r.input.size() << " bytes";
    }
    // A null pointer with length 0 is accepted and hashes like the empty string.
    EXPECT_EQ(zr::sha256(nullptr, 0), rows[0].digest);
}

TEST(Digest, Sha256OfATextOrOfTheFileItNames) {
    zr::test::ScratchDir dir;
    const std::string content(70000, 'q');
    const std::string file = dir.write("lib.so", content);
    // The 70000-byte file hashes the same as its content, so the String overload reads the named
    // file instead of hashing the path.
    EXPECT_EQ(zr::sha256(String(file.c_str())), zr::sha256(content.data(), content.size()));
    const std::string empty = dir.write("empty", "");
    // An empty file gives the empty-message digest, not an empty result, because the content is
    // hashed.
    EXPECT_EQ(zr::sha256(String(empty.c_str())), zr::sha256("", 0));
    // A directory or a missing file: the digest of the text itself.
    EXPECT_EQ(zr::sha256(String(dir.path().c_str())), zr::sha256(dir.path().data(), dir.path().size()));
    const std::string missing = dir / "missing";
    EXPECT_EQ(zr::sha256(String(missing.c_str())), zr::sha256(missing.data(), missing.size()));
    EXPECT_EQ(zr::sha256(String("abc")), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    // Unlike sha256(nullptr, 0), an empty String yields an empty text.
    EXPECT_TRUE(zr::sha256(String()).isEmpty());
}

TEST(Digest, Md5MatchesTheStandardVectors) {
    struct Row {
        const char* input;
        const char* digest;
    };
    const Row rows[] = {
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(zr::md5Hex(String(r.input)), r.digest) << r.input;
    }
    // Lengths around the padding boundaries (bytes 1, 2, 3 ...).
    std::string counting;
    // Counting starts at 1 because each input passes through c_str into a String, where a zero
    // byte would end the text.
    for (int i = 1; i <= 64; ++i)
        counting.push_back(static_cast<char>(i));
    EXPECT_EQ(zr::md5Hex(String(counting.substr(0, 55).c_str())), "b0dfea8a6c34da94d11ac2d6859fdd0b");
    EXPECT_EQ(zr::md5Hex(String(counting.substr(0, 56).c_str())), "0e948e7f8183ae39d759364fa6d61cd2");
    EXPECT_EQ(zr::md5Hex(String(counting.c_str())), "50e845bfe6c70fee663ab5500fd0c411");

    // md5 returns exactly 16 bytes in a vector sized to fit. Its first and last bytes match the
    // two ends of the "abc" hex row above.
    zr::ds::Vector<unsigned char> raw = zr::md5(String("abc"));
    ASSERT_EQ(raw.size, 16u);
    EXPECT_EQ(raw.capacity, 16u);
    EXPECT_EQ(raw[0], 0x90);
    EXPECT_EQ(raw[15], 0x72);
}

TEST(Digest, EmptyTextsGiveEmptyResults) {
    // An empty String yields a vector with nothing allocated.
    zr::ds::Vector<unsigned char> none = zr::md5(String());
    EXPECT_EQ(none.size, 0u);
    EXPECT_EQ(none.capacity, 0u);
    EXPECT_EQ(none.data, nullptr);
    EXPECT_TRUE(zr::md5Hex(String()).isEmpty());
}

}  // namespace
