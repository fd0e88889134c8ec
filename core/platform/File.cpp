/*
 * Implements the shared File handle over an unbuffered C stream: each handle method forwards to an
 * impl::File body that keeps one buffer, used as read-ahead in Read mode and as write-behind
 * otherwise. The body tracks pos (where the caller stands) and streamPos (where the stream
 * stands); when reading it also tracks chunkBegin and chunkEnd (the file range held in the
 * buffer), and every read path sets bufferPos to pos - chunkBegin. Writes gather in the buffer and
 * reach the stream on overflow, flush(), a move or close(). Replace mode writes through a
 * ReplacingFile beside the target, which is committed only by close(true) after an fsync. Typed
 * values go through template helpers that choose the binary or the text form, with reads wrapped
 * in wholeRead.
 */
#include "core/platform/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/platform/FileSystem.h"
#include "core/platform/OsError.h"
#include "core/platform/Path.h"
#include "core/platform/internal/FileImpl.h"
#include "core/platform/internal/Inflate.h"

namespace zr {

namespace impl {

namespace {

// Error texts for short stream transfers carry both counts, so the message shows how far the
// transfer got.
zr::String freadFailed(uint64_t asked, uint64_t got) {
    return zr::String::format("Fread failed. Requested %llu, read %llu.", (unsigned long long)asked,
                              (unsigned long long)got);
}

zr::String fwriteFailed(uint64_t asked, uint64_t got) {
    return zr::String::format("Fwrite failed. Requested %llu, read %llu.", (unsigned long long)asked,
                              (unsigned long long)got);
}

/// Opens a stream on a new file beside `target` (through symbolic links, beside the file they
/// lead to) that replaces it when the File is closed.
FILE* createBeside(const zr::String& target, ReplacingFile& replacement) {
    // An empty normalized path is refused with ENOENT in errno, since no file can be created
    // beside it.
    std::string wanted = zr::Path::normalize(target).buf();
    if (wanted.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    if (!replacement.create(wanted, TargetLink::Follow)) return nullptr;
    FILE* stream = ::fdopen(replacement.fd(), "wb");
    // On failure the replacement created above is discarded, so nothing of it is kept.
    if (!stream) {
        replacement.discard();
        return nullptr;
    }
    replacement.releaseFd();  // the stream closes it
    return stream;
}

}  // namespace

// Defined here, so that `new File()` default-initializes the buffer instead of zeroing it.
File::File() = default;

File::~File() {
    // A Replace file is put in place only by an explicit close(): a File dropped on an error
    // path leaves the old target untouched.
    close(false);
}

// The check shared by every write path: the stream must be open and the mode may be anything but
// Read, with the reason left in error.
bool File::writeGuard() {
    if (!stream) {
        error = "File not successfully opened, cannot write.";
        return false;
    }
    if (mode == zr::File::Read) {
        error = "Cannot write while in read mode.";
        return false;
    }
    return true;
}

// Only Read passes; Append gets its own text, and Write, Replace or any other mode gets the
// write-mode text.
bool File::readGuard() {
    if (!stream) {
        error = "File not successfully opened, cannot read.";
        return false;
    }
    if (mode == zr::File::Append) {
        error = "Cannot read while in append mode.";
        return false;
    }
    if (mode != zr::File::Read) {
        error = "Cannot read while in write mode.";
        return false;
    }
    return true;
}

// Appends to the write-behind buffer. When n does not fit in the space left, the buffered bytes go
// out first, and a run longer than the whole buffer is written straight to the stream instead of
// being copied. With a 1 MiB buffer, bufferPos 900 KiB and n 200 KiB first write out the 900 KiB
// and then copy the 200 KiB into the empty buffer.
bool File::writeBytes(const void* data, uint64_t n) {
    if (n == 0) return true;
    if (n > kBufferSize - bufferPos) {
        if (bufferPos) {
            const uint64_t written = fs::Fwrite(buffer, 1, bufferPos, stream);
            if (written < bufferPos) {
                // The buffer keeps its bytes; the save is no longer whole.
                error = fwriteFailed(bufferPos, written);
                writeFailed = true;
                return false;
            }
            // streamPos follows only the bytes actually handed to the stream; pos counted them
            // already when they were buffered.
            streamPos += written;
            bufferPos = 0;
        }
        // A direct write leaves bufferPos at 0, so pos and streamPos advance together.
        if (n > kBufferSize) {
            const uint64_t written = fs::Fwrite(data, 1, n, stream);
            if (written < n) {
                error = fwriteFailed(n, written);
                writeFailed = true;
                return false;
            }
            streamPos += n;
            pos += n;
            return true;
        }
    }
    std::memcpy(buffer + bufferPos, data, n);
    bufferPos += n;
    pos += n;
    return true;
}

// The whole read is refused up front when it would pass fileLength, in a form where neither n nor
// pos + n can overflow. For example, fileLength 10, pos 8 and n 3 fail because 8 > 10 - 3.
bool File::readBytes(void* data, uint64_t n) {
    if (n > fileLength || pos > fileLength - n) {
        error = "Attempted to read beyond file size.";
        return false;
    }
    auto* out = static_cast<unsigned char*>(data);
    while (n) {
        uint64_t held = heldBytes();
        if (held == 0) {
            // The chunk is used up, so the stream stands at pos. Whole chunks go straight to
            // the caller's memory; the rest comes through the buffer.
            if (n >= kBufferSize) {
                // direct is n rounded down to whole buffer sizes: with a 1 MiB buffer, n = 2.5 MiB
                // reads 2 MiB here and the last 0.5 MiB through the buffer on the next pass.
                const uint64_t direct = n - n % kBufferSize;
                const uint64_t got = fs::Fread(out, 1, direct, stream);
                streamPos += got;
                pos += got;
                // After a direct read the buffer holds nothing valid, so the chunk is emptied at
                // the new stream position.
                chunkBegin = chunkEnd = streamPos;
                bufferPos = 0;
                if (got < direct) {
                    error = freadFailed(direct, got);
                    return false;
                }
                out += direct;
                n -= direct;
                continue;
            }
            // A fill takes at most one buffer and never asks past the measured end, so keepChunk
            // treats any count below want as a failure.
            const uint64_t want = std::min(kBufferSize, fileLength - streamPos);
            const uint64_t got = fs::Fread(buffer, 1, want, stream);
            chunkBegin = streamPos;
            streamPos += got;
            chunkEnd = streamPos;
            bufferPos = 0;
            if (!keepChunk(want, got)) return false;
            held = got;
        }
        // take is bounded both by what the chunk still holds and by what the caller still needs.
        const uint64_t take = std::min(held, n);
        std::memcpy(out, buffer + bufferPos, take);
        bufferPos += take;
        pos += take;
        out += take;
        n -= take;
    }
    return true;
}

static_assert(zr::File::kInPlaceLimit <= File::kBufferSize, "an in-place read fits the buffer");

// Makes n bytes contiguous in the buffer at bufferPos without consuming them; the bound check is
// the same as in readBytes.
const unsigned char* File::bytesInPlace(uint64_t n) {
    if (n > fileLength || pos > fileLength - n) {
        error = "Attempted to read beyond file size.";
        return nullptr;
    }
    const uint64_t held = heldBytes();
    if (held < n) {
        // The held bytes move to the buffer's start and the stream, which stands just past
        // them, fills the rest.
        if (held) std::memmove(buffer, buffer + bufferPos, held);
        // want is what fits after the held bytes, capped at the file's end. With held 100, pos 0,
        // fileLength 500 and a 1 MiB buffer it asks for 400. Because kInPlaceLimit fits the
        // buffer, want always covers the n - held bytes still missing.
        const uint64_t want = std::min(kBufferSize - held, fileLength - pos - held);
        const uint64_t got = fs::Fread(buffer + held, 1, want, stream);
        // The refilled chunk starts at pos because the held bytes now sit at buffer[0].
        chunkBegin = pos;
        bufferPos = 0;
        streamPos += got;
        chunkEnd = streamPos;
        if (!keepChunk(want, got)) return nullptr;
    }
    return buffer + bufferPos;
}

// A short fill is dropped whole: the chunk is emptied and the stream is sought back to its start,
// so a later attempt rereads from there. The read is reported as failed whatever the seek returns.
bool File::keepChunk(uint64_t want, uint64_t got) {
    if (got >= want) return true;
    chunkEnd = chunkBegin;  // keep nothing of a short chunk
    streamPos = chunkBegin;
    (void)fs::Fseek(stream, static_cast<int64_t>(chunkBegin), SEEK_SET);
    error = freadFailed(want, got);
    return false;
}

// Moves pos to `at`. Inside the held chunk (both ends included) only bufferPos changes; otherwise
// the stream is sought and the chunk emptied. A failed seek leaves every position as it was.
void File::rewindTo(uint64_t at) {
    if (at == pos || !stream) return;
    if (chunkEnd > chunkBegin && at >= chunkBegin && at <= chunkEnd) {
        bufferPos = at - chunkBegin;
        pos = at;
        return;
    }
    if (fs::Fseek(stream, static_cast<int64_t>(at), SEEK_SET) != 0) return;
    streamPos = chunkBegin = chunkEnd = pos = at;
    bufferPos = 0;
}

// Writes the block header, with each length as decimal text when textOut() holds and as
// little-endian bytes otherwise.
bool File::writeBlockHeader(uint64_t rawLength, uint64_t storedLength) {
    if (!writeGuard()) return false;
    auto length = [&](uint64_t value) {
        return textOut() ? writeText(zr::String::format(value)) : writeLittleEndian(value);
    };
    return writeBytes(".1.", 3) && length(rawLength) && writeBytes(".", 1) && length(storedLength) &&
           writeBytes(".", 1);
}

// Reads the header that writeBlockHeader writes, choosing the form by textIn(); a wrong ".1." mark
// or a missing dot fails the read.
bool File::readBlockHeader(uint64_t& rawLength, uint64_t& storedLength) {
    if (!readGuard()) return false;
    char mark[3];
    if (!readBytes(mark, 3) || mark[0] != '.' || mark[1] != '1' || mark[2] != '.') return false;
    auto dot = [&] {
        char c;
        return readBytes(&c, 1) && c == '.';
    };
    if (!textIn()) return readLittleEndian(rawLength) && dot() && readLittleEndian(storedLength) && dot();
    // Text: at most 32 digits, then the '.'.
    auto number = [&](uint64_t& value) {
        char digits[33];
        for (uint64_t n = 0; n < 33; ++n) {
            if (!readBytes(&digits[n], 1)) return false;
            // n counts the digits before the dot: "42." gives n = 2, and parseDecimal sees "42".
            if (digits[n] == '.') return parseDecimal(digits, n, value);
        }
        return false;
    };
    return number(rawLength) && number(storedLength);
}

bool File::flush() {
    error = zr::String();
    if (!stream) return true;
    if (!writing()) {
        // Drop the read-ahead and put the stream back where the caller stands, so that the
        // next read, skip or tell continues at pos().
        chunkBegin = chunkEnd = bufferPos = 0;
        // When the seek back fails, pos is pulled to where the stream really stands, so the two
        // stay in step.
        if (streamPos != pos) {
            if (fs::Fseek(stream, static_cast<int64_t>(pos), SEEK_SET) == 0)
                streamPos = pos;
            else
                pos = streamPos;
        }
        return true;
    }
    bool ok = true;
    if (bufferPos) {
        const uint64_t written = fs::Fwrite(buffer, 1, bufferPos, stream);
        // The text starts with "Fwrite failed. ", and "fflush failed." is appended below whenever
        // ok is false.
        if (written < bufferPos) {
            ok = false;
            error = "Fwrite failed. ";
        }
    }
    // The buffer is emptied whether or not every byte went out; writeFailed keeps the failure for
    // close().
    chunkBegin = chunkEnd = bufferPos = 0;
    if (fs::Fflush(stream) != 0) ok = false;
    if (!ok) {
        error += "fflush failed.";
        writeFailed = true;
    }
    // After writing, pos and streamPos are both taken from ftell, so they match the stream.
    const int64_t told = fs::Ftell(stream);
    if (told < 0) {
        error = "Tell failed.";
        pos = streamPos;
    } else {
        streamPos = pos = static_cast<uint64_t>(told);
    }
    return ok;
}

// Flushes, fsyncs a Replace file that is to be committed, closes the stream, then commits or
// discards the replacement; at the end every field is reset to the closed state (Read, Text, all
// positions zero).
bool File::close(bool commit) {
    error = zr::String();
    bool ok = true;
    if (stream) {
        ok = flush();
        // fsync runs before fclose and the rename, so the new content reaches the disk before it
        // takes the target's name.
        if (mode == zr::File::Replace && ok && commit && !writeFailed && ::fsync(::fileno(stream)) != 0)
            ok = false;
        if (fs::Fclose(stream) != 0) ok = false;
        stream = nullptr;
        if (!ok) error = "Fclose failed.";
        if (mode == zr::File::Replace) {
            bool placed = false;
            if (ok && commit && !writeFailed) {
                placed = replacement.commit(false);
                // The reason the commit failed is recorded in the current error under "close".
                if (!placed) os::captureCurrentError("close");
            }
            // A replacement that was not placed is always discarded, whether commit was false or a
            // step failed.
            if (!placed) replacement.discard();
            // Discarding with commit false is not a failure in itself; close answers false only
            // when a commit was wanted and did not happen.
            if (commit && !placed) {
                ok = false;
                if (error.isEmpty()) error = "Failed to replace the target file.";
            }
        }
    }
    mode = zr::File::Read;
    format = zr::File::Text;
    // The buffer keeps its old bytes, as after open: only bytes written or read into it are used.
    fileLength = streamPos = chunkBegin = chunkEnd = bufferPos = pos = 0;
    writeFailed = false;
    return ok;
}

// flush() runs first, so buffered writes reach the stream and the read-ahead is dropped before the
// stream moves; a SEEK_CUR offset then counts from pos.
uint64_t File::moveTo(int64_t offset, int origin) {
    if (!stream) {
        error = "Cannot seek, file is not opened.";
        return 0;
    }
    flush();
    if (fs::Fseek(stream, offset, origin) != 0) {
        error = "Seek failed, returning zero.";
        return 0;
    }
    const int64_t told = fs::Ftell(stream);
    if (told < 0)
        error = "Tell failed.";
    else
        streamPos = static_cast<uint64_t>(told);
    pos = streamPos;
    // When tell fails the result is all bits set, and pos keeps the streamPos left by flush.
    return told < 0 ? ~uint64_t(0) : static_cast<uint64_t>(told);
}

}  // namespace impl

// ---- The handle. ----

File::File() : RefersTo<RefCounted>(new impl::File()) {}

// The handle's constructor always stores an impl::File, which is what makes this downcast hold.
impl::File* File::body() const {
    return static_cast<impl::File*>(m_ptr);
}

bool File::open(String path, Mode mode, Format format) {
    impl::File& f = *body();
    // Any open stream is closed without committing, so reopening abandons a pending Replace.
    f.close(false);
    f.mode = mode;
    f.format = format;
    Path where(path, true);
    // An existing file is opened by its canonical path; a path that is not yet a file is used as
    // given.
    if (where.isFile()) path = where.canonical();

    switch (mode) {
        case Read:
            f.stream = fs::Fopen(path, "rb");
            if (f.stream) {
                std::setvbuf(f.stream, nullptr, _IONBF, 0);  // the File buffers itself
                int64_t end = -1;
                if (fs::Fseek(f.stream, 0, SEEK_END) == 0) end = fs::Ftell(f.stream);
                // The length is measured by seeking to the end; a failed seek or tell counts as 0
                // bytes.
                f.fileLength = end > 0 ? static_cast<uint64_t>(end) : 0;
                // The stream must stand at 0 again, because pos and streamPos start there.
                if (fs::Fseek(f.stream, 0, SEEK_SET) != 0 || fs::Ftell(f.stream) != 0) {
                    f.close(false);
                    f.error = "Failed to rewind file while opening.";
                    return false;
                }
            }
            break;
        case Write:
            f.stream = fs::Fopen(path, "wb");
            if (f.stream) std::setvbuf(f.stream, nullptr, _IONBF, 0);
            break;
        case Append:
            f.stream = fs::Fopen(path, "ab");
            if (f.stream) {
                std::setvbuf(f.stream, nullptr, _IONBF, 0);
                int64_t end = -1;
                if (fs::Fseek(f.stream, 0, SEEK_END) == 0) end = fs::Ftell(f.stream);
                f.fileLength = end > 0 ? static_cast<uint64_t>(end) : 0;
                // Append starts pos at the end, where the writes go.
                f.streamPos = f.pos = f.fileLength;
            }
            break;
        case Replace:
            // Clearing before creation and capturing after it makes open()'s record describe only
            // the replacement's creation.
            os::clearCurrentError();
            f.stream = impl::createBeside(path, f.replacement);
            os::captureCurrentError("open");
            if (f.stream) std::setvbuf(f.stream, nullptr, _IONBF, 0);
            break;
        default:
            break;
    }
    // A failed open restores the closed defaults, so a later close() does nothing and answers
    // true.
    if (!f.stream) {
        f.mode = Read;
        f.format = Text;
        return false;
    }
    return true;
}

bool File::close() {
    return body()->close(true);
}
bool File::discard() {
    return body()->close(false);
}
bool File::flush() {
    return body()->flush();
}

bool File::ok() const {
    return body()->error.isEmpty();
}
String File::error() const {
    return body()->error;
}
bool File::eof() const {
    return body()->pos >= body()->fileLength;
}
uint64_t File::pos() const {
    return body()->pos;
}
uint64_t File::len() const {
    return body()->fileLength;
}
File::Format File::format() const {
    return body()->format;
}

uint64_t File::seek(int64_t offset) {
    return body()->moveTo(offset, SEEK_SET);
}
uint64_t File::skip(int64_t offset) {
    return body()->moveTo(offset, SEEK_CUR);
}

unsigned char File::peek() {
    impl::File& f = *body();
    if (f.mode != Read) {
        f.error = "File::peek() only supported in read mode.";
        return 0;
    }
    if (!f.stream) {
        f.error = "Cannot seek, file is not opened.";
        return 0;
    }
    f.error = String();
    // At the end, 0 is returned with error left empty.
    if (f.pos >= f.fileLength) return 0;
    unsigned char c = 0;
    // A one-byte read always goes through the buffer, which is why bufferPos can be stepped back
    // below.
    if (!f.readBytes(&c, 1)) {
        f.error = String();  // a failed peek leaves no error text
        return 0;
    }
    // Give the byte back: it is still in the chunk just read.
    --f.bufferPos;
    --f.pos;
    return c;
}

const unsigned char* File::peekInPlace(uint64_t size, uint64_t* held) {
    impl::File& f = *body();
    // Mostly the bytes are held already: no guard, bound or refill has more to say then (held
    // bytes lie within the file; with none held, even an empty read checks the position).
    if (f.stream && f.mode == Read) {
        const uint64_t inBuffer = f.heldBytes();
        if (inBuffer && size <= inBuffer) {
            if (held) *held = inBuffer;
            return f.buffer + f.bufferPos;
        }
    }
    if (!f.readGuard()) return nullptr;
    if (size > kInPlaceLimit) {
        f.error = "In-place reads take at most 1 MiB.";
        return nullptr;
    }
    const unsigned char* bytes = f.bytesInPlace(size);
    // held reports every byte from bufferPos on, which may be more than size.
    if (bytes && held) *held = f.heldBytes();
    return bytes;
}

// peekInPlace leaves the bytes at bufferPos, so advancing bufferPos and pos by size consumes them;
// nothing here refills the buffer, so the pointer stays valid.
const unsigned char* File::readInPlace(uint64_t size) {
    const unsigned char* bytes = peekInPlace(size);
    if (!bytes) return nullptr;
    impl::File& f = *body();
    f.bufferPos += size;
    f.pos += size;
    return bytes;
}

// Reads the whole file from offset 0 in one fread into a std::string, then returns to the caller's
// position. moveTo flushes, which drops the read-ahead, so the buffer takes no part in this read.
String File::read() {
    impl::File& f = *body();
    if (!f.readGuard()) return String();
    if (f.format == Binary) {
        f.error = "read() is not supported in binary mode.";
        return String();
    }
    const uint64_t at = f.pos;
    f.moveTo(0, SEEK_SET);
    std::string text(f.fileLength, '\0');
    const uint64_t got = fs::Fread(text.data(), 1, f.fileLength, f.stream);
    // streamPos is set by hand because the fread bypassed the bookkeeping; the second moveTo then
    // flushes and seeks from a known state.
    f.streamPos = got;
    f.moveTo(static_cast<int64_t>(at), SEEK_SET);
    // A short read is reported only after the position has been restored, so pos stays where the
    // caller had it.
    if (got < f.fileLength) {
        f.error = "Failed to read file.";
        return String();
    }
    return String(text.c_str(), text.size());
}

StringVector File::readLines() {
    return read().split('\n', true, false);
}

// ---- Scalars. ----

namespace {

// A char is written as its raw byte even in Text; a bool in Binary becomes one byte, 0 or 1.
template <class T>
bool writeScalar(impl::File& f, T value) {
    if (!f.writeGuard()) return false;
    if constexpr (std::is_same_v<T, char>) {
        return f.writeBytes(&value, 1);
    } else if (f.textOut()) {
        return f.writeText(String::format(value));
    } else if constexpr (std::is_same_v<T, bool>) {
        const unsigned char byte = value ? 1 : 0;
        return f.writeBytes(&byte, 1);
    } else {
        return f.writeLittleEndian(value);
    }
}

// Reads ignore the Format and always take the binary form.
template <class T>
bool readScalar(impl::File& f, T& value) {
    if (!f.readGuard()) return false;
    if constexpr (std::is_same_v<T, bool>) {
        // Any byte other than 0 is true: a damaged byte never makes an invalid bool.
        unsigned char byte;
        if (!f.wholeRead([&] { return f.readBytes(&byte, 1); })) return false;
        value = byte != 0;
        return true;
    } else {
        // The value is read into a local first, so `value` changes only on success.
        T read;
        if (!f.wholeRead([&] { return f.readLittleEndian(read); })) return false;
        value = read;
        return true;
    }
}

// Binary writes each double component as 8 little-endian bytes; Text joins the components with
// single spaces in one writeText.
template <class M>
bool writeMath(impl::File& f, const M& value) {
    if (!f.writeGuard()) return false;
    const double* c = math::components(value);
    if (!f.textOut()) {
        for (int i = 0; i < M::kComponents; ++i)
            if (!f.writeLittleEndian(c[i])) return false;
        return true;
    }
    String text;
    for (int i = 0; i < M::kComponents; ++i) {
        if (i) text += ' ';
        text += String::format(c[i]);
    }
    return f.writeText(text);
}

template <class M>
bool readMath(impl::File& f, M& value, const char* name) {
    // Any mode but Read, or the Text format, gets this one message before readGuard runs.
    if (f.mode != File::Read || f.format != File::Binary) {
        f.error = String::format("read(%s&) not supported in text mode.", name);
        return false;
    }
    if (!f.readGuard()) return false;
    // All components or none: a value cut short by the end of the file is left as it was.
    double read[M::kComponents];
    if (!f.wholeRead([&] {
            for (double& c : read)
                if (!f.readLittleEndian(c)) return false;
            return true;
        }))
        return false;
    std::copy(read, read + M::kComponents, math::components(value));
    return true;
}

// Binary writes the byte count as a 64-bit little-endian number before the bytes; Text writes the
// bytes alone, so consecutive texts run together.
bool writeTextBytes(impl::File& f, const char* text, uint64_t n) {
    if (!f.writeGuard()) return false;
    if (!f.textOut()) (void)f.writeLittleEndian(n);
    return f.writeBytes(text, n);
}

/// A length-prefixed text, or the whole file in Read with Text, handed to `take(bytes)` (a
/// NUL-terminated text; a stored text ends at its first NUL) only when the read succeeds.
template <class Take>
bool readTextBytes(impl::File& f, zr::File& handle, Take&& take) {
    if (!f.readGuard()) return false;
    // In Text the whole file is read through handle.read(), so an empty file counts as a failed
    // read.
    if (f.format == File::Text) {
        String all = handle.read();
        if (all.isEmpty()) return false;
        take(all.buf(), all.len());
        return true;
    }
    // Most texts of a binary file are names and paths: they are read on the stack.
    constexpr uint64_t kShort = 256;
    char shortText[kShort + 1];
    std::string longText;
    const char* bytes = nullptr;
    uint64_t length = 0;
    const bool read = f.wholeRead([&] {
        uint64_t n = 0;
        if (!f.readLittleEndian(n)) return false;
        // A damaged length never drives an allocation past what the file holds.
        if (n > f.remaining()) {
            f.error = "Attempted to read beyond file size.";
            return false;
        }
        char* into = shortText;
        // Longer texts use a heap string of n bytes; both buffers have room for the NUL added
        // after the n bytes.
        if (n > kShort) {
            longText.assign(n, '\0');
            into = longText.data();
        }
        if (!f.readBytes(into, n)) return false;
        into[n] = '\0';
        bytes = into;
        length = std::strlen(into);  // up to the first NUL
        return true;
    });
    if (!read) return false;
    take(bytes, length);
    return true;
}

}  // namespace

// Expands to one read/write pair per type in ZR_FILE_SCALAR_TYPES, each forwarding to the
// templates above.
#define ZR_FILE_DEFINE_SCALAR(T)            \
    bool File::read(T& value) {             \
        return readScalar(*body(), value);  \
    }                                       \
    bool File::write(T value) {             \
        return writeScalar(*body(), value); \
    }
ZR_FILE_SCALAR_TYPES(ZR_FILE_DEFINE_SCALAR)
#undef ZR_FILE_DEFINE_SCALAR

#define ZR_FILE_DEFINE_MATH(T, Name)            \
    bool File::read(T& value) {                 \
        return readMath(*body(), value, #Name); \
    }                                           \
    bool File::write(const T& value) {          \
        return writeMath(*body(), value);       \
    }
ZR_FILE_MATH_TYPES(ZR_FILE_DEFINE_MATH)
#undef ZR_FILE_DEFINE_MATH

// ---- Texts. ----

bool File::write(const char* text) {
    // A null pointer is written as an empty text, which in Binary is a zero length.
    return writeTextBytes(*body(), text ? text : "", text ? std::strlen(text) : 0);
}

bool File::write(const String& text) {
    return writeTextBytes(*body(), text.buf(), text.len());
}

bool File::write(const StringIO& text) {
    const char* p = text.buf();
    // The length comes from strlen, so the written text ends at its first NUL.
    return writeTextBytes(*body(), p, std::strlen(p));
}

// The assignment runs only when the read succeeded, so `text` keeps its old value otherwise.
bool File::read(String& text) {
    return readTextBytes(*body(), *this, [&](const char* bytes, uint64_t n) { text = String(bytes, n); });
}

bool File::read(StringIO& text) {
    return readTextBytes(*body(), *this, [&](const char* bytes, uint64_t n) { text = StringIO(bytes, n); });
}

bool File::print(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    String text = String::formatv(fmt, args);
    va_end(args);
    return write(text);
}

bool File::printLn(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    String text = String::formatv(fmt, args);
    va_end(args);
    return write(text + "\n");
}

}  // namespace zr
