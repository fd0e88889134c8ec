// The byte codecs: zlib streams (as bytes and as hexadecimal text), hexadecimal text, the
// text block decoder and the decoders of binary blocks in memory. The first byte picks the
// codec, the rest is its input. Inflated bytes are checked against zlib itself.

#include <zlib.h>

#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "core/platform/Compression.h"
#include "core/platform/File.h"

namespace {

using zr::ds::Vector;
using Bytes = Vector<unsigned char>;

bool equal(const Bytes& v, const std::string& s) {
    return v.size == s.size() && (s.empty() || std::memcmp(v.data, s.data(), s.size()) == 0);
}

const unsigned char* bytesOf(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// What zlib inflates from the first stream at the start of `in` (bytes after it ignored);
// false when there is no whole stream there.
bool zlibInflate(const std::string& in, std::string& out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(bytesOf(in));
    z.avail_in = uInt(in.size());
    char chunk[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - z.avail_out);
        if (status == Z_BUF_ERROR && z.avail_in == 0) break;  // cut short
    }
    inflateEnd(&z);
    return status == Z_STREAM_END;
}

bool isHexText(const std::string& s) {
    if (s.size() % 2) return false;
    for (char c : s)
        if (!zr::String::isHexDigit(c)) return false;
    return true;
}

std::string lower(std::string s) {
    for (char& c : s) c = zr::String::toLower(c);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zr::fuzz::begin();
    zr::fuzz::Input in(data, size);
    const uint8_t codec = in.byte();
    const std::string input = in.rest();
    switch (codec % 6) {
        case 0:  // what compress() makes inflates back to the input, as bytes and as text
            for (bool hex : {false, true}) {
                Bytes packed = zr::compress(bytesOf(input), input.size(), hex, zr::Compression::Zlib);
                KESTO_FUZZ_CHECK(!packed.empty());
                KESTO_FUZZ_CHECK(equal(zr::decompress(packed, hex, input.size()), input));
                KESTO_FUZZ_CHECK(equal(zr::decompress(packed, hex, 0), input));
            }
            KESTO_FUZZ_CHECK(equal(zr::decodeHex(zr::encodeHex(bytesOf(input), input.size())), input));
            break;
        case 1:
        case 2: {  // any bytes (or hexadecimal text) inflate as zlib inflates them
            const bool hex = codec % 6 == 2;
            std::string stream = input;
            if (hex) {
                if (!isHexText(input)) {
                    KESTO_FUZZ_CHECK(zr::decompress(bytesOf(input), input.size(), true).empty());
                    break;
                }
                Bytes decoded = zr::decodeHex(bytesOf(input), input.size());
                stream.assign(reinterpret_cast<const char*>(decoded.data), decoded.size);
            }
            std::string expected;
            const bool whole = zlibInflate(stream, expected);
            Bytes got = zr::decompress(bytesOf(input), input.size(), hex, codec);
            KESTO_FUZZ_CHECK(whole && !expected.empty() ? equal(got, expected) : got.empty());
            break;
        }
        case 3: {  // the text block decoder: a result, or an error text, never both
            zr::String error("untouched");
            Bytes got = zr::decompress(bytesOf(input), input.size(), error, codec);
            KESTO_FUZZ_CHECK(error.isEmpty() || got.empty());
            KESTO_FUZZ_CHECK(error != "untouched");
            zr::String again;
            Bytes fromText = zr::decompress(zr::String(input.c_str()), again, codec);
            if (input.find('\0') == std::string::npos) {
                KESTO_FUZZ_CHECK(again == error);
                KESTO_FUZZ_CHECK(fromText.size == got.size &&
                                 (got.empty() || std::memcmp(fromText.data, got.data, got.size) == 0));
            }
            break;
        }
        case 4: {  // binary block headers in memory
            zr::Compression compression;
            uint64_t stored = 0, raw = 0;
            const unsigned char* payload = nullptr;
            const bool ok = zr::File::decodeRawFileBlock(bytesOf(input), input.size(), compression, stored, raw, payload);
            if (ok) {
                KESTO_FUZZ_CHECK(input.size() >= 21 && payload == bytesOf(input) + 21);
                KESTO_FUZZ_CHECK(stored <= input.size() - 21 && uint8_t(compression) <= 3);
            }
            Bytes vector;
            vector.resize(input.size(), true, 0);
            if (!input.empty()) std::memcpy(vector.data, input.data(), input.size());
            const bool whole = zr::File::decodeRawFileData(vector, compression, stored, raw, payload);
            KESTO_FUZZ_CHECK(!whole || (ok && input.size() == 21 + stored));
            break;
        }
        default: {  // hexadecimal text
            Bytes bytes = zr::decodeHex(bytesOf(input), input.size());
            if (!isHexText(input)) {
                KESTO_FUZZ_CHECK(bytes.empty());
                break;
            }
            KESTO_FUZZ_CHECK(bytes.size == input.size() / 2);
            KESTO_FUZZ_CHECK(equal(zr::encodeHex(bytes), lower(input)));
            break;
        }
    }
    return 0;
}
