#pragma once

// The binary scene file (".ksx"): the magic bytes, the file header and the field codec every
// record is built from. A file is 'K' 'S' 'X', a header (u64 version, the time text, 256
// reserved bytes) and a stream of records that ends with the file. Every field goes through
// zr::File in its Binary format; a field that fails is logged with its label and offset.

#include <cstdint>

#include "core/Api.h"
#include "core/platform/File.h"
#include "core/values/String.h"

namespace zr::kesto_sdk::impl {

/// The scene file version that the writer stores (yyyymmdd).
inline constexpr uint64_t kKsxVersion = 20260424;
/// Bytes of the reserved block after the header's time text.
inline constexpr uint64_t kKsxHeaderReservedSize = 256;
/// Bytes of the reserved block of every record.
inline constexpr uint64_t kKsxRecordReservedSize = 32;

/// The first reserved byte of the header tells how arrays are stored. Files whose header block
/// holds only 0xFF bytes store only the elements that differ from their defaults, so a reader
/// keeps what a new node starts with; files marked kKsxWholeArrays store every element of every
/// array after the array's own assign record, so the reader starts each array empty and gets
/// back exactly the elements that were written (null node references and trailing defaults
/// included). Readers that ignore the reserved bytes read both kinds.
inline constexpr unsigned char kKsxWholeArrays = 0x01;

/// The command code that begins every record.
enum class KsxCommand : uint32_t {
    Create = 1,
    Assign = 2,
    Connect = 3,
    Remove = 4,
    End = 255,
};

/// True when the next three bytes are 'K' 'S' 'X'; false without a message for other bytes, and
/// with the read message when fewer than three bytes remain.
ZR_API bool readKsxMagic(File file);
/// True when the three magic bytes were written.
ZR_API bool writeKsxMagic(File file);

/// The header after the magic bytes.
struct ZR_API KsxFileHeader {
    /// A header for writing now: the current version and local time ("%FT%T%z").
    KsxFileHeader();

    uint64_t version = kKsxVersion;
    String time;
    /// The first byte of the reserved block: 0xFF in files that keep only the elements that
    /// differ from their defaults, kKsxWholeArrays in files that store whole arrays.
    unsigned char layout = kKsxWholeArrays;

    /// True when the version, the time and the reserved block were read.
    bool read(File file);
    /// True when the version, the time and the reserved block were written.
    bool write(File file) const;
    /// True for a file that stores whole arrays.
    bool wholeArrays() const { return layout == kKsxWholeArrays; }
};

// ---- Field codec: one field each, logged with its label and the file offset on failure. ----

/// Reads one field; false after "Failed to read value: %s (pos: %llu, err: %s).".
template <class T>
bool readKsxField(File& file, T& value, const char* label);
/// Writes one field; false after "Failed to write value: %s (file offset %llu).".
template <class T>
bool writeKsxField(File& file, const T& value, const char* label);
/// Reads a reserved block of `size` bytes (a multiple of 8), ignoring its values except the
/// first byte, which goes to `first` when given; false after "Failed to read buffer: %s (pos:
/// %llu, err: %s)." with the file left at the block's start.
ZR_API bool readKsxReserved(File& file, uint64_t size, const char* label, unsigned char* first = nullptr);
/// Writes a reserved block of `size` bytes 0xFF (the first one `first`); false after "Failed to
/// write buffer: %s (file offset %llu).".
ZR_API bool writeKsxReserved(File& file, uint64_t size, const char* label, unsigned char first = 0xFF);
/// Logs the read failure of the field `label` at the file's position with its error text.
ZR_API void logKsxReadFailure(File& file, const char* label);
/// Logs the write failure of the field `label` at the file's position.
ZR_API void logKsxWriteFailure(File& file, const char* label);

template <class T>
bool readKsxField(File& file, T& value, const char* label) {
    if (file.read(value)) return true;
    logKsxReadFailure(file, label);
    return false;
}

template <class T>
bool writeKsxField(File& file, const T& value, const char* label) {
    if (file.write(value)) return true;
    logKsxWriteFailure(file, label);
    return false;
}

}  // namespace zr::kesto_sdk::impl
