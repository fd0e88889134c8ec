#pragma once

// The central directory of a zip archive, read on its own for what libzip does not tell:
// where each entry's bytes lie in the archive. Extraction uses it to refuse archives whose
// entries share their data, the way a few bytes are made to expand without bound.

#include <cstdint>
#include <string>
#include <vector>

namespace zr::impl {

/// One entry of a central directory.
struct ZipDirEntry {
    std::string name;       ///< the name's raw bytes
    uint64_t compSize = 0;  ///< bytes stored in the archive
    uint64_t size = 0;      ///< bytes once extracted
    uint64_t begin = 0;     ///< offset of the entry's local header
    uint64_t end = 0;       ///< offset just past its data (saturated, never wraps)
};

/// Every central directory that an end record near the end of the archive open at `fd`
/// (`fileSize` bytes) leads to, each as its entries in order, the last record first. Records
/// whose directory cannot be read whole are left out, so a broken archive gives none.
std::vector<std::vector<ZipDirEntry>> readZipDirectories(int fd, uint64_t fileSize);

/// readZipDirectories() of an archive held in memory.
std::vector<std::vector<ZipDirEntry>> readZipDirectories(const unsigned char* data, uint64_t size);

/// The length of the local header (its name and extra field included) at `begin` of the
/// archive in memory; 0 when no local header lies there whole.
uint64_t zipLocalHeaderSize(const unsigned char* data, uint64_t size, uint64_t begin);

/// The compression method the local header at `begin` names; UINT64_MAX when there is none.
uint64_t zipLocalMethod(const unsigned char* data, uint64_t size, uint64_t begin);

/// True when two entries share bytes of the archive (their local headers and data).
bool zipEntriesOverlap(std::vector<ZipDirEntry> entries);

}  // namespace zr::impl
