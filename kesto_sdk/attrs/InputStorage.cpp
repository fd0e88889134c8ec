#include "kesto_sdk/attrs/InputStorage.h"

#include <atomic>
#include <cstdint>
#include <new>

#include "core/platform/PageBlocks.h"
#include "core/platform/internal/AddressSanitizer.h"

#if ZR_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#define ZR_POISON(room, size) ASAN_POISON_MEMORY_REGION(room, size)
#define ZR_UNPOISON(room, size) ASAN_UNPOISON_MEMORY_REGION(room, size)
#else
#define ZR_POISON(room, size) ((void)(room), (void)(size))
#define ZR_UNPOISON(room, size) ((void)(room), (void)(size))
#endif

namespace zr::kesto_sdk::impl {

namespace {

// Bytes of one chunk: a few hundred inputs, well below the size the allocator maps on its own.
constexpr size_t kChunkBytes = 64 * 1024;
constexpr size_t kAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

// Every place in a chunk fits the bits an object keeps for it; the header takes place 0.
static_assert(kChunkBytes / kAlign <= (size_t(1) << InputStorage::kSlotBits), "a slot names every place in a chunk");

constexpr size_t roundUp(size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }

// The chunks alive in the process. Past a megabyte of them the scene is a large one, and further
// chunks come from regions that may take huge pages: a large read then pays one page fault per
// 2 MiB of inputs instead of one per 4 KiB. Small scenes keep to the ordinary heap.
std::atomic<int64_t> g_liveChunks{0};
constexpr int64_t kChunksBeforeRegions = 16;

os::PageBlocks& chunkRegions() {
    // Never destroyed: chunks may go back while other static objects and threads end.
    static os::PageBlocks* const regions = new os::PageBlocks(kChunkBytes);
    return *regions;
}

}  // namespace

/// A chunk's header; its room follows it. Held by the thread that fills it and once per object
/// placed in it. The filling thread counts what it places without an atomic step: the count of
/// holds starts at more than a chunk can ever place, and the thread gives back the part it did
/// not place in one step when it lets the chunk go.
class InputChunk {
public:
    static InputChunk* make() {
        const bool large = g_liveChunks.fetch_add(1, std::memory_order_relaxed) >= kChunksBeforeRegions;
        void* memory = large ? chunkRegions().take() : nullptr;
        const bool inRegion = memory != nullptr;
        if (!memory) memory = ::operator new(kChunkBytes);
        return new (memory) InputChunk(inRegion);
    }
    /// The chunk that holds `room`, placed at `slot`.
    static InputChunk* holding(void* room, uint16_t slot) {
        return reinterpret_cast<InputChunk*>(static_cast<unsigned char*>(room) - size_t(slot) * kAlign);
    }

    /// Room for `count` objects of `size` bytes (a multiple of the alignment) in a row, each
    /// holding the chunk once; null when they do not fit.
    void* take(size_t size, uint16_t& slot, uint32_t count = 1) {
        if (m_used + size * count > kChunkBytes) return nullptr;
        void* room = reinterpret_cast<unsigned char*>(this) + m_used;
        slot = static_cast<uint16_t>(m_used / kAlign);
        m_used += uint32_t(size * count);
        m_placed = static_cast<uint16_t>(m_placed + count);
        return room;
    }

    /// Gives back the holds of `count` objects placed in the chunk.
    void release(int64_t count = 1) { dropHolds(count); }

    /// The filling thread lets the chunk go: its own hold and those of the objects never placed.
    void retire() { dropHolds(kFillerHolds - m_placed); }

private:
    // More than the objects one chunk can place, plus the filling thread's own hold.
    static constexpr int64_t kFillerHolds = int64_t(kChunkBytes / kAlign) + 1;

    explicit InputChunk(bool inRegion) : m_inRegion(inRegion) {}
    ~InputChunk() = default;

    void dropHolds(int64_t holds) {
        if (m_holds.fetch_sub(holds, std::memory_order_acq_rel) != holds) return;
        ZR_UNPOISON(this, kChunkBytes);
        const bool inRegion = m_inRegion;
        this->~InputChunk();
        if (inRegion)
            chunkRegions().give(this);
        else
            ::operator delete(static_cast<void*>(this));
        g_liveChunks.fetch_sub(1, std::memory_order_relaxed);
    }

    std::atomic<int64_t> m_holds{kFillerHolds};
    // Bytes in use, and objects placed so far: read and written by the filling thread only.
    uint32_t m_used = uint32_t(roundUp(sizeof(InputChunk)));
    uint16_t m_placed = 0;
    const bool m_inRegion;
};

static_assert(kChunkBytes / kAlign <= UINT16_MAX, "a chunk's count of objects fits its header");
static_assert(sizeof(InputChunk) <= kAlign, "a chunk's header takes one place");

namespace {

// The chunk this thread fills, held by the thread until it is full or the thread ends. A plain
// pointer, so that reaching it takes no construction check: its release at the end of the
// thread is registered with the thread's first chunk.
thread_local InputChunk* t_filling = nullptr;

struct FillingChunkRelease {
    ~FillingChunkRelease() {
        if (t_filling) t_filling->retire();
        t_filling = nullptr;
    }
};

// Makes a new chunk the one this thread fills.
InputChunk* startChunk() {
    thread_local FillingChunkRelease releaseAtThreadEnd;
    (void)releaseAtThreadEnd;
    InputChunk* fresh = InputChunk::make();
    if (t_filling) t_filling->retire();
    t_filling = fresh;
    return fresh;
}

}  // namespace

void* InputStorage::take(size_t size, uint16_t& slot) {
    size = roundUp(size);
    if (size > kChunkBytes / 16) return nullptr;
    InputChunk* filling = t_filling;
    void* room = filling ? filling->take(size, slot) : nullptr;
    return room ? room : startChunk()->take(size, slot);
}

InputStorage::Run::Run(size_t size, uint64_t count) : m_size(roundUp(size)) {
    // A run that would not fit an empty chunk takes its rooms one by one.
    constexpr size_t kRoom = kChunkBytes - roundUp(sizeof(InputChunk));
    if (count == 0 || m_size > kChunkBytes / 16 || count > kRoom / m_size) return;
    InputChunk* filling = t_filling;
    uint16_t slot = 0;
    void* room = filling ? filling->take(m_size, slot, uint32_t(count)) : nullptr;
    if (!room) room = startChunk()->take(m_size, slot, uint32_t(count));
    m_next = static_cast<unsigned char*>(room);
    m_left = count;
    m_slot = slot;
    m_slotStep = static_cast<uint16_t>(m_size / kAlign);
}

InputStorage::Run::~Run() {
    if (m_left) InputChunk::holding(m_next, m_slot)->release(int64_t(m_left));
}

void InputStorage::release(void* room, uint16_t slot, size_t size) {
    ZR_POISON(room, roundUp(size));
    InputChunk::holding(room, slot)->release();
}

}  // namespace zr::kesto_sdk::impl
