#pragma once

// Names compared and hashed ignoring ASCII case, eight bytes at a time: input lookups hash the
// name they are asked for on every call, so that must cost a few instructions per word, not per
// byte. Only 'A'..'Z' fold; every other byte (digits, '_', the UTF-8 bytes of other letters)
// compares as it is.

#include <cstdint>
#include <cstring>

#include "core/Api.h"
#include "core/values/String.h"

namespace zr::kesto_sdk::impl {

namespace folded {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

/// `word` with 0x20 set on each byte from 'A' to 'Z', so that those become 'a' to 'z'.
inline uint64_t foldWord(uint64_t word) {
    // Adding to the low seven bits of a byte never carries into the next byte: the high bit of
    // each sum says whether the byte reached the bound. Bytes with the high bit set stay.
    const uint64_t low = word & ~kHighBits;
    const uint64_t fromA = low + kOnes * (0x80 - 'A');
    const uint64_t pastZ = low + kOnes * (0x80 - 'Z' - 1);
    const uint64_t upper = fromA & ~pastZ & ~word & kHighBits;
    return word | (upper >> 2);
}

/// The 8 bytes at `p` as a word.
inline uint64_t loadWord(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

/// All `n` (1 to 8) bytes at `p` in one word, each in a byte of its own (some twice, in the same
/// places for two texts of one length); reads no byte past them.
inline uint64_t loadShort(const char* p, uint64_t n) {
    if (n >= 4) {
        uint32_t first, last;
        std::memcpy(&first, p, 4);
        std::memcpy(&last, p + n - 4, 4);
        return uint64_t(first) | (uint64_t(last) << 32);
    }
    const auto byte = [p](uint64_t i) { return uint64_t(static_cast<unsigned char>(p[i])); };
    return byte(0) | (byte(n / 2) << 8) | (byte(n - 1) << 16);
}

/// `word` with 0x20 set on every byte: a coarser fold than foldWord, enough for a hash. Each
/// ASCII letter meets its other case; the few other bytes it joins ('@' and '`', '_' and DEL,
/// control bytes, the two halves of the UTF-8 range) cost a comparison, never a wrong match.
inline uint64_t foldForHash(uint64_t word) { return word | (kOnes * 0x20); }

/// Two words mixed into one: the high and low halves of their 128-bit product, added up
/// bitwise, so that every bit of the result depends on every bit of both.
inline uint64_t mix(uint64_t a, uint64_t b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

// Two odd constants with random bits. Each has a byte whose 0x20 bit is clear, and every byte
// of a word that foldForHash made has it set, so a word made so and one of them never cancel to
// a zero that would make the product 0 whatever the other word.
constexpr uint64_t kKey0 = 0xa0761d6478bd642full;
constexpr uint64_t kKey1 = 0xe7037ed1a0b428dbull;

/// foldedHash of a text longer than 16 bytes.
ZR_API uint64_t longHash(const char* text, uint64_t len);

}  // namespace folded

/// A 64-bit hash of `len` bytes of `text`, equal for two names that differ only in ASCII case.
/// Held in memory only: indexes are made again, never stored. Always inlined: a lookup's other
/// work is a few instructions, and a call would cost as much as the hash.
[[gnu::always_inline]] inline uint64_t foldedHash(const char* text, uint64_t len) {
    using namespace folded;
    // Each text is read as at most two words, which may share bytes or hold some twice: the
    // length goes in too, which tells such texts apart.
    if (len > 16) return longHash(text, len);
    if (len > 8) return mix(foldForHash(loadWord(text)) ^ kKey0 ^ len, foldForHash(loadWord(text + len - 8)) ^ kKey1);
    return mix((len ? foldForHash(loadShort(text, len)) : 0) ^ kKey0, len ^ kKey1);
}

/// The body of a String: its bytes (null when empty), length and stored hash in one place.
inline const ::zr::impl::String& bodyOf(const String& text) {
    return *static_cast<const ::zr::impl::String*>(text.impl());
}

/// foldedHash of a String.
[[gnu::always_inline]] inline uint64_t foldedHash(const String& name) { return foldedHash(bodyOf(name).data, bodyOf(name).len); }

/// Whether the `len` bytes at `a` and at `b` are equal ignoring ASCII case.
inline bool equalBytesIgnoringCase(const char* a, const char* b, uint64_t len) {
    using namespace folded;
    const auto same = [](uint64_t x, uint64_t y) { return x == y || foldWord(x) == foldWord(y); };
    if (len <= 8) return len == 0 || same(loadShort(a, len), loadShort(b, len));
    for (uint64_t i = 0; i + 8 < len; i += 8)
        if (!same(loadWord(a + i), loadWord(b + i))) return false;
    return same(loadWord(a + len - 8), loadWord(b + len - 8));  // the last word may overlap
}

/// Whether two names are equal ignoring ASCII case.
inline bool equalIgnoringCase(const String& a, const String& b) {
    const auto* x = &bodyOf(a);
    const auto* y = &bodyOf(b);
    if (x == y) return true;
    if (x->len != y->len) return false;
    return equalBytesIgnoringCase(x->data, y->data, x->len);
}

/// Whether two names are equal byte for byte: one body, or the same stored hash, length and
/// bytes.
inline bool equalExactly(const String& a, const String& b) {
    const auto* x = &bodyOf(a);
    const auto* y = &bodyOf(b);
    if (x == y) return true;
    if (x->hash != y->hash || x->len != y->len) return false;
    return x->len == 0 || std::memcmp(x->data, y->data, x->len) == 0;
}

}  // namespace zr::kesto_sdk::impl
