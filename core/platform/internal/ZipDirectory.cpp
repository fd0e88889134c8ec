/*
 * Finds and parses the central directories of a zip archive read from a descriptor or from memory,
 * through a single ByteSource callback. readDirectories scans the final bytes backwards for end
 * records. placeOf turns each record into a directory position, switching to the zip64 record when
 * a locator precedes it. readDirectory decodes each entry, fills wide fields from the zip64 extra
 * field, and measures the local header to find where the data ends. zipEntriesOverlap compares the
 * resulting begin and end ranges.
 */
#include "core/platform/internal/ZipDirectory.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

namespace zr::impl {

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kEnd64Signature = 0x06064b50;
constexpr uint32_t kLocator64Signature = 0x07064b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint64_t kEndSize = 22;
constexpr uint64_t kLocator64Size = 20;
constexpr uint64_t kEnd64Size = 56;
constexpr uint64_t kCentralSize = 46;
constexpr uint64_t kLocalSize = 30;
constexpr uint64_t kMaxComment = 0xffff;

// Decodes `bytes` bytes as little-endian: the last byte is shifted in first, so {0x34, 0x12} gives
// 0x1234.
uint64_t le(const unsigned char* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// Clamping at UINT64_MAX keeps damaged sizes and offsets from wrapping around to a small end
// offset.
uint64_t saturatedAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// All `n` bytes at `offset` of the archive, or false: from a file or from memory.
using ByteSource = std::function<bool(uint64_t offset, unsigned char* out, uint64_t n)>;

bool readFd(int fd, uint64_t offset, unsigned char* out, uint64_t n) {
    while (n) {
        // pread leaves the file position alone. A return of 0 (end of file) counts as failure,
        // because the requested bytes are not there.
        ssize_t got = ::pread(fd, out, n, off_t(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        offset += uint64_t(got);
        n -= uint64_t(got);
    }
    return true;
}

struct DirectoryPlace {
    uint64_t count = 0;
    uint64_t size = 0;
    uint64_t offset = 0;
};

// The directory an end record at `at` names; its zip64 record replaces it when a locator
// stands right before it.
bool placeOf(const ByteSource& readAt, const unsigned char* end, uint64_t at, DirectoryPlace& place) {
    // The entry count, directory size and directory offset are read at offsets 10, 12 and 16, as
    // 2, 4 and 4 bytes.
    place.count = le(end + 10, 2);
    place.size = le(end + 12, 4);
    place.offset = le(end + 16, 4);
    unsigned char locator[kLocator64Size];
    // With no room for a locator, an unreadable one, or a signature that does not match, the
    // 32-bit values stand.
    if (at < kLocator64Size || !readAt(at - kLocator64Size, locator, kLocator64Size) ||
        le(locator, 4) != kLocator64Signature)
        return true;
    unsigned char end64[kEnd64Size];
    // A locator that leads to no zip64 end record rejects the whole record instead of falling back
    // to the 32-bit values.
    if (!readAt(le(locator + 8, 8), end64, kEnd64Size) || le(end64, 4) != kEnd64Signature) return false;
    place.count = le(end64 + 32, 8);
    place.size = le(end64 + 40, 8);
    place.offset = le(end64 + 48, 8);
    return true;
}

// The sizes and offset that a central entry marks 0xffffffff come from its zip64 field, in
// this order.
void applyZip64(const unsigned char* extra, uint64_t extraLength, ZipDirEntry& entry, bool wideSize,
                bool wideComp, bool wideOffset) {
    // Walks the extra field as (id, length) blocks. A block that runs past the field stops the
    // walk and leaves the 32-bit values unchanged.
    for (uint64_t at = 0; at + 4 <= extraLength;) {
        uint64_t id = le(extra + at, 2);
        uint64_t length = le(extra + at + 2, 2);
        if (at + 4 + length > extraLength) return;
        if (id == 1) {
            const unsigned char* p = extra + at + 4;
            uint64_t left = length;
            auto take = [&](bool wide, uint64_t& value) {
                // Only the fields marked wide are present in the block, so a narrow field consumes
                // no bytes. With only the offset wide, the block's first 8 bytes are the offset.
                if (!wide || left < 8) return;
                value = le(p, 8);
                p += 8;
                left -= 8;
            };
            take(wideSize, entry.size);
            take(wideComp, entry.compSize);
            take(wideOffset, entry.begin);
            return;
        }
        at += 4 + length;
    }
}

bool readDirectory(const ByteSource& readAt, uint64_t fileSize, const DirectoryPlace& place, std::vector<ZipDirEntry>& entries) {
    // Each entry takes at least 46 bytes: a count the directory cannot hold is damage, and
    // never drives an allocation.
    if (place.offset > fileSize || place.size > fileSize - place.offset || place.count > place.size / kCentralSize)
        return false;
    // The bounds were checked offset first and then size against what remains, so no sum
    // overflowed and this buffer is at most the file's size.
    std::vector<unsigned char> bytes(place.size);
    if (!readAt(place.offset, bytes.data(), place.size)) return false;
    entries.reserve(place.count);
    uint64_t at = 0;
    for (uint64_t i = 0; i < place.count; ++i) {
        // First the fixed 46 bytes, and then the whole entry (46 plus the name, extra and comment
        // lengths), must fit in what is left of the directory.
        if (place.size - at < kCentralSize) return false;
        const unsigned char* p = bytes.data() + at;
        if (le(p, 4) != kCentralSignature) return false;
        uint64_t nameLength = le(p + 28, 2), extraLength = le(p + 30, 2), commentLength = le(p + 32, 2);
        uint64_t length = kCentralSize + nameLength + extraLength + commentLength;
        if (place.size - at < length) return false;
        ZipDirEntry entry;
        entry.compSize = le(p + 20, 4);
        entry.size = le(p + 24, 4);
        entry.begin = le(p + 42, 4);
        entry.name.assign(reinterpret_cast<const char*>(p + kCentralSize), nameLength);
        applyZip64(p + kCentralSize + nameLength, extraLength, entry, entry.size == 0xffffffff,
                   entry.compSize == 0xffffffff, entry.begin == 0xffffffff);
        // The data follows the local header's own name and extra field, whose lengths may
        // differ from the central ones; an unreadable header still claims its fixed part.
        unsigned char local[kLocalSize];
        uint64_t header = kLocalSize;
        // For example, begin 100, a local header with a 5-byte name and no extra field, and
        // compSize 50 give a header of 35 and an end of 185.
        if (readAt(entry.begin, local, kLocalSize) && le(local, 4) == kLocalSignature)
            header += le(local + 26, 2) + le(local + 28, 2);
        entry.end = saturatedAdd(saturatedAdd(entry.begin, header), entry.compSize);
        entries.push_back(std::move(entry));
        at += length;
    }
    return true;
}

std::vector<std::vector<ZipDirEntry>> readDirectories(const ByteSource& readAt, uint64_t fileSize) {
    std::vector<std::vector<ZipDirEntry>> found;
    if (fileSize < kEndSize) return found;
    // An end record is 22 bytes followed by a comment of at most 65535 bytes, so only that many
    // final bytes can hold it. A smaller file is read whole.
    uint64_t tailStart = fileSize > kEndSize + kMaxComment ? fileSize - kEndSize - kMaxComment : 0;
    std::vector<unsigned char> tail(fileSize - tailStart);
    if (!readAt(tailStart, tail.data(), tail.size())) return found;
    // i runs down from the last position where a 22-byte record fits to 0, so the record nearest
    // the end is found first. A 22-byte tail is tried only at 0.
    for (uint64_t i = tail.size() - kEndSize + 1; i-- > 0;) {
        const unsigned char* end = tail.data() + i;
        if (le(end, 4) != kEndSignature) continue;
        // The comment may not run past the end of the file.
        if (i + kEndSize + le(end + 20, 2) > tail.size()) continue;
        DirectoryPlace place;
        std::vector<ZipDirEntry> entries;
        // A record whose directory fails to read is skipped, and the scan goes on to earlier
        // candidates.
        if (placeOf(readAt, end, tailStart + i, place) && readDirectory(readAt, fileSize, place, entries))
            found.push_back(std::move(entries));
    }
    return found;
}

}  // namespace

std::vector<std::vector<ZipDirEntry>> readZipDirectories(int fd, uint64_t fileSize) {
    return readDirectories([fd](uint64_t offset, unsigned char* out, uint64_t n) { return readFd(fd, offset, out, n); },
                           fileSize);
}

std::vector<std::vector<ZipDirEntry>> readZipDirectories(const unsigned char* data, uint64_t size) {
    return readDirectories(
        [data, size](uint64_t offset, unsigned char* out, uint64_t n) {
            // offset is compared with size before n is compared with what remains, so no sum can
            // overflow.
            if (offset > size || n > size - offset) return false;
            if (n) std::memcpy(out, data + offset, n);
            return true;
        },
        size);
}

uint64_t zipLocalHeaderSize(const unsigned char* data, uint64_t size, uint64_t begin) {
    // Returns 0 when the signature does not match too. The total is the 30 fixed bytes plus the
    // name and extra lengths found at 26 and 28.
    if (begin > size || size - begin < kLocalSize || le(data + begin, 4) != kLocalSignature) return 0;
    return kLocalSize + le(data + begin + 26, 2) + le(data + begin + 28, 2);
}

uint64_t zipLocalMethod(const unsigned char* data, uint64_t size, uint64_t begin) {
    // Only the fixed part has to fit; unlike zipLocalHeaderSize, the signature is not checked.
    if (begin > size || size - begin < kLocalSize) return UINT64_MAX;
    return le(data + begin + 8, 2);
}

// The entries are taken by value, so sorting them leaves the caller's order alone.
bool zipEntriesOverlap(std::vector<ZipDirEntry> entries) {
    std::sort(entries.begin(), entries.end(),
              [](const ZipDirEntry& a, const ZipDirEntry& b) { return a.begin < b.begin; });
    uint64_t reached = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        // reached is the furthest end seen so far, so an entry that starts before it overlaps some
        // earlier entry, not only its neighbour. For example, [0,100) and [50,80) overlap.
        if (i && entries[i].begin < reached) return true;
        reached = std::max(reached, entries[i].end);
    }
    return false;
}

}  // namespace zr::impl
