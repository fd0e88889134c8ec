#pragma once

#include <cstdint>

#include "core/Api.h"
#include "core/platform/Compression.h"
#include "core/values/BufRef.h"
#include "core/values/Math.h"
#include "core/values/RefCounted.h"
#include "core/values/String.h"
#include "core/values/StringIO.h"
#include "core/values/StringVector.h"
#include "core/values/Vector.h"

namespace zr {

namespace impl {
class File;
}

// The scalar types that File reads and writes, listed once.
#define ZR_FILE_SCALAR_TYPES(X) \
    X(bool)                     \
    X(char)                     \
    X(signed char)              \
    X(unsigned char)            \
    X(short)                    \
    X(unsigned short)           \
    X(int)                      \
    X(unsigned int)             \
    X(int64_t)                  \
    X(uint64_t)                 \
    X(float)                    \
    X(double)

// The double math values that File reads and writes: X(type, name in error texts).
#define ZR_FILE_MATH_TYPES(X) \
    X(math::Mat3d, Mat3)      \
    X(math::Mat4d, Mat4)      \
    X(math::Pos2d, Pos2)      \
    X(math::Pos3d, Pos3)      \
    X(math::Quatd, Quat)      \
    X(math::Rgbad, Rgba)      \
    X(math::Vec2d, Vec2)      \
    X(math::Vec3d, Vec3)      \
    X(math::Vec4d, Vec4)

/// The library's one file abstraction: a shared handle over an open stream with a mode, a
/// format, a 1 MiB read-ahead / write-behind buffer, typed reads and writes in a binary
/// (little-endian) or a text encoding, compressed blocks and typed buffers. Every operation
/// answers true/false (or a neutral value) and leaves the reason of a failure in error();
/// nothing is logged or thrown. One thread at a time uses a File.
class ZR_API File : public RefersTo<RefCounted> {
public:
    /// How open() treats the file on disk (see open()).
    enum Mode : int32_t {
        Read = 0,
        Write = 1,
        Append = 2,
        /// Write into a temporary file beside the target; only close() puts it in place
        /// (renamed over the target), so a failed or abandoned save leaves the old file whole.
        Replace = 3,
    };
    /// How values are stored: Text as number text, Binary as little-endian bytes.
    enum Format : int32_t { Text = 0, Binary = 1 };

    /// A closed file.
    File();

    // ---- Opening and closing. ----

    /// True when the file is open in `mode` and `format` (an open File is closed first).
    /// Read measures the file; Write creates or truncates it; Append keeps its content and
    /// writes at its end; Replace writes a new file beside it (see Mode). A failed open leaves
    /// error() empty and the reason in the current-error record.
    bool open(String path, Mode mode, Format format);
    ///@{
    /// open() with the mode and format of its name.
    bool openReadText(String path) { return open(path, Read, Text); }
    bool openReadBinary(String path) { return open(path, Read, Binary); }
    bool openWriteText(String path) { return open(path, Write, Text); }
    bool openWriteBinary(String path) { return open(path, Write, Binary); }
    bool openAppendText(String path) { return open(path, Append, Text); }
    bool openAppendBinary(String path) { return open(path, Append, Binary); }
    ///@}
    ///@{
    /// open(path, Replace, ...): what every whole-file save uses.
    bool openReplaceText(String path) { return open(path, Replace, Text); }
    bool openReplaceBinary(String path) { return open(path, Replace, Binary); }
    ///@}

    /// True when the waiting bytes were written and the stream closed (in Replace mode also
    /// synced and renamed over the target); false with "Fclose failed." (or "Failed to replace
    /// the target file.") otherwise. A Replace file whose writes failed is removed, the
    /// target left as it was. Closing a closed File answers true.
    bool close();
    /// Closes without putting a Replace file in place (it is removed and the target keeps its
    /// content); for the other modes the same as close().
    bool discard();
    /// True when the waiting bytes reached the stream (write modes), or the read-ahead was
    /// dropped (Read); false with "Fwrite failed. fflush failed." or "Tell failed.".
    bool flush();

    // ---- State. ----

    /// True when error() is empty.
    bool ok() const;
    /// The text of the latest failure; empty when there is none.
    String error() const;
    /// True when pos() has reached len() (always for a file opened for writing).
    bool eof() const;
    /// Where the next read or write takes place.
    uint64_t pos() const;
    /// The file's length when opened for Read or Append; 0 for writing.
    uint64_t len() const;
    /// The format of the latest open; Text when closed.
    Format format() const;

    // ---- Moving. ----

    /// The new position after moving to absolute `offset`; 0 with "Cannot seek, file is not
    /// opened." or "Seek failed, returning zero.".
    uint64_t seek(int64_t offset);
    /// The new position after moving `offset` bytes from the current one; 0 on failure as seek.
    uint64_t skip(int64_t offset);
    /// The next byte without consuming it (Read mode); 0 at the end or on failure.
    unsigned char peek();

    // ---- Whole-file text. ----

    /// The whole file as text whatever the position (Read with Text); the empty String with
    /// "read() is not supported in binary mode." or "Failed to read file." otherwise.
    String read();
    /// read() split at line feeds, empty lines skipped; a carriage return before one stays.
    StringVector readLines();

    // ---- Typed values. ----
    // Writes use the Format: Binary gives the little-endian bytes, Text the number text
    // (String::format), "true"/"false" for bool and the byte itself for char; consecutive text
    // writes run together. Reads always take the binary form; a bool is true for any non-zero
    // byte. A read past the end fails with "Attempted to read beyond file size.". Every failed
    // read (values, texts, byte runs, blocks, buffers) leaves pos() where it was, and a failed
    // read of a value or text leaves it as it was.

#define ZR_FILE_DECLARE_SCALAR(T)                      \
    /** True when the value was read (binary form). */ \
    bool read(T& value);                               \
    /** True when the value was written. */            \
    bool write(T value);                               \
    File& operator>>(T& value) {                       \
        read(value);                                   \
        return *this;                                  \
    }                                                  \
    File& operator<<(T value) {                        \
        write(value);                                  \
        return *this;                                  \
    }
    ZR_FILE_SCALAR_TYPES(ZR_FILE_DECLARE_SCALAR)
#undef ZR_FILE_DECLARE_SCALAR

    // Math values: their double components in member order, 8 bytes each (Binary) or joined by
    // one space (Text). Reads need Read with Binary ("read(Vec3&) not supported in text mode.")
    // and take all components or none.
#define ZR_FILE_DECLARE_MATH(T, Name)                             \
    /** True when every component was read (Read with Binary). */ \
    bool read(T& value);                                          \
    /** True when every component was written. */                 \
    bool write(const T& value);                                   \
    File& operator>>(T& value) {                                  \
        read(value);                                              \
        return *this;                                             \
    }                                                             \
    File& operator<<(const T& value) {                            \
        write(value);                                             \
        return *this;                                             \
    }
    ZR_FILE_MATH_TYPES(ZR_FILE_DECLARE_MATH)
#undef ZR_FILE_DECLARE_MATH

    // Texts: Binary writes a 64-bit length and the bytes, Text the bytes only; a text ends at
    // its first NUL and a null pointer is empty.

    ///@{
    /// True when the text was written.
    bool write(const char* text);
    bool write(const String& text);
    bool write(const StringIO& text);
    ///@}
    ///@{
    /// Read with Text: the whole file (true when not empty). Otherwise a 64-bit length and that
    /// many bytes, the text ending at the first NUL; the value is unchanged on failure.
    bool read(String& text);
    bool read(StringIO& text);
    ///@}
    ///@{
    /// write() for chaining; whether it succeeded is left in ok().
    File& operator<<(const char* text) {
        write(text);
        return *this;
    }
    File& operator<<(const String& text) {
        write(text);
        return *this;
    }
    File& operator<<(const StringIO& text) {
        write(text);
        return *this;
    }
    ///@}
    ///@{
    /// read() for chaining; whether it succeeded is left in ok().
    File& operator>>(String& text) {
        read(text);
        return *this;
    }
    File& operator>>(StringIO& text) {
        read(text);
        return *this;
    }
    ///@}

    /// Writes the printf-style text as write(String) does (so Binary prefixes its length).
    bool print(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    /// print() with "\n" appended to the text.
    bool printLn(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    // ---- Byte runs and compressed blocks. ----
    // A block is ".1." + raw length + "." + stored length + "." + payload: the lengths as
    // 8-byte little-endian numbers and the zlib bytes in Binary, decimal text and hexadecimal
    // zlib text in Text. None writes the plain bytes with no header.

    ///@{
    /// True when the bytes were written plain or as a block; "Compression failed." (nothing
    /// written) when the compression is neither None nor Zlib or zlib fails.
    bool write(const void* data, uint64_t size, Compression compression);
    bool write(const ds::Vector<unsigned char>& bytes, Compression compression);
    ///@}
    /// None: fills `bytes` (sized to len() first when empty, and empty again when that fails)
    /// with the next bytes. Otherwise reads a block into `bytes`; false with "Failed to read
    /// un/compressed length.", "Failed to read compressed buffer." or "Failed to decompress data
    /// (compressed size: %llu, decompressed size: %llu)." when the header, the payload or the
    /// inflated size is wrong.
    bool read(ds::Vector<unsigned char>& bytes, Compression compression);
    /// The next `size` bytes (Read mode) where the File holds them, consumed without a copy:
    /// they stay valid until a later read, peek or move needs more bytes than were held. Null,
    /// nothing consumed, after the read guard's text, "Attempted to read beyond file size." or,
    /// for more than kInPlaceLimit bytes, "In-place reads take at most 1 MiB.".
    const unsigned char* readInPlace(uint64_t size);
    /// readInPlace() without consuming: the bytes stay next, valid as readInPlace()'s are.
    /// `held`, when given, receives how many bytes from there on are held the same way (at
    /// least `size`), so that a reader may look further without asking again.
    const unsigned char* peekInPlace(uint64_t size, uint64_t* held = nullptr);
    /// The most bytes one readInPlace() gives.
    static constexpr uint64_t kInPlaceLimit = 0x100000;

    /// Decodes the binary block header at the start of `size` bytes: compression ('0'-'3'),
    /// stored and raw lengths, and the payload's start. False (outputs as far as set) when the
    /// header is malformed or its payload runs past `size`.
    static bool decodeRawFileBlock(const unsigned char* data, uint64_t size, Compression& compression,
                                   uint64_t& storedSize, uint64_t& rawSize, const unsigned char*& payload);
    /// decodeRawFileBlock() of a vector that holds exactly one block and nothing after it.
    static bool decodeRawFileData(const ds::Vector<unsigned char>& data, Compression& compression,
                                  uint64_t& storedSize, uint64_t& rawSize, const unsigned char*& payload);

    // ---- Typed buffers: the elements a view describes, no type or count. ----

    /// True when every element was written: one-byte components as their packed bytes (a
    /// block when `compress`, else plain in Binary and numbers in Text), other components
    /// little-endian (Binary) or as numbers separated by single spaces (Text). False with the
    /// view's validity message or "Invalid typeElemType: Ptr" (Text).
    bool write(BufRef view, bool compress);
    /// Fills the memory that `view` describes from what write(BufRef) wrote with the same
    /// view shape (stride and offset may differ); false with the validity message,
    /// "Decompression failed attempting to read %s[%llu] using stride %llu." or a read error,
    /// some elements possibly filled already.
    bool read(BufRef& view);
    /// write(view, true) for chaining; whether it succeeded is left in ok().
    File& operator<<(BufRef view) {
        write(view, true);
        return *this;
    }
    /// read(view) for chaining; whether it succeeded is left in ok().
    File& operator>>(BufRef& view) {
        read(view);
        return *this;
    }

private:
    impl::File* body() const;
};

}  // namespace zr
