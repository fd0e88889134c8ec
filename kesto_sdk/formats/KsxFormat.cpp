/*
 * Implements the codec declared in the header: the magic bytes, the file header and the reserved
 * blocks, each failure logged with its label and file offset. KsxFileHeader reads and writes its
 * version, its time text and a 256-byte reserved block, in that order. Only the reserved block's
 * first byte carries meaning; it becomes the header's layout. Writing a block uses a shared 0xFF
 * block, copied only when the first byte differs.
 */
#include "kesto_sdk/formats/KsxFormat.h"

#include <cstring>

#include "core/platform/Log.h"
#include "core/values/Time.h"
#include "core/values/Vector.h"

namespace zr::kesto_sdk::impl {

namespace {

/// The 0xFF bytes of the largest reserved block, made once per process.
const unsigned char* reservedBytes() {
    // A function-local static is initialised once, even when several threads make the first call
    // at the same time.
    static const auto* bytes = [] {
        static unsigned char block[kKsxHeaderReservedSize];
        std::memset(block, 0xFF, sizeof block);
        return block;
    }();
    return bytes;
}

}  // namespace

void logKsxReadFailure(File& file, const char* label) {
    logError("Failed to read value: %s (pos: %llu, err: %s).", label, (unsigned long long)file.pos(),
             file.error().buf());
}

void logKsxWriteFailure(File& file, const char* label) {
    logError("Failed to write value: %s (file offset %llu).", label, (unsigned long long)file.pos());
}

bool readKsxReserved(File& file, uint64_t size, const char* label, unsigned char* first) {
    // A size of 0 reads nothing and leaves the per-thread buffers untouched.
    if (size == 0) return true;
    // One read per block, into storage kept per thread for each block size (no allocation per
    // record); a short file fails at the block's start with nothing consumed.
    thread_local ds::Vector<unsigned char> recordBlock;
    thread_local ds::Vector<unsigned char> otherBlock;
    ds::Vector<unsigned char>& block = size == kKsxRecordReservedSize ? recordBlock : otherBlock;
    block.resize(size, false, 0);
    // The start is saved so that a failed read can seek back to it, leaving nothing consumed.
    const uint64_t at = file.pos();
    if (!file.read(block, Compression::None)) {
        const String why = file.error();
        file.seek(static_cast<int64_t>(at));
        logError("Failed to read buffer: %s (pos: %llu, err: %s).", label, (unsigned long long)at, why.buf());
        return false;
    }
    // With a non-zero size, block[0] exists, so the first byte can always be handed out.
    if (first) *first = block[0];
    return true;
}

bool writeKsxReserved(File& file, uint64_t size, const char* label, unsigned char first) {
    unsigned char block[kKsxHeaderReservedSize];
    const unsigned char* bytes = reservedBytes();
    // When first is 0xFF, the shared block is written as it is. Otherwise a stack copy gets the
    // new first byte, e.g. kKsxWholeArrays followed by 255 bytes of 0xFF.
    if (first != 0xFF && size) {
        std::memcpy(block, bytes, sizeof block);
        block[0] = first;
        bytes = block;
    }
    // Sizes above 256 are never written, because the source block holds only 256 bytes; they are
    // logged as failures.
    if (size <= kKsxHeaderReservedSize && file.write(bytes, size, Compression::None)) return true;
    logError("Failed to write buffer: %s (file offset %llu).", label, (unsigned long long)file.pos());
    return false;
}

bool readKsxMagic(File file) {
    static const char* const labels[] = {"'K' id", "'S' id", "'X' id"};
    static const unsigned char expected[] = {'K', 'S', 'X'};
    bool match = true;
    // The loop reads all three bytes even after a mismatch, so a short file still reports a read
    // failure, while a mismatch alone returns false silently.
    for (int i = 0; i < 3; ++i) {
        unsigned char byte = 0;
        if (!readKsxField(file, byte, labels[i])) return false;
        match = match && byte == expected[i];
    }
    return match;
}

bool writeKsxMagic(File file) {
    return writeKsxField(file, (unsigned char)'K', "'K' id") && writeKsxField(file, (unsigned char)'S', "'S' id") &&
           writeKsxField(file, (unsigned char)'X', "'X' id");
}

// The time is stamped at construction; a header built for reading keeps that time until read()
// replaces it.
KsxFileHeader::KsxFileHeader() : time(sys::Time::strftime("%FT%T%z", true)) {}

bool KsxFileHeader::read(File file) {
    // The first reserved byte tells the array layout; the others are ignored.
    return readKsxField(file, version, "file.version") && readKsxField(file, time, "file.time") &&
           readKsxReserved(file, kKsxHeaderReservedSize, "file.reserved", &layout);
}

bool KsxFileHeader::write(File file) const {
    if (!writeKsxField(file, version, "file.version") || !writeKsxField(file, time, "file.time")) return false;
    return writeKsxReserved(file, kKsxHeaderReservedSize, "file.reserved", layout);
}

}  // namespace zr::kesto_sdk::impl
