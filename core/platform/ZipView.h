#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Api.h"
#include "core/values/String.h"

// A zip archive held in memory, read in place: nothing is extracted or written. Readers of
// packages whose members are stored uncompressed (such as ".usdz") look their members up here
// and read the bytes where they lie.

namespace zr::fs {

/// One member of a ZipView.
struct ZR_API ZipMember {
    String name;               ///< the name as the archive stores it
    uint64_t size = 0;         ///< bytes once extracted
    uint64_t storedSize = 0;   ///< bytes the archive holds
    uint32_t method = 0;       ///< compression method: 0 stored, 8 deflated, ...
    uint64_t dataOffset = 0;   ///< where the member's bytes begin in the archive
};

/// The members of a zip archive held in memory. The view keeps no copy of the bytes: they must
/// outlive it.
class ZR_API ZipView {
public:
    /// True when `size` bytes at `data` hold a zip archive whose directory reads whole and
    /// consistently, whose members' bytes lie inside the archive and never overlap, and whose
    /// local headers agree with the directory on the method. False (and no members) otherwise.
    bool open(const void* data, size_t size);

    /// The members in directory order.
    const std::vector<ZipMember>& members() const { return members_; }

    /// The index of the member named exactly `name`; -1 when there is none.
    int64_t find(const String& name) const;

    /// The bytes of stored member `index` (its size in `size`); null for a compressed member
    /// or an index out of range.
    const unsigned char* storedBytes(size_t index, size_t& size) const;

private:
    const unsigned char* data_ = nullptr;
    size_t size_ = 0;
    std::vector<ZipMember> members_;
};

}  // namespace zr::fs
