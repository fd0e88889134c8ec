#pragma once

#include <cstdint>

#include "core/Api.h"
#include "core/values/String.h"
#include "core/values/Vector.h"

// Byte codecs: zlib streams, lower-case hexadecimal text, and the text form of a compressed
// block (".1.<raw length>.<hex length>.<hex zlib bytes>") held in memory. The binary form and
// the block operations of files are members of zr::File. No function keeps state between calls.

namespace zr {

/// How a run of bytes is stored: plain (no header) or as a zlib block. A block header may
/// also carry 2 or 3, which every operation that compresses or inflates refuses.
enum class Compression : uint8_t {
    None = 0,
    Zlib = 1,
};

/// The zlib stream (default level) of the bytes, or its hexadecimal text when `hex`; empty
/// when `compression` is not Zlib (logged as an error) or zlib fails.
ZR_API ds::Vector<unsigned char> compress(const unsigned char* data, uint64_t size, bool hex,
                                          Compression compression);
/// compress() over the vector's bytes.
ZR_API ds::Vector<unsigned char> compress(const ds::Vector<unsigned char>& data, bool hex,
                                          Compression compression);

/// The inflated bytes of one zlib stream (hexadecimal text when `hex`; bytes after the stream's
/// end are ignored); `expectedSize` (0: unknown) only sizes the first allocation. Empty when the
/// input is not a whole zlib stream, the hexadecimal text is malformed, or memory runs out.
ZR_API ds::Vector<unsigned char> decompress(const unsigned char* data, uint64_t size, bool hex,
                                            uint64_t expectedSize = 0);
/// decompress() over the vector's bytes.
ZR_API ds::Vector<unsigned char> decompress(const ds::Vector<unsigned char>& data, bool hex,
                                            uint64_t expectedSize = 0);

/// The inflated bytes of a text-form block held in memory (text before its first '.' and bytes
/// after its payload are ignored); `expectedSize` 0 takes the block's raw length. Empty with
/// `error` set to "invalid compressed byte array" or "decompressed length mismatch, expected
/// %llu, found %llu" on failure; `error` is emptied first.
ZR_API ds::Vector<unsigned char> decompress(const unsigned char* data, uint64_t size, String& error,
                                            uint64_t expectedSize = 0);
/// The block decoder over the String's bytes.
ZR_API ds::Vector<unsigned char> decompress(String text, String& error, uint64_t expectedSize = 0);

/// Two lower-case hexadecimal digits per byte, high nibble first.
ZR_API ds::Vector<unsigned char> encodeHex(const unsigned char* data, uint64_t size);
ZR_API ds::Vector<unsigned char> encodeHex(const ds::Vector<unsigned char>& data);

/// The bytes of hexadecimal text (either case); empty when the length is odd or a character
/// is not a hexadecimal digit.
ZR_API ds::Vector<unsigned char> decodeHex(const unsigned char* data, uint64_t size);
ZR_API ds::Vector<unsigned char> decodeHex(const ds::Vector<unsigned char>& data);

}  // namespace zr
