#include "kesto_sdk/attrs/InputStorage.h"

#include <atomic>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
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

}  // namespace

/// A chunk's header; its room follows it. Held once by the thread that fills it and once per
/// object placed in it.
class InputChunk {
public:
    static InputChunk* make() {
        void* memory = ::operator new(kChunkBytes);
        return new (memory) InputChunk();
    }
    /// The chunk that holds `room`, placed at `slot`.
    static InputChunk* holding(void* room, uint16_t slot) {
        return reinterpret_cast<InputChunk*>(static_cast<unsigned char*>(room) - size_t(slot) * kAlign);
    }

    void* take(size_t size, uint16_t& slot) {
        if (m_used + size > kChunkBytes) return nullptr;
        void* room = reinterpret_cast<unsigned char*>(this) + m_used;
        slot = static_cast<uint16_t>(m_used / kAlign);
        m_used += size;
        m_holds.fetch_add(1, std::memory_order_relaxed);
        return room;
    }

    void release() {
        if (m_holds.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        ZR_UNPOISON(this, kChunkBytes);
        this->~InputChunk();
        ::operator delete(static_cast<void*>(this));
    }

private:
    InputChunk() = default;
    ~InputChunk() = default;

    std::atomic<int64_t> m_holds{1};
    size_t m_used = roundUp(sizeof(InputChunk));
};

namespace {

// The chunk this thread fills, held by the thread until it is full or the thread ends.
struct FillingChunk {
    InputChunk* chunk = nullptr;
    ~FillingChunk() {
        if (chunk) chunk->release();
    }
};

thread_local FillingChunk t_filling;

}  // namespace

void* InputStorage::take(size_t size, uint16_t& slot) {
    size = roundUp(size);
    if (size > kChunkBytes / 16) return nullptr;
    FillingChunk& filling = t_filling;
    void* room = filling.chunk ? filling.chunk->take(size, slot) : nullptr;
    if (!room) {
        InputChunk* fresh = InputChunk::make();
        if (filling.chunk) filling.chunk->release();
        filling.chunk = fresh;
        room = fresh->take(size, slot);
    }
    return room;
}

void InputStorage::release(void* room, uint16_t slot, size_t size) {
    ZR_POISON(room, roundUp(size));
    InputChunk::holding(room, slot)->release();
}

}  // namespace zr::kesto_sdk::impl
