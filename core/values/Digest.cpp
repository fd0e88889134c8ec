// SHA-256 (FIPS 180-4) and MD5 (RFC 1321), written for this library from the published
// algorithms; no outside crypto library is involved.

#include "core/values/Digest.h"

#include <cpuid.h>
#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "core/values/internal/Sha256.h"

namespace zr {
namespace {

// ---- SHA-256 ----

constexpr uint32_t kSha256Init[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// One constant is added per round to that round's schedule word; the accelerated path loads them
// four at a time.
constexpr uint32_t kSha256K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// SHA-256 reads message words big-endian, so the first byte becomes the top eight bits.
inline uint32_t loadBigEndian32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline void storeBigEndian32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// Compresses blocks 64-byte blocks into state. The 16 loaded words are extended to 64 by the
// schedule, 64 rounds run on copies of the eight state words, and the results are added back. A
// call with several blocks therefore equals successive calls with one block each.
void sha256Blocks(uint32_t state[8], const unsigned char* data, uint64_t blocks) {
    for (; blocks; --blocks, data += 64) {
        uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = loadBigEndian32(data + 4 * i);
        for (int i = 16; i < 64; ++i) {
            uint32_t s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int i = 0; i < 64; ++i) {
            uint32_t s1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
            uint32_t ch = (e & f) ^ (~e & g);
            uint32_t t1 = h + s1 + ch + kSha256K[i] + w[i];
            uint32_t s0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
            uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
            uint32_t t2 = s0 + maj;
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

// The same compression function on the x86 SHA extensions (about five times faster), for
// processors that have them.
__attribute__((target("sha,sse4.1,ssse3"))) void sha256BlocksShaNi(uint32_t state[8],
                                                                   const unsigned char* data,
                                                                   uint64_t blocks) {
    // The shuffle mask reverses the bytes of each 32-bit lane, turning loaded message bytes into
    // big-endian words.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    // The instructions keep the state as ABEF and CDGH.
    __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);
    // The 0xB1 and 0x1B shuffles, with the alignr and blend below, rearrange words ABCD and EFGH
    // into the two vectors the rounds instruction expects.
    __m128i state1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);

    for (; blocks; --blocks, data += 64) {
        const __m128i abefSaved = state0;
        const __m128i cdghSaved = state1;
        __m128i w[4];
#pragma GCC unroll 16
        // Sixteen groups of four rounds. Each _mm_sha256rnds2_epu32 runs two rounds: the first
        // call uses the low two words of msg, and the second uses the high two after the 0x0E
        // shuffle. Groups 0 to 3 take their words from the block; later groups use words the
        // schedule steps prepared in w.
        for (int g = 0; g < 16; ++g) {
            __m128i& current = w[g % 4];
            if (g < 4)
                current = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)),
                                           byteSwap);
            __m128i msg =
                _mm_add_epi32(current, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSha256K + 4 * g)));
            state1 = _mm_sha256rnds2_epu32(state1, state0, msg);
            // Schedule words for groups 4 to 15 are finished here, msg2 completing what msg1
            // started earlier. The ranges stop where no later group would read the result.
            if (g >= 3 && g <= 14) {
                // Schedule words four groups ahead from the current and the previous ones.
                __m128i& next = w[(g + 1) % 4];
                next = _mm_add_epi32(next, _mm_alignr_epi8(current, w[(g + 3) % 4], 4));
                next = _mm_sha256msg2_epu32(next, current);
            }
            msg = _mm_shuffle_epi32(msg, 0x0E);
            state0 = _mm_sha256rnds2_epu32(state0, state1, msg);
            if (g >= 1 && g <= 12) w[(g + 3) % 4] = _mm_sha256msg1_epu32(w[(g + 3) % 4], current);
        }
        state0 = _mm_add_epi32(state0, abefSaved);
        state1 = _mm_add_epi32(state1, cdghSaved);
    }

    // This reverses the opening rearrangement, so state is left in plain ABCDEFGH order for the
    // portable function and for finish().
    tmp = _mm_shuffle_epi32(state0, 0x1B);
    state1 = _mm_shuffle_epi32(state1, 0xB1);
    state0 = _mm_blend_epi16(tmp, state1, 0xF0);
    state1 = _mm_alignr_epi8(state1, tmp, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), state1);
}

using BlockFunction = void (*)(uint32_t*, const unsigned char*, uint64_t);

// CPUID leaf 1 reports SSSE3 and SSE4.1 in ECX; leaf 7, subleaf 0, reports SHA in EBX. All three
// are needed by the target attribute of sha256BlocksShaNi.
bool hasShaExtensions() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSSE3) || !(c & bit_SSE4_1)) return false;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    return (b & bit_SHA) != 0;
}

/// The fastest compression function this processor runs correctly: the accelerated one is
/// taken only when it agrees with the portable one on a few blocks.
BlockFunction chooseBlocks() {
    if (!hasShaExtensions()) return sha256Blocks;
    // Three blocks of fixed bytes are hashed from the initial state by both functions; any
    // difference keeps the portable function.
    unsigned char probe[192];
    for (int i = 0; i < 192; ++i)
        probe[i] = static_cast<unsigned char>(i * 7 + 3);
    uint32_t a[8], b[8];
    std::memcpy(a, kSha256Init, sizeof a);
    std::memcpy(b, kSha256Init, sizeof b);
    sha256Blocks(a, probe, 3);
    sha256BlocksShaNi(b, probe, 3);
    return std::memcmp(a, b, sizeof a) == 0 ? sha256BlocksShaNi : sha256Blocks;
}

void compressBlocks(uint32_t state[8], const unsigned char* data, uint64_t blocks) {
    // A function-local static, so the probe runs once, on the first call, and concurrent first
    // calls wait for it.
    static const BlockFunction blocksFunction = chooseBlocks();
    // A zero count skips the call, as feed() often passes zero whole blocks.
    if (blocks) blocksFunction(state, data, blocks);
}

// ---- MD5 ----

constexpr uint32_t kMd5K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Left rotations per step; each round of 16 steps repeats one set of four.
constexpr int kMd5Shift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                               5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                               4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                               6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

inline uint32_t loadLittleEndian32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Compresses blocks 64-byte blocks into the four-word state. It runs 64 steps in four rounds, each
// round with its own boolean function and its own order g of the 16 little-endian message words,
// then adds the words back to the state.
void md5Blocks(uint32_t state[4], const unsigned char* data, uint64_t blocks) {
    for (; blocks; --blocks, data += 64) {
        uint32_t m[16];
        for (int i = 0; i < 16; ++i)
            m[i] = loadLittleEndian32(data + 4 * i);
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        for (int i = 0; i < 64; ++i) {
            uint32_t f;
            int g;
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                f = (d & b) | (~d & c);
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
            }
            // The four words rotate one place each step, with only b taking a newly mixed value.
            uint32_t next = d;
            d = c;
            c = b;
            b = b + std::rotl(a + f + kMd5K[i] + m[g], kMd5Shift[i]);
            a = next;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
    }
}

}  // namespace

namespace impl {

Sha256::Sha256() {
    std::memcpy(m_state, kSha256Init, sizeof m_state);
}

void Sha256::feed(const unsigned char* data, uint64_t size) {
    // The total includes bytes that are still held, since finish() derives the bit length from it.
    m_total += size;
    // A partial block from earlier is topped up first; if the new bytes still don't fill it, they
    // are only held. Example: with 60 held and 10 fed, 4 bytes complete the block, which is
    // compressed, and the other 6 are held.
    if (m_held) {
        uint64_t take = std::min<uint64_t>(64 - m_held, size);
        std::memcpy(m_block + m_held, data, take);
        m_held += take;
        data += take;
        size -= take;
        if (m_held < 64) return;
        compressBlocks(m_state, m_block, 1);
        m_held = 0;
    }
    // Whole blocks are compressed straight from the caller's bytes; only the last size % 64 bytes
    // are copied.
    compressBlocks(m_state, data, size / 64);
    m_held = size % 64;
    if (m_held) std::memcpy(m_block, data + size - m_held, m_held);
}

zr::String Sha256::finish() {
    // Read before the padding is fed, since feed() adds the padding's length to m_total.
    const uint64_t bits = m_total * 8;
    unsigned char pad[72] = {0x80};
    // 0x80, then zeros up to 56 mod 64, then the bit count big-endian.
    const uint64_t padLen = (m_held < 56 ? 56 : 120) - m_held;
    for (int i = 0; i < 8; ++i)
        pad[padLen + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    feed(pad, padLen + 8);
    unsigned char digest[32];
    for (int i = 0; i < 8; ++i)
        storeBigEndian32(digest + 4 * i, m_state[i]);
    // Two upper-case hexadecimal digits per digest byte, high nibble first.
    char text[65];
    static const char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < 32; ++i) {
        text[2 * i] = kDigits[digest[i] >> 4];
        text[2 * i + 1] = kDigits[digest[i] & 15];
    }
    text[64] = '\0';
    return zr::String(text, 64);
}

}  // namespace impl

String sha256(const char* data, uint64_t size) {
    impl::Sha256 sha;
    // An empty input goes straight to the padding, which finish() handles alone.
    if (size) sha.feed(reinterpret_cast<const unsigned char*>(data), size);
    return sha.finish();
}

ds::Vector<unsigned char> md5(String text) {
    ds::Vector<unsigned char> result;
    // Unlike sha256, an empty text gives no digest at all.
    if (text.isEmpty()) return result;
    // The whole length is counted in 64 bits, so texts of 4 GiB and more get their true digest.
    const auto* data = reinterpret_cast<const unsigned char*>(text.buf());
    const uint64_t n = text.len();
    uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    md5Blocks(state, data, n / 64);
    // The 0 to 63 leftover bytes, the 0x80 marker, zeros and the 64-bit bit count (little-endian,
    // at the end) fill one block. They fill two when fewer than 9 bytes remain after the
    // leftovers. Example: 100 bytes leave 36 and one tail block; 60 bytes leave 60 and two.
    unsigned char tail[128] = {};
    const uint64_t held = n % 64;
    std::memcpy(tail, data + n - held, held);
    tail[held] = 0x80;
    const uint64_t tailLen = held < 56 ? 64 : 128;
    const uint64_t bits = n * 8;
    for (int i = 0; i < 8; ++i)
        tail[tailLen - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
    md5Blocks(state, tail, tailLen / 64);
    result.reserve(16);
    // Each state word is written low byte first, giving the 16 digest bytes.
    for (uint32_t word : state)
        for (int i = 0; i < 4; ++i)
            result.push_back(static_cast<unsigned char>(word >> (8 * i)));
    return result;
}

String md5Hex(String text) {
    String hex;
    // Each byte becomes the text String::toHex gives for it; an empty digest gives an empty
    // String.
    for (unsigned char byte : md5(text))
        hex += String::toHex(byte);
    return hex;
}

}  // namespace zr
