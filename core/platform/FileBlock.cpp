// The byte-run and compressed-block members of File, and the decoders of binary blocks held
// in memory.

#include <cstdlib>
#include <memory>

#include "core/platform/File.h"
#include "core/platform/internal/FileImpl.h"
#include "core/platform/internal/Inflate.h"

namespace zr {

namespace {

// Header bytes read by decodeRawFileBlock: '.', a compression digit and '.' (3), an 8-byte raw
// size (8), '.' (1), an 8-byte stored size (8) and a closing '.' (1), so 3 + 8 + 1 + 8 + 1 = 21.
constexpr uint64_t kRawHeaderSize = 21;

// Shared message for blocks whose lengths disagree and for payloads that fail to inflate; both
// sizes are those read from the header.
String decompressFailed(uint64_t stored, uint64_t raw) {
    return String::format("Failed to decompress data (compressed size: %llu, decompressed size: %llu).",
                          (unsigned long long)stored, (unsigned long long)raw);
}

// Works from the last byte down, shifting each earlier byte in below, so p[0] ends up least
// significant: bytes 01 02 00 00 00 00 00 00 give 0x0201 = 513.
uint64_t loadLittleEndian64(const unsigned char* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// Reads one block into the empty `bytes`; false with the error text set.
bool readBlock(impl::File& f, ds::Vector<unsigned char>& bytes) {
    uint64_t raw = 0, stored = 0;
    if (!f.readBlockHeader(raw, stored)) {
        f.error = "Failed to read un/compressed length.";
        return false;
    }
    // Stored 0 and raw 0 is the empty block that File::write emits for null or empty data; a
    // nonzero raw size with no stored bytes cannot inflate to anything.
    if (stored == 0) {
        if (raw == 0) return true;
        f.error = decompressFailed(stored, raw);
        return false;
    }
    // Lengths are checked before anything is allocated: the payload must be in the file, and
    // the raw length within what that payload could possibly inflate to.
    if (stored > f.remaining()) {
        f.error = "Failed to read compressed buffer.";
        return false;
    }
    // In text mode the payload is hex text that decodes to half as many bytes, so the plausibility
    // check uses stored / 2.
    const bool hex = f.textIn();
    if (!impl::plausibleInflatedSize(hex ? stored / 2 : stored, raw)) {
        f.error = decompressFailed(stored, raw);
        return false;
    }
    // The nothrow allocation turns a huge or failed allocation into the same read error instead of
    // an exception.
    std::unique_ptr<unsigned char[]> payload(new (std::nothrow) unsigned char[stored]);
    if (!payload || !f.readBytes(payload.get(), stored)) {
        f.error = "Failed to read compressed buffer.";
        return false;
    }
    const unsigned char* zlibBytes = payload.get();
    uint64_t zlibSize = stored;
    ds::Vector<unsigned char> decoded;
    if (hex) {
        decoded = decodeHex(payload.get(), stored);
        // The hex text is freed once decoded, so only the decoded bytes and the output are held
        // while inflating.
        payload.reset();
        zlibBytes = decoded.data;
        zlibSize = decoded.size;
    }
    uint64_t produced = 0;
    // A hex payload can decode to nothing, which is rejected here. On any failure `bytes` is
    // cleared, so a caller never sees partial output.
    if (zlibSize == 0 ||
        impl::inflateStream(zlibBytes, zlibSize, raw, true, bytes, produced) != impl::Inflated::Ok) {
        bytes.clear();
        f.error = decompressFailed(stored, raw);
        return false;
    }
    return true;
}

}  // namespace

// Uncompressed data goes out as plain bytes with no header; zlib data goes out as a block header
// (raw size, packed size) followed by the packed bytes, the form readBlock reads back.
bool File::write(const void* data, uint64_t size, Compression compression) {
    impl::File& f = *body();
    if (!f.writeGuard()) return false;
    if (compression == Compression::None) {
        if (!data && size) {
            f.error = "Cannot write bytes from a null pointer.";
            return false;
        }
        return f.writeBytes(data, size);
    }
    // The File reports through its error text only; compress() would log the refusal.
    if (compression != Compression::Zlib) {
        f.error = "Compression failed.";
        return false;
    }
    // Null or empty data is written as the 0/0 header, which readBlock returns as an empty vector.
    if (!data || size == 0) return f.writeBlockHeader(0, 0);
    ds::Vector<unsigned char> packed =
        compress(static_cast<const unsigned char*>(data), size, f.textOut(), Compression::Zlib);
    if (packed.empty()) {
        f.error = "Compression failed.";
        return false;
    }
    return f.writeBlockHeader(size, packed.size) && f.writeBytes(packed.data, packed.size);
}

bool File::write(const ds::Vector<unsigned char>& bytes, Compression compression) {
    return write(bytes.data, bytes.size, compression);
}

// For Compression::None an empty `bytes` reads the whole file and a non-empty one reads exactly
// bytes.size at the current position; any other compression clears `bytes` and reads one block.
bool File::read(ds::Vector<unsigned char>& bytes, Compression compression) {
    impl::File& f = *body();
    if (!f.readGuard()) return false;
    if (compression == Compression::None) {
        if (bytes.empty()) {
            // The whole file's length: reading it from anywhere but the start must fail, and
            // fails before anything is allocated.
            if (f.fileLength > f.remaining()) {
                f.error = "Attempted to read beyond file size.";
                return false;
            }
            bytes.resize(f.fileLength, false, 0);
            if (f.wholeRead([&] { return f.readBytes(bytes.data, bytes.size); })) return true;
            // A failed whole-file read leaves `bytes` empty rather than holding partial contents.
            bytes.clear();
            return false;
        }
        return f.wholeRead([&] { return f.readBytes(bytes.data, bytes.size); });
    }
    bytes.clear();
    return f.wholeRead([&] { return readBlock(f, bytes); });
}

// Outputs are reset first, but a header that fails a later check can leave compression and rawSize
// already filled. The digit maps directly to the Compression value: ".1." gives Compression(1).
bool File::decodeRawFileBlock(const unsigned char* data, uint64_t size, Compression& compression,
                              uint64_t& storedSize, uint64_t& rawSize, const unsigned char*& payload) {
    compression = Compression::None;
    storedSize = rawSize = 0;
    payload = nullptr;
    if (!data || size < kRawHeaderSize) return false;
    if (data[0] != '.' || data[1] < '0' || data[1] > '3' || data[2] != '.') return false;
    compression = static_cast<Compression>(data[1] - '0');
    rawSize = loadLittleEndian64(data + 3);
    if (data[11] != '.') return false;
    storedSize = loadLittleEndian64(data + 12);
    if (data[20] != '.') return false;
    // Subtracting from size, which is at least 21 here, avoids the overflow that storedSize + 21
    // could hit.
    if (storedSize > size - kRawHeaderSize) return false;
    payload = data + kRawHeaderSize;
    return true;
}

// Requires the buffer to be exactly one block, with no bytes after the payload; the sum cannot
// overflow because decodeRawFileBlock already bounded storedSize.
bool File::decodeRawFileData(const ds::Vector<unsigned char>& data, Compression& compression,
                             uint64_t& storedSize, uint64_t& rawSize, const unsigned char*& payload) {
    return decodeRawFileBlock(data.data, data.size, compression, storedSize, rawSize, payload) &&
           data.size == kRawHeaderSize + storedSize;
}

}  // namespace zr
