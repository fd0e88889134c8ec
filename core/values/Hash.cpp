// SpookyHash V2 by Bob Jenkins (public domain), 128-bit form, written for this library.
// Words are read little-endian so that the same bytes hash alike on every machine.

#include "core/values/Hash.h"

#include <bit>
#include <cstring>

namespace zr {
namespace {

constexpr uint64_t kConst = 0xdeadbeefdeadbeefULL;
constexpr uint64_t kSeed = 424242;
constexpr int kNumVars = 12;
constexpr uint64_t kBlockSize = kNumVars * 8;  // 96 bytes
constexpr uint64_t kBufSize = 2 * kBlockSize;  // inputs below this take the short path

inline uint64_t rot(uint64_t x, int k) { return std::rotl(x, k); }

// memcpy allows any alignment of p; the byte swap applies only on big-endian hosts.
inline uint64_t load64(const unsigned char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

inline uint64_t load32(const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}


// Adds one 96-byte block to the 12 state words, stirring each word with rotations and with its
// neighbours in a fixed order.
inline void mix(const unsigned char* p, uint64_t* s) {
    uint64_t d[kNumVars];
    for (int i = 0; i < kNumVars; ++i) d[i] = load64(p + 8 * i);
    s[0] += d[0];   s[2] ^= s[10];  s[11] ^= s[0];  s[0] = rot(s[0], 11);   s[11] += s[1];
    s[1] += d[1];   s[3] ^= s[11];  s[0] ^= s[1];   s[1] = rot(s[1], 32);   s[0] += s[2];
    s[2] += d[2];   s[4] ^= s[0];   s[1] ^= s[2];   s[2] = rot(s[2], 43);   s[1] += s[3];
    s[3] += d[3];   s[5] ^= s[1];   s[2] ^= s[3];   s[3] = rot(s[3], 31);   s[2] += s[4];
    s[4] += d[4];   s[6] ^= s[2];   s[3] ^= s[4];   s[4] = rot(s[4], 17);   s[3] += s[5];
    s[5] += d[5];   s[7] ^= s[3];   s[4] ^= s[5];   s[5] = rot(s[5], 28);   s[4] += s[6];
    s[6] += d[6];   s[8] ^= s[4];   s[5] ^= s[6];   s[6] = rot(s[6], 39);   s[5] += s[7];
    s[7] += d[7];   s[9] ^= s[5];   s[6] ^= s[7];   s[7] = rot(s[7], 57);   s[6] += s[8];
    s[8] += d[8];   s[10] ^= s[6];  s[7] ^= s[8];   s[8] = rot(s[8], 55);   s[7] += s[9];
    s[9] += d[9];   s[11] ^= s[7];  s[8] ^= s[9];   s[9] = rot(s[9], 54);   s[8] += s[10];
    s[10] += d[10]; s[0] ^= s[8];   s[9] ^= s[10];  s[10] = rot(s[10], 22); s[9] += s[11];
    s[11] += d[11]; s[1] ^= s[9];   s[10] ^= s[11]; s[11] = rot(s[11], 46); s[10] += s[0];
}

// One pass of final mixing over all 12 words: each step adds one word into another, xors into a
// third and rotates the first.
inline void endPartial(uint64_t* h) {
    h[11] += h[1];  h[2] ^= h[11];  h[1] = rot(h[1], 44);
    h[0] += h[2];   h[3] ^= h[0];   h[2] = rot(h[2], 15);
    h[1] += h[3];   h[4] ^= h[1];   h[3] = rot(h[3], 34);
    h[2] += h[4];   h[5] ^= h[2];   h[4] = rot(h[4], 21);
    h[3] += h[5];   h[6] ^= h[3];   h[5] = rot(h[5], 38);
    h[4] += h[6];   h[7] ^= h[4];   h[6] = rot(h[6], 33);
    h[5] += h[7];   h[8] ^= h[5];   h[7] = rot(h[7], 10);
    h[6] += h[8];   h[9] ^= h[6];   h[8] = rot(h[8], 13);
    h[7] += h[9];   h[10] ^= h[7];  h[9] = rot(h[9], 38);
    h[8] += h[10];  h[11] ^= h[8];  h[10] = rot(h[10], 53);
    h[9] += h[11];  h[0] ^= h[9];   h[11] = rot(h[11], 42);
    h[10] += h[0];  h[1] ^= h[10];  h[0] = rot(h[0], 54);
}

// Adds the padded last block, then runs endPartial three times before h[0] is read.
inline void end(const unsigned char* p, uint64_t* h) {
    for (int i = 0; i < kNumVars; ++i) h[i] += load64(p + 8 * i);
    endPartial(h);
    endPartial(h);
    endPartial(h);
}

// Twelve rotate-add-xor steps over the four words, each step feeding one word into the next.
inline void shortMix(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3) {
    h2 = rot(h2, 50); h2 += h3; h0 ^= h2;
    h3 = rot(h3, 52); h3 += h0; h1 ^= h3;
    h0 = rot(h0, 30); h0 += h1; h2 ^= h0;
    h1 = rot(h1, 41); h1 += h2; h3 ^= h1;
    h2 = rot(h2, 54); h2 += h3; h0 ^= h2;
    h3 = rot(h3, 48); h3 += h0; h1 ^= h3;
    h0 = rot(h0, 38); h0 += h1; h2 ^= h0;
    h1 = rot(h1, 37); h1 += h2; h3 ^= h1;
    h2 = rot(h2, 62); h2 += h3; h0 ^= h2;
    h3 = rot(h3, 34); h3 += h0; h1 ^= h3;
    h0 = rot(h0, 5);  h0 += h1; h2 ^= h0;
    h1 = rot(h1, 36); h1 += h2; h3 ^= h1;
}

inline void shortEnd(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3) {
    h3 ^= h2; h2 = rot(h2, 15); h3 += h2;
    h0 ^= h3; h3 = rot(h3, 52); h0 += h3;
    h1 ^= h0; h0 = rot(h0, 26); h1 += h0;
    h2 ^= h1; h1 = rot(h1, 51); h2 += h1;
    h3 ^= h2; h2 = rot(h2, 28); h3 += h2;
    h0 ^= h3; h3 = rot(h3, 9);  h0 += h3;
    h1 ^= h0; h0 = rot(h0, 47); h1 += h0;
    h2 ^= h1; h1 = rot(h1, 54); h2 += h1;
    h3 ^= h2; h2 = rot(h2, 32); h3 += h2;
    h0 ^= h3; h3 = rot(h3, 25); h0 += h3;
    h1 ^= h0; h0 = rot(h0, 63); h1 += h0;
}

// Short path: 32-byte chunks feed c and d before a shortMix and a and b after it. A 16-byte half
// chunk follows if left, and the switch adds the last 0 to 15 bytes. Example: 20 bytes have no
// whole chunk, so 16 go in as a half chunk and 4 reach case 4; 45 bytes give one chunk and 13 for
// case 13.
uint64_t shortHash(const unsigned char* p, uint64_t length) {
    uint64_t remainder = length % 32;
    uint64_t a = kSeed, b = kSeed, c = kConst, d = kConst;

    // Below 16 bytes only the switch applies.
    if (length > 15) {
        const unsigned char* stop = p + (length / 32) * 32;
        for (; p < stop; p += 32) {
            c += load64(p);
            d += load64(p + 8);
            shortMix(a, b, c, d);
            a += load64(p + 16);
            b += load64(p + 24);
        }
        if (remainder >= 16) {
            c += load64(p);
            d += load64(p + 8);
            shortMix(a, b, c, d);
            p += 16;
            remainder -= 16;
        }
    }

    // The length's low byte goes into the top byte of d, so inputs that differ only by trailing
    // zero bytes still hash differently.
    d += length << 56;
    switch (remainder) {
        case 15: d += uint64_t(p[14]) << 48; [[fallthrough]];
        case 14: d += uint64_t(p[13]) << 40; [[fallthrough]];
        case 13: d += uint64_t(p[12]) << 32; [[fallthrough]];
        // load32 takes bytes 8 to 11 and the higher ones were added above, so each tail byte is
        // counted once.
        case 12: d += load32(p + 8); c += load64(p); break;
        case 11: d += uint64_t(p[10]) << 16; [[fallthrough]];
        case 10: d += uint64_t(p[9]) << 8; [[fallthrough]];
        case 9: d += uint64_t(p[8]); [[fallthrough]];
        case 8: c += load64(p); break;
        case 7: c += uint64_t(p[6]) << 48; [[fallthrough]];
        case 6: c += uint64_t(p[5]) << 40; [[fallthrough]];
        case 5: c += uint64_t(p[4]) << 32; [[fallthrough]];
        case 4: c += load32(p); break;
        case 3: c += uint64_t(p[2]) << 16; [[fallthrough]];
        case 2: c += uint64_t(p[1]) << 8; [[fallthrough]];
        case 1: c += uint64_t(p[0]); break;
        // An empty tail still changes c and d, by kConst each.
        case 0: c += kConst; d += kConst; break;
    }
    shortEnd(a, b, c, d);
    return a;
}

// Long path: whole 96-byte blocks go through mix, then end takes the rest. Example: 200 bytes give
// two blocks (192 bytes) and a last block holding 8 bytes, with 8 in its final byte.
uint64_t longHash(const unsigned char* p, uint64_t length) {
    uint64_t h[kNumVars];
    h[0] = h[3] = h[6] = h[9] = kSeed;
    h[1] = h[4] = h[7] = h[10] = kSeed;
    h[2] = h[5] = h[8] = h[11] = kConst;

    const unsigned char* stop = p + (length / kBlockSize) * kBlockSize;
    for (; p < stop; p += kBlockSize) mix(p, h);

    // The last 0-95 bytes go into a zeroed block whose final byte holds their count.
    uint64_t remainder = length % kBlockSize;
    unsigned char block[kBlockSize] = {};
    std::memcpy(block, p, remainder);
    // The count byte separates tails that differ only by trailing zeros; a remainder of at most 95
    // never reaches this 96th byte.
    block[kBlockSize - 1] = static_cast<unsigned char>(remainder);
    end(block, h);
    return h[0];
}

}  // namespace

// A null pointer gives 0 before strlen or any read. kHashToNul measures the text first, then the
// size picks the path: short below 192 bytes, else long.
uint64_t hash(const char* data, uint64_t size) {
    if (!data) return 0;
    if (size == kHashToNul) size = std::strlen(data);
    auto* bytes = reinterpret_cast<const unsigned char*>(data);
    return size < kBufSize ? shortHash(bytes, size) : longHash(bytes, size);
}

}  // namespace zr
