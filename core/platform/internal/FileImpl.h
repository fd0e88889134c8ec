#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "core/platform/File.h"
#include "core/platform/internal/ReplaceFile.h"

namespace zr::impl {

/// The shared body of a File. The block and buffer codecs of File.cpp's neighbours reach its
/// guards, buffered reads and writes and error text through this header.
class File : public RefCounted {
public:
    static constexpr uint64_t kBufferSize = 0x100000;  // 1 MiB

    /// Leaves the buffer as it is: only bytes written or read into it are ever used, and
    /// zeroing a mebibyte would cost every open as much as a small file's whole read or write.
    File();
    ~File() override;

    FILE* stream = nullptr;
    zr::File::Mode mode = zr::File::Read;
    zr::File::Format format = zr::File::Text;
    zr::String error;
    uint64_t fileLength = 0;  // Read and Append: the length when opened; 0 for writing
    uint64_t streamPos = 0;   // the stream's own position, as last known
    uint64_t chunkBegin = 0;  // read side: file offset of buffer[0]
    uint64_t chunkEnd = 0;    // read side: file offset just past the held chunk
    uint64_t bufferPos = 0;   // read side: bytes of the chunk consumed; write side: bytes waiting
    unsigned char buffer[kBufferSize];
    uint64_t pos = 0;  // where the caller's next read or write takes place

    // Replace mode: the file being written beside the target it will replace.
    ReplacingFile replacement;
    bool writeFailed = false;  // a write or flush failed since open: the save is not complete

    bool writing() const { return mode != zr::File::Read; }
    /// Values are written as text (Text format in a writing mode).
    bool textOut() const { return format == zr::File::Text && writing(); }
    /// Blocks are read in their text form.
    bool textIn() const { return format == zr::File::Text; }
    /// Read side: bytes of the chunk not consumed yet.
    uint64_t heldBytes() const { return chunkEnd - chunkBegin - bufferPos; }
    /// Bytes left between the position and the end; 0 past the end.
    uint64_t remaining() const { return pos < fileLength ? fileLength - pos : 0; }

    /// False with the write guard's text when nothing may be written now.
    bool writeGuard();
    /// False with the read guard's text when nothing may be read now.
    bool readGuard();

    /// Every byte written goes through here (the 1 MiB write-behind buffer).
    bool writeBytes(const void* data, uint64_t n);
    /// Every byte read comes through here: all `n` bytes or none ("Attempted to read beyond
    /// file size.") unless the stream itself delivers fewer than the file's length promised.
    bool readBytes(void* data, uint64_t n);
    /// The next `n` bytes (at most kBufferSize) held whole in the buffer, not consumed, read
    /// ahead as far as the buffer holds; null as readBytes() fails.
    const unsigned char* bytesInPlace(uint64_t n);
    /// True when a chunk read into the buffer from chunkBegin got all `want` bytes; otherwise
    /// false with the read error, keeping nothing of the chunk and the stream at its start.
    bool keepChunk(uint64_t want, uint64_t got);
    /// Puts the read position back to `at`, where the current read began, keeping the error
    /// text: from the held chunk when it still covers `at`, else by moving the stream.
    void rewindTo(uint64_t at);
    /// Runs `read` (true when it succeeded) as one read: a failed one consumes nothing.
    template <class Read>
    bool wholeRead(Read&& read) {
        const uint64_t at = pos;
        if (read()) return true;
        rewindTo(at);
        return false;
    }
    bool writeText(const zr::String& text) { return writeBytes(text.buf(), text.len()); }

    template <class T>
    bool writeLittleEndian(T value) {
        static_assert(std::is_trivially_copyable_v<T>);
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        if constexpr (std::endian::native == std::endian::big) reverse(bytes, sizeof(T));
        return writeBytes(bytes, sizeof(T));
    }
    template <class T>
    bool readLittleEndian(T& value) {
        unsigned char bytes[sizeof(T)];
        if (!readBytes(bytes, sizeof(T))) return false;
        if constexpr (std::endian::native == std::endian::big) reverse(bytes, sizeof(T));
        std::memcpy(&value, bytes, sizeof(T));
        return true;
    }

    /// Writes a block header: ".1." raw "." stored "." (lengths as text or 8-byte numbers).
    bool writeBlockHeader(uint64_t rawLength, uint64_t storedLength);
    /// Reads a block header; false (error text left to the caller) when it is malformed.
    bool readBlockHeader(uint64_t& rawLength, uint64_t& storedLength);

    bool flush();
    /// Flushes and closes; with `commit`, a Replace file is put in place, else removed.
    bool close(bool commit);
    uint64_t moveTo(int64_t offset, int origin);

private:
    static void reverse(unsigned char* bytes, uint64_t n) {
        for (uint64_t i = 0; i < n / 2; ++i)
            std::swap(bytes[i], bytes[n - 1 - i]);
    }
};

}  // namespace zr::impl
