#include "usd/crate/CrateCoding.h"

#include <array>
#include <memory>

#include <lz4.h>

#include <climits>

namespace zr::usd::crate {

void fail(std::string message) { throw CrateFailure{std::move(message)}; }

namespace {

// LZ4 expands a block by at most about 255 times its size.
uint64_t maxExpansion(uint64_t compressed) { return compressed * 255 + 64; }

// One chunk of LZ4 never holds more than this.
constexpr uint64_t kMaxChunk = 0x7E000000;

}  // namespace

ByteCursor::ByteCursor(std::string_view file, uint64_t start, uint64_t end, const char* what)
    : file_(file), start_(start), end_(end), pos_(start), what_(what) {
    if (start > end || end > file.size()) fail(std::string(what) + " lies outside the file");
}

void ByteCursor::seek(uint64_t pos) {
    if (pos < start_ || pos > end_) fail(std::string("An offset in ") + what_ + " points outside it");
    pos_ = pos;
}

void ByteCursor::skip(uint64_t count) {
    if (count > left()) fail(std::string(what_) + " ends early");
    pos_ += count;
}

std::string_view ByteCursor::bytes(uint64_t count) {
    if (count > left()) fail(std::string(what_) + " ends early");
    std::string_view out = file_.substr(pos_, count);
    pos_ += count;
    return out;
}

void ByteCursor::require(uint64_t count, uint64_t size) const {
    if (size != 0 && count > left() / size) fail(std::string("A count in ") + what_ + " is larger than the data");
}

namespace {

// The most bytes `compressed` may decode to: `expected`, or less when LZ4 cannot expand the
// input that far (an exact size beyond that is a lie, and a bound beyond it need not be
// allocated). Checks the chunk count first.
uint64_t outputBound(std::string_view compressed, uint64_t expected, bool exact, const char* what) {
    if (compressed.empty()) fail(std::string("An empty compressed buffer in ") + what);
    if (int8_t(compressed[0]) < 0) fail(std::string("A bad chunk count in ") + what);
    if (expected > maxExpansion(compressed.size())) {
        if (exact) fail(std::string("A compressed size in ") + what + " is too small for its data");
        expected = maxExpansion(compressed.size());
    }
    return expected;
}

// Decodes `compressed` into the `room` bytes at `out`; answers the bytes written.
uint64_t decompressInto(std::string_view compressed, char* out, uint64_t room, const char* what) {
    const int chunks = int8_t(compressed[0]);
    uint64_t done = 0;
    auto block = [&](std::string_view src) {
        uint64_t left = std::min<uint64_t>(room - done, kMaxChunk);
        if (src.size() > uint64_t(INT_MAX)) fail(std::string("A compressed block in ") + what + " is too large");
        int n = LZ4_decompress_safe(src.data(), out + done, int(src.size()), int(left));
        if (n < 0) fail(std::string("Corrupt compressed data in ") + what);
        done += uint64_t(n);
    };
    std::string_view rest = compressed.substr(1);
    if (chunks == 0) {
        block(rest);
    } else {
        for (int i = 0; i < chunks; ++i) {
            if (rest.size() < 4) fail(std::string("A compressed chunk in ") + what + " ends early");
            int32_t size;
            std::memcpy(&size, rest.data(), 4);
            rest.remove_prefix(4);
            if (size < 0 || uint64_t(size) > rest.size()) fail(std::string("A compressed chunk size in ") + what + " is wrong");
            block(rest.substr(0, size_t(size)));
            rest.remove_prefix(size_t(size));
        }
    }
    return done;
}

}  // namespace

std::string decompress(std::string_view compressed, uint64_t expected, bool exact, const char* what) {
    expected = outputBound(compressed, expected, exact, what);
    std::string out(expected, '\0');
    const uint64_t done = decompressInto(compressed, out.data(), expected, what);
    if (exact && done != expected) fail(std::string("Compressed data in ") + what + " has the wrong size");
    out.resize(done);
    return out;
}

uint64_t maxEncodedIntsSize(uint64_t count, int width) {
    return uint64_t(width) + (count + 3) / 4 + count * uint64_t(width);
}

// The byte size of the value a 2-bit code stands for: 32-bit lists 0/1/2/4, 64-bit 0/2/4/8.
template <size_t width>
constexpr size_t codeSize(unsigned code) {
    return code == 0 ? 0 : width == 4 ? (size_t(1) << (code - 1)) : (size_t(1) << code);
}

// The bytes the four values of one code byte take, for every code byte.
template <size_t width>
constexpr std::array<uint8_t, 256> codeByteSizes() {
    std::array<uint8_t, 256> out{};
    for (unsigned b = 0; b < 256; ++b)
        out[b] = uint8_t(codeSize<width>(b & 3u) + codeSize<width>((b >> 2) & 3u) + codeSize<width>((b >> 4) & 3u) +
                         codeSize<width>((b >> 6) & 3u));
    return out;
}

template <class T>
void decodeInts(std::string_view encoded, uint64_t count, T* out, const char* what) {
    static_assert(std::is_unsigned_v<T>);
    constexpr size_t width = sizeof(T);
    static constexpr std::array<uint8_t, 256> kSizes = codeByteSizes<width>();
    uint64_t codeBytes = (count + 3) / 4;
    if (encoded.size() < width || encoded.size() - width < codeBytes)
        fail(std::string("Compressed integers in ") + what + " end early");
    T common;
    std::memcpy(&common, encoded.data(), width);
    const unsigned char* codes = reinterpret_cast<const unsigned char*>(encoded.data()) + width;
    const char* values = encoded.data() + width + codeBytes;
    // The values the codes call for must all be there: checked once, before decoding, a code
    // byte at a time (the last one value by value: its spare codes call for nothing).
    if (count == 0) return;
    uint64_t needed = 0;
    for (uint64_t b = 0; b + 1 < codeBytes; ++b) needed += kSizes[codes[b]];
    for (uint64_t k = (codeBytes - 1) * 4; k < count; ++k)
        needed += codeSize<width>((codes[k / 4] >> (2 * (k % 4))) & 3u);
    if (needed > uint64_t(encoded.data() + encoded.size() - values))
        fail(std::string("Compressed integers in ") + what + " end early");
    T previous = 0;
    uint64_t k = 0;
    // Four values per code byte, each read as 8 bytes and cut to its size without a branch,
    // while the widest four surely fit before the end; the rest value by value.
    static constexpr std::array<uint8_t, 4> kShift = {0, 64 - 8 * codeSize<width>(1), 64 - 8 * codeSize<width>(2),
                                                      64 - 8 * codeSize<width>(3)};
    static constexpr std::array<uint8_t, 4> kStep = {0, codeSize<width>(1), codeSize<width>(2), codeSize<width>(3)};
    const char* const end = encoded.data() + encoded.size();
    for (; count - k >= 4 && end - values >= 32; k += 4) {
        const unsigned byte = codes[k / 4];
        for (unsigned j = 0; j < 4; ++j) {
            const unsigned code = (byte >> (2 * j)) & 3u;
            int64_t raw;
            std::memcpy(&raw, values, 8);
            const unsigned shift = kShift[code];
            const int64_t cut = (raw << shift) >> shift;  // sign-extended from its size
            previous = T(previous + (code ? T(cut) : common));  // wraps, as the writer's subtraction did
            out[k + j] = previous;
            values += kStep[code];
        }
    }
    for (; k < count; ++k) {
        unsigned code = (codes[k / 4] >> (2 * (k % 4))) & 3u;
        T delta;
        switch (codeSize<width>(code)) {
            case 0: delta = common; break;
            case 1: { int8_t x; std::memcpy(&x, values, 1); delta = T(int64_t(x)); values += 1; break; }
            case 2: { int16_t x; std::memcpy(&x, values, 2); delta = T(int64_t(x)); values += 2; break; }
            case 4: { int32_t x; std::memcpy(&x, values, 4); delta = T(int64_t(x)); values += 4; break; }
            default: { int64_t x; std::memcpy(&x, values, 8); delta = T(x); values += 8; break; }
        }
        previous = T(previous + delta);  // wraps, as the writer's subtraction did
        out[k] = previous;
    }
}

template void decodeInts<uint32_t>(std::string_view, uint64_t, uint32_t*, const char*);
template void decodeInts<uint64_t>(std::string_view, uint64_t, uint64_t*, const char*);

template <class T>
void readCompressedInts(ByteCursor& cursor, uint64_t count, T* out) {
    using U = std::make_unsigned_t<T>;
    uint64_t compressedSize = cursor.read<uint64_t>();
    std::string_view compressed = cursor.bytes(compressedSize);
    if (count == 0) return;
    if (count / 4 > maxExpansion(compressedSize)) fail(std::string("An integer count in ") + cursor.what() + " is larger than its data");
    // Decoded into a buffer that is not zeroed first: only the bytes LZ4 wrote are read.
    const uint64_t room = outputBound(compressed, maxEncodedIntsSize(count, int(sizeof(T))), false, cursor.what());
    std::unique_ptr<char[]> encoded(new char[room]);
    const uint64_t done = decompressInto(compressed, encoded.get(), room, cursor.what());
    decodeInts<U>(std::string_view(encoded.get(), done), count, reinterpret_cast<U*>(out), cursor.what());
}

template <class T>
IntList<T> readIntList(ByteCursor& cursor, uint64_t count) {
    // Check the count against the data before allocating for it.
    uint64_t save = cursor.pos();
    uint64_t compressedSize = cursor.read<uint64_t>();
    if (compressedSize > cursor.left()) fail(std::string("A compressed size in ") + cursor.what() + " is larger than its data");
    if (count / 4 > maxExpansion(compressedSize)) fail(std::string("An integer count in ") + cursor.what() + " is larger than its data");
    cursor.seek(save);
    IntList<T> out(count);
    readCompressedInts<T>(cursor, count, out.data());
    return out;
}

template <class T>
std::vector<T> readCompressedInts(ByteCursor& cursor, uint64_t count) {
    IntList<T> list = readIntList<T>(cursor, count);
    return std::vector<T>(list.begin(), list.end());
}

template IntList<int32_t> readIntList<int32_t>(ByteCursor&, uint64_t);
template IntList<uint32_t> readIntList<uint32_t>(ByteCursor&, uint64_t);
template std::vector<int32_t> readCompressedInts<int32_t>(ByteCursor&, uint64_t);
template std::vector<uint32_t> readCompressedInts<uint32_t>(ByteCursor&, uint64_t);
template void readCompressedInts<int32_t>(ByteCursor&, uint64_t, int32_t*);
template void readCompressedInts<uint32_t>(ByteCursor&, uint64_t, uint32_t*);
template void readCompressedInts<int64_t>(ByteCursor&, uint64_t, int64_t*);
template void readCompressedInts<uint64_t>(ByteCursor&, uint64_t, uint64_t*);

}  // namespace zr::usd::crate
