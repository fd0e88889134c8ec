#pragma once

// Blocks of one size carved from regions of 2 MiB mapped on their own, which the kernel may back
// with huge pages. Meant for memory a process fills by the hundreds of megabytes in one go: every
// first touch of an ordinary 4 KiB page is a page fault, and on a large read those faults cost
// as much as the work itself; a huge page takes one fault for 512 of them. When its last block
// comes back, a region's memory is returned to the system lazily and the region kept for the next
// blocks, up to kEmptyRegionsKept such regions. Safe to use from any thread.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/Api.h"

namespace zr::os {

/// Blocks of one size in 2 MiB regions of their own, which the kernel may back with huge pages.
class ZR_API PageBlocks {
public:
    /// Bytes of one region, and the alignment of its start.
    static constexpr size_t kRegionBytes = size_t(2) << 20;
    /// Regions kept mapped with none of their blocks taken; beyond them an empty region is unmapped.
    static constexpr size_t kEmptyRegionsKept = 256;

    /// Blocks of `blockBytes`: a power of two that divides a region in at most 64 blocks.
    explicit PageBlocks(size_t blockBytes);
    /// Gives back the regions still mapped.
    ~PageBlocks();
    PageBlocks(const PageBlocks&) = delete;
    PageBlocks& operator=(const PageBlocks&) = delete;

    /// A block, aligned to its size; null when no region could be mapped.
    void* take();
    /// Gives back a block that take() gave.
    void give(void* block);

    /// The regions mapped now, empty ones included: for tests and diagnostics.
    size_t regionCount() const;

private:
    void* mapRegion();
    void unmapRegion(uintptr_t start);

    const size_t m_blockBytes;
    const uint64_t m_allFree;  // the free mask of a region none of whose blocks is taken
    mutable std::mutex m_lock;
    // Each mapped region by its start, with a bit set for each of its free blocks.
    std::unordered_map<uintptr_t, uint64_t> m_freeBlocks;
    // The starts of the regions that have a free block, the newest last.
    std::vector<uintptr_t> m_withRoom;
    size_t m_emptyRegions = 0;
};

}  // namespace zr::os
