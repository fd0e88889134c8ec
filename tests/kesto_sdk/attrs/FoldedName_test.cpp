#include "kesto_sdk/attrs/internal/FoldedName.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kesto_sdk/attrs/internal/NameIndex.h"

namespace zr::kesto_sdk {
namespace {

using impl::equalBytesIgnoringCase;
using impl::equalIgnoringCase;
using impl::foldedHash;

// The fold written the plain way: 'A'..'Z' become 'a'..'z', every other byte stays.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool plainEqualIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

std::string shown(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return "'" + out + "'";
}

// Compares two texts as the index does, each from a heap block of exactly its size, so that a
// read past the last byte is caught by the address checker of the test build.
struct Exact {
    explicit Exact(const std::string& text) : bytes(new char[text.size() ? text.size() : 1]), size(text.size()) {
        if (size) std::memcpy(bytes.get(), text.data(), size);
    }
    std::unique_ptr<char[]> bytes;
    size_t size;
};

void expectFoldsAlike(const std::string& a, const std::string& b) {
    const bool expected = plainEqualIgnoringCase(a, b);
    const Exact x(a), y(b);
    if (a.size() == b.size()) {
        EXPECT_EQ(equalBytesIgnoringCase(x.bytes.get(), y.bytes.get(), a.size()), expected) << shown(a) << " " << shown(b);
    }
    EXPECT_EQ(equalIgnoringCase(String(a.c_str(), a.size()), String(b.c_str(), b.size())), expected)
        << shown(a) << " " << shown(b);
    if (expected) {
        EXPECT_EQ(foldedHash(x.bytes.get(), x.size), foldedHash(y.bytes.get(), y.size)) << shown(a) << " " << shown(b);
    }
}

TEST(FoldedName, EdgeCases) {
    struct Row {
        const char* a;
        const char* b;
        bool equal;
    };
    const Row rows[] = {
        {"", "", true},
        {"a", "A", true},
        {"z", "Z", true},
        {"radius", "rADIUS", true},
        {"_libID", "_LIBid", true},
        {"x1", "X1", true},
        {"abc", "abcd", false},
        {"abc", "abd", false},
        // Bytes next to the letters, and pairs that differ by 0x20 without being letters.
        {"@", "`", false},
        {"[", "{", false},
        {"_", "\x7F", false},
        {"0", "\x10", false},
        // UTF-8 letters fold nowhere: only ASCII case is ignored.
        {"\xC3\x80", "\xC3\xA0", false},
        {"caf\xC3\xA9", "CAF\xC3\xA9", true},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", false},
        // Word edges: 7, 8, 9, 15, 16, 17 bytes, a difference in the last byte.
        {"abcdefg", "ABCDEFG", true},
        {"abcdefgh", "ABCDEFGH", true},
        {"abcdefgh", "ABCDEFGX", false},
        {"abcdefghi", "ABCDEFGHI", true},
        {"abcdefghi", "ABCDEFGHJ", false},
        {"abcdefghijklmno", "ABCDEFGHIJKLMNO", true},
        {"abcdefghijklmnop", "ABCDEFGHIJKLMNOP", true},
        {"abcdefghijklmnop", "abcdefghijklmno@", false},
        {"abcdefghijklmnopq", "ABCDEFGHIJKLMNOPQ", true},
        {"abcdefghijklmnopq", "abcdefghijklmnop`", false},
        {"abcdefghijklmnopq", "Bbcdefghijklmnopq", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(plainEqualIgnoringCase(row.a, row.b), row.equal) << shown(row.a) << " " << shown(row.b);
        expectFoldsAlike(row.a, row.b);
    }
}

// Every length from 0 to 40, each byte in turn changed to its other case, to a neighbour of the
// letters or to a byte 0x20 away: equal exactly when the plain fold says so, and then of one hash.
TEST(FoldedName, EveryLengthAndPlace) {
    const std::string alphabet = "aB_3zY\xC3\xA9@[`{Mq";
    const unsigned char changes[] = {'A', 'a', 'Z', 'z', '@', '`', '[', '{', '_', 0x7F, 0xC1, 0xE1, 'M', 'm'};
    for (size_t len = 0; len <= 40; ++len) {
        std::string base;
        for (size_t i = 0; i < len; ++i) base += alphabet[(i * 7 + len) % alphabet.size()];
        expectFoldsAlike(base, base);
        for (size_t at = 0; at < len; ++at) {
            for (unsigned char to : changes) {
                std::string changed = base;
                changed[at] = static_cast<char>(to);
                expectFoldsAlike(base, changed);
                std::string flipped = base;
                flipped[at] = static_cast<char>(static_cast<unsigned char>(base[at]) ^ 0x20);
                expectFoldsAlike(base, flipped);
            }
            if (testing::Test::HasFailure()) return;
        }
    }
}

// The hash tells texts of one fold apart that differ in length only, or that pad with what a
// short read puts in.
TEST(FoldedName, HashesOfPrefixesDiffer) {
    const std::string text = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::vector<uint64_t> seen;
    for (size_t len = 0; len <= text.size(); ++len) {
        const uint64_t h = foldedHash(text.data(), len);
        for (uint64_t earlier : seen) EXPECT_NE(h, earlier) << "length " << len;
        seen.push_back(h);
    }
    EXPECT_NE(foldedHash("a\0", 2), foldedHash("a", 1));
    EXPECT_NE(foldedHash("ab", 2), foldedHash("ba", 2));
}

// An index answers as a plain walk with the plain fold, over lists of case variants of names of
// every length from 1 to 17, short enough to be tagged and long enough for a table.
TEST(FoldedName, IndexFindsTheFirstVariant) {
    for (size_t len = 1; len <= 17; ++len) {
        std::string lower;
        for (size_t i = 0; i < len; ++i) lower += char('a' + (i * 5 + len) % 26);
        std::string upper = lower;
        for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
        std::string mixed = lower;
        mixed[len - 1] = upper[len - 1];
        for (size_t count : {size_t(3), size_t(6), size_t(12), size_t(40)}) {
            std::vector<String> list;
            for (size_t i = 0; list.size() + 3 < count; ++i) list.push_back(String::format("other%zu", i));
            list.insert(list.begin() + list.size() / 2, String(mixed.c_str()));
            list.push_back(String(upper.c_str()));
            list.push_back(String(lower.c_str()));
            auto nameAt = [&list](uint64_t i) -> const String& { return list[i]; };
            impl::NameIndex index;
            for (const std::string& asked : {lower, upper, mixed, lower + "x", lower.substr(1)}) {
                for (impl::NameMatch match : {impl::NameMatch::IgnoreCase, impl::NameMatch::ExactFirst}) {
                    int64_t folded = -1, exact = -1;
                    for (size_t i = 0; i < list.size(); ++i) {
                        const std::string name(list[i].buf(), list[i].len());
                        if (folded < 0 && plainEqualIgnoringCase(name, asked)) folded = int64_t(i);
                        if (exact < 0 && name == asked) exact = int64_t(i);
                    }
                    const int64_t expected = match == impl::NameMatch::ExactFirst && exact >= 0 ? exact : folded;
                    EXPECT_EQ(index.find(String(asked.c_str()), list.size(), nameAt, match), expected)
                        << shown(asked) << " among " << list.size()
                        << (match == impl::NameMatch::ExactFirst ? " (exact first)" : " (ignoring case)");
                }
            }
        }
    }
}

}  // namespace
}  // namespace zr::kesto_sdk
