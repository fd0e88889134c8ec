/*
 * Deflates byte runs with zlib, optionally as lowercase hexadecimal text, and inflates them back,
 * either from a bare stream or from a text block of the form ".1.<raw length>.<stored length>.<hex
 * payload>". The compress path runs compress2 and may hex-encode the result. The lenient
 * decompress path decodes the hex, then inflates without checking the length. The error-reporting
 * path parses the header, checks its lengths and then requires an exact inflated size. Both paths
 * inflate through inflateStream, which grows one malloc'ed buffer and hands it to the vector
 * through adopt. Every failure yields an empty vector.
 */
#include "core/platform/Compression.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/platform/Log.h"
#include "core/platform/internal/Inflate.h"

namespace zr {
namespace {

using Bytes = ds::Vector<unsigned char>;

// zlib counts in 32-bit units: longer runs are handed over in pieces of this size.
constexpr uint64_t kZlibPiece = uint64_t(1) << 30;

/// Hands a malloc'ed array of exactly `size` bytes to a vector (which frees with std::free).
Bytes adopt(unsigned char* data, uint64_t size) {
    Bytes v;
    // An empty result owns no memory, so the block is freed here rather than kept with size zero.
    if (!size) {
        std::free(data);
        return v;
    }
    // From here the vector owns the block; the caller must not free `data` again.
    v.data = data;
    v.size = size;
    v.capacity = size;
    return v;
}

// -1 for a byte that is not a hexadecimal digit.
constexpr int hexValue(unsigned char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

// Built at compile time, so decodeHex does one lookup per character: each byte maps to its digit
// value, or to -1 when it is not a hexadecimal digit.
struct HexTable {
    signed char value[256];
    constexpr HexTable() : value() {
        for (int c = 0; c < 256; ++c)
            value[c] = static_cast<signed char>(hexValue(static_cast<unsigned char>(c)));
    }
};
constexpr HexTable kHex;

/// The text-form block header: compression, lengths, and where the payload starts.
struct BlockHeader {
    uint64_t compression = 0;
    uint64_t rawSize = 0;
    uint64_t storedSize = 0;
    uint64_t payload = 0;  // offset of the first payload byte
};

// Only the first four dots count, so the hex payload can hold anything after them. For
// ".1.5.26.<hex>" the dots sit at 0, 2, 4 and 7, which gives compression 1, raw size 5, stored
// size 26 and payload 8. An empty field fails because parseDecimal refuses zero digits.
bool parseTextBlockHeader(const unsigned char* data, uint64_t size, BlockHeader& header) {
    if (!data || size == 0 || data[0] == 0) return false;
    uint64_t dots[4];
    int found = 0;
    for (uint64_t i = 0; i < size && found < 4; ++i)
        if (data[i] == '.') dots[found++] = i;
    if (found < 4) return false;
    const char* text = reinterpret_cast<const char*>(data);
    auto field = [&](int k, uint64_t& value) {
        return impl::parseDecimal(text + dots[k] + 1, dots[k + 1] - dots[k] - 1, value);
    };
    // The value must fit a byte. 2 and 3 get their own message, and any value other than 1 is
    // refused.
    if (!field(0, header.compression) || header.compression > 255) return false;
    if (header.compression == 2 || header.compression == 3) {
        logError("Invalid compression specified (only zlib is currently supported).");
        return false;
    }
    if (header.compression != 1) {
        logError("Invalid compression strategy specified: %llu.", (unsigned long long)header.compression);
        return false;
    }
    if (!field(1, header.rawSize) || !field(2, header.storedSize)) return false;
    header.payload = dots[3] + 1;
    // The payload must lie inside the input: a stored length past its end is damage.
    return header.storedSize <= size - header.payload;
}

}  // namespace

namespace impl {

// Only plain ASCII digits are accepted, with no sign or blanks; `value` is left unchanged on
// failure.
bool parseDecimal(const char* text, uint64_t n, uint64_t& value) {
    if (n == 0) return false;
    uint64_t v = 0;
    for (uint64_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        const uint64_t digit = uint64_t(c - '0');
        // Stops before wrapping. "18446744073709551615" passes because 1844674407370955161 is not
        // above (max - 5) / 10, but one more at the end, "...616", is refused.
        if (v > (UINT64_MAX - digit) / 10) return false;
        v = v * 10 + digit;
    }
    value = v;
    return true;
}

Inflated inflateStream(const unsigned char* in, uint64_t inSize, uint64_t size, bool exact, Bytes& out,
                       uint64_t& produced) {
    // `out` is assigned only when the result is Ok, so on every other result the caller's vector
    // keeps what it held.
    produced = 0;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return Inflated::Damaged;

    // The first allocation trusts a claimed size only as far as the input could plausibly
    // inflate; past that the buffer grows with the real output (realloc of large blocks remaps
    // pages, so growth does not copy).
    const uint64_t plausible = std::max<uint64_t>(inSize * 4, uint64_t(1) << 20);
    // With 100 input bytes and a claimed 50 MiB, the first buffer is max(400, 1 MiB) = 1 MiB. With
    // no claimed size it is also 1 MiB.
    uint64_t capacity = size ? std::min(size, plausible) : plausible;
    // For size 5 the capacity is 6: producing a sixth byte shows that the stream is longer than
    // claimed.
    if (exact) capacity = std::min(capacity, size) + 1;  // one spare byte detects a longer stream
    auto* buf = static_cast<unsigned char*>(std::malloc(capacity));
    bool ended = false;
    bool longer = false;
    bool failed = buf == nullptr;
    uint64_t consumed = 0;
    while (!failed && !ended) {
        if (produced == capacity) {
            // Only reachable once the spare byte has been filled, so the inflate stopped at
            // exactly size + 1 bytes.
            if (exact && produced > size) {
                longer = true;
                break;
            }
            uint64_t grown = capacity * 2;
            if (exact) grown = std::min(grown, size + 1);
            auto* bigger = static_cast<unsigned char*>(std::realloc(buf, grown));
            if (!bigger) {
                failed = true;
                break;
            }
            buf = bigger;
            capacity = grown;
        }
        // The next piece of at most 2^30 bytes is given only after zlib has taken all of the
        // previous one, because avail_in is 32 bits.
        if (zs.avail_in == 0 && consumed < inSize) {
            const uint64_t piece = std::min(inSize - consumed, kZlibPiece);
            zs.next_in = const_cast<unsigned char*>(in + consumed);
            zs.avail_in = static_cast<uInt>(piece);
            consumed += piece;
        }
        // avail_out is 32 bits as well, so a huge buffer is offered at most 2^30 bytes at a time.
        const uint64_t room = std::min(capacity - produced, kZlibPiece);
        zs.next_out = buf + produced;
        zs.avail_out = static_cast<uInt>(room);
        // Taken before inflate runs, because inflate drains avail_in and this flag must tell what
        // was there when it made no progress.
        const bool inputLeft = zs.avail_in != 0 || consumed < inSize;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        // The bytes written in this call are the room offered minus the room zlib left unused.
        produced += room - zs.avail_out;
        if (rc == Z_STREAM_END) {
            ended = true;
        } else if (rc == Z_BUF_ERROR) {
            // No progress: either the output is full (grow and go on) or the input ran out
            // before the stream's end (truncated).
            if (produced != capacity && !inputLeft) failed = true;
        } else if (rc != Z_OK) {
            failed = true;  // Z_DATA_ERROR, Z_NEED_DICT, Z_MEM_ERROR: stop at the first error
        } else if (zs.avail_in == 0 && consumed == inSize && zs.avail_out != 0) {
            failed = true;  // all input taken, room left, and still no end: truncated
        }
    }
    inflateEnd(&zs);
    // Order matters: a hard failure beats an overrun, and an overrun beats a missing stream end.
    // Only an exact inflate whose stream ended compares sizes.
    const Inflated result = failed                     ? Inflated::Damaged
                            : longer                   ? Inflated::Longer
                            : !ended                   ? Inflated::Damaged
                            : exact && produced < size ? Inflated::Shorter
                            : exact && produced > size ? Inflated::Longer
                                                       : Inflated::Ok;
    if (result != Inflated::Ok) {
        std::free(buf);
        return result;
    }
    // Trims the block to the bytes produced. If realloc fails, the larger block is kept, since it
    // still holds the data.
    if (produced < capacity) {
        if (produced == 0) {
            std::free(buf);
            buf = nullptr;
        } else if (auto* exactBuf = static_cast<unsigned char*>(std::realloc(buf, produced))) {
            buf = exactBuf;
        }
    }
    out = adopt(buf, produced);
    return Inflated::Ok;
}

}  // namespace impl

Bytes compress(const unsigned char* data, uint64_t size, bool hex, Compression compression) {
    if (compression != Compression::Zlib) {
        logError("Invalid compression specified (only zlib currently supported).");
        return Bytes();
    }
    if (size && !data) return Bytes();
    // Keeps the size, and compressBound's slightly larger bound, within zlib's uLong on platforms
    // where that is 32 bits.
    if (size > uint64_t(ULONG_MAX) / 2) return Bytes();
    uLongf bound = compressBound(static_cast<uLong>(size));
    auto* buf = static_cast<unsigned char*>(std::malloc(bound));
    if (!buf) return Bytes();
    // An empty input still yields a valid zlib stream; compress2 is only given a pointer that is
    // not null.
    static const unsigned char kNothing = 0;
    if (compress2(buf, &bound, size ? data : &kNothing, static_cast<uLong>(size), Z_DEFAULT_COMPRESSION) !=
        Z_OK) {
        std::free(buf);
        return Bytes();
    }
    if (hex) {
        // Only the hex copy is returned, so the binary stream is freed here.
        Bytes text = encodeHex(buf, bound);
        std::free(buf);
        return text;
    }
    if (auto* shrunk = static_cast<unsigned char*>(std::realloc(buf, bound))) buf = shrunk;
    return adopt(buf, bound);
}

Bytes compress(const Bytes& data, bool hex, Compression compression) {
    return compress(data.data, data.size, hex, compression);
}

Bytes decompress(const unsigned char* data, uint64_t size, bool hex, uint64_t expectedSize) {
    Bytes decoded;
    if (hex) {
        decoded = decodeHex(data, size);
        if (decoded.empty()) return Bytes();
        data = decoded.data;
        size = decoded.size;
    }
    if (!data || size == 0) return Bytes();
    Bytes out;
    uint64_t produced = 0;
    // The Inflated result is not needed: on any failure `out` stays empty. With exact false,
    // expectedSize only sizes the first buffer.
    impl::inflateStream(data, size, expectedSize, false, out, produced);
    return out;
}

Bytes decompress(const Bytes& data, bool hex, uint64_t expectedSize) {
    return decompress(data.data, data.size, hex, expectedSize);
}

Bytes decompress(const unsigned char* data, uint64_t size, String& error, uint64_t expectedSize) {
    error = String();
    BlockHeader header;
    if (!parseTextBlockHeader(data, size, header) ||
        !impl::plausibleInflatedSize(header.storedSize / 2, header.rawSize)) {
        error = "invalid compressed byte array";
        return Bytes();
    }
    auto mismatch = [&](uint64_t expected, uint64_t found) {
        error = String::format("decompressed length mismatch, expected %llu, found %llu",
                               (unsigned long long)expected, (unsigned long long)found);
        return Bytes();
    };
    // An expectedSize of 0 accepts whatever raw length the header states.
    if (expectedSize != 0 && expectedSize != header.rawSize) return mismatch(expectedSize, header.rawSize);
    // A header with both lengths zero is a valid empty block: the result is empty and the error
    // stays cleared.
    if (header.storedSize == 0 && header.rawSize == 0) return Bytes();

    // A payload that is not a whole zlib stream in hexadecimal text yields nothing (found 0).
    Bytes zlibBytes = decodeHex(data + header.payload, header.storedSize);
    if (zlibBytes.empty()) return mismatch(header.rawSize, 0);
    Bytes out;
    uint64_t produced = 0;
    const impl::Inflated result =
        impl::inflateStream(zlibBytes.data, zlibBytes.size, header.rawSize, true, out, produced);
    if (result != impl::Inflated::Ok)
        return mismatch(header.rawSize, result == impl::Inflated::Damaged ? 0 : produced);
    return out;
}

Bytes decompress(String text, String& error, uint64_t expectedSize) {
    return decompress(reinterpret_cast<const unsigned char*>(text.buf()), text.len(), error, expectedSize);
}

Bytes encodeHex(const unsigned char* data, uint64_t size) {
    if (!data || size == 0) return Bytes();
    static const char kDigits[] = "0123456789abcdef";
    auto* text = static_cast<unsigned char*>(std::malloc(size * 2));
    if (!text) return Bytes();
    for (uint64_t i = 0; i < size; ++i) {
        // High nibble first, in lowercase: 0xAF becomes "af". The output is exactly twice the
        // input length.
        text[2 * i] = static_cast<unsigned char>(kDigits[data[i] >> 4]);
        text[2 * i + 1] = static_cast<unsigned char>(kDigits[data[i] & 15]);
    }
    return adopt(text, size * 2);
}

Bytes encodeHex(const Bytes& data) {
    return encodeHex(data.data, data.size);
}

Bytes decodeHex(const unsigned char* data, uint64_t size) {
    // Damaged text is refused whole rather than read as zeros or cut short.
    if (!data || size == 0 || size % 2) return Bytes();
    auto* bytes = static_cast<unsigned char*>(std::malloc(size / 2));
    if (!bytes) return Bytes();
    for (uint64_t i = 0; i < size / 2; ++i) {
        const int hi = kHex.value[data[2 * i]];
        const int lo = kHex.value[data[2 * i + 1]];
        // The OR of the two values is negative exactly when either is -1, so one test catches a
        // bad character in either half.
        if ((hi | lo) < 0) {
            std::free(bytes);
            return Bytes();
        }
        bytes[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    return adopt(bytes, size / 2);
}

Bytes decodeHex(const Bytes& data) {
    return decodeHex(data.data, data.size);
}

}  // namespace zr
