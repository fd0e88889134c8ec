#include "core/platform/PageBlocks.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include <sys/mman.h>

#include "core/platform/internal/AddressSanitizer.h"

#if ZR_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace zr::os {

PageBlocks::PageBlocks(size_t blockBytes)
    : m_blockBytes(blockBytes),
      m_allFree(kRegionBytes / blockBytes >= 64 ? ~uint64_t(0) : (uint64_t(1) << (kRegionBytes / blockBytes)) - 1) {
    assert(std::has_single_bit(blockBytes) && blockBytes <= kRegionBytes && kRegionBytes / blockBytes <= 64);
}

PageBlocks::~PageBlocks() {
    for (const auto& [start, free] : m_freeBlocks) unmapRegion(start);
}

void* PageBlocks::take() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_withRoom.empty()) {
        void* region = mapRegion();
        if (!region) return nullptr;
        const uintptr_t start = reinterpret_cast<uintptr_t>(region);
        m_freeBlocks.emplace(start, m_allFree);
        m_withRoom.push_back(start);
        ++m_emptyRegions;
    }
    const uintptr_t start = m_withRoom.back();
    uint64_t& free = m_freeBlocks.find(start)->second;
    if (free == m_allFree) --m_emptyRegions;
    const int index = std::countr_zero(free);
    free &= free - 1;
    if (!free) m_withRoom.pop_back();
    return reinterpret_cast<void*>(start + size_t(index) * m_blockBytes);
}

void PageBlocks::give(void* block) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(block);
    const uintptr_t start = at & ~uintptr_t(kRegionBytes - 1);
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_freeBlocks.find(start);
    assert(found != m_freeBlocks.end());
    const uint64_t freeBefore = found->second;
    found->second |= uint64_t(1) << ((at - start) / m_blockBytes);
    if (!freeBefore) m_withRoom.push_back(start);
    if (found->second != m_allFree) return;
    // The region's last block. Its memory goes back to the system, but lazily: until the
    // system needs the pages, the next blocks taken here reuse them without a page fault. Past
    // the regions kept that way, the region is unmapped.
    if (++m_emptyRegions <= kEmptyRegionsKept && ::madvise(reinterpret_cast<void*>(start), kRegionBytes, MADV_FREE) == 0)
        return;
    --m_emptyRegions;
    m_withRoom.erase(std::find(m_withRoom.begin(), m_withRoom.end(), start));
    m_freeBlocks.erase(found);
    unmapRegion(start);
}

size_t PageBlocks::regionCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_freeBlocks.size();
}

void* PageBlocks::mapRegion() {
    // Twice a region, so that an aligned one lies inside; the rest goes back at once.
    const size_t span = 2 * kRegionBytes;
    void* mapped = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const uintptr_t at = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t start = (at + kRegionBytes - 1) & ~uintptr_t(kRegionBytes - 1);
    const uintptr_t end = start + kRegionBytes;
    if (start > at) ::munmap(mapped, start - at);
    if (at + span > end) ::munmap(reinterpret_cast<void*>(end), at + span - end);
    // A hint: without huge pages the region still works, page by page.
    ::madvise(reinterpret_cast<void*>(start), kRegionBytes, MADV_HUGEPAGE);
#if ZR_ADDRESS_SANITIZER
    // The leak checker looks for pointers in the heap it knows; objects in a region hold some.
    __lsan_register_root_region(reinterpret_cast<void*>(start), kRegionBytes);
#endif
    return reinterpret_cast<void*>(start);
}

void PageBlocks::unmapRegion(uintptr_t start) {
    void* region = reinterpret_cast<void*>(start);
#if ZR_ADDRESS_SANITIZER
    __lsan_unregister_root_region(region, kRegionBytes);
    // A later mapping at the same place starts clean.
    ASAN_UNPOISON_MEMORY_REGION(region, kRegionBytes);
#endif
    ::munmap(region, kRegionBytes);
}

}  // namespace zr::os
