#pragma once

// Room for cloned inputs and the outputs and lists made with them, carved in turn from large chunks
// that each thread fills: a node made from its type clones a dozen inputs or more, and one
// allocation per chunk costs far less than one per input. A chunk lives while any object placed in
// it does, so an input that outlives its node (held by a handle or an output) keeps its storage. An
// object keeps its place in the chunk in a few bits (its slot) rather than a pointer to the chunk.
// Past a megabyte of chunks in the process, chunks come from regions that may take huge pages
// (os::PageBlocks): a large read then pays far fewer page faults for its inputs.
// Under AddressSanitizer the room of a released object is poisoned, so a use after release is still
// caught.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "core/Api.h"

namespace zr::kesto_sdk::impl {

namespace InputStorage {

/// Bits that hold the place of an object in its chunk.
constexpr int kSlotBits = 12;

/// Room for an object of `size` bytes (aligned as operator new aligns) in the calling thread's
/// current chunk, which it holds until release(); `slot` receives the room's place in the chunk
/// (never 0). Null for a size too large to share a chunk.
ZR_API void* take(size_t size, uint16_t& slot);
/// Gives back the room of an object of `size` bytes at `room`, taken with `slot` (its
/// destructor has run), and the hold it had on its chunk; the last hold frees the chunk.
ZR_API void release(void* room, uint16_t slot, size_t size);

/// A new T made of `args` in `room`, taken with `slot` (the room goes back when the constructor
/// throws), or allocated on its own when `room` is null. A class whose constructor is private
/// befriends this.
template <class T, class... Args>
T* make(void* room, uint16_t slot, Args&&... args) {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "shared storage aligns as operator new does");
    if (!room) return new T(std::forward<Args>(args)...);
    try {
        return new (room) T(std::forward<Args>(args)...);
    } catch (...) {
        release(room, slot, sizeof(T));
        throw;
    }
}

/// Ends `object`, made by make(): deleted when it was allocated on its own (`slot` 0), else
/// destroyed in its room, which goes back. A class whose destructor is private befriends this.
template <class T>
void destroy(T* object, uint16_t slot) {
    if (!slot) {
        delete object;
        return;
    }
    object->~T();
    release(object, slot, sizeof(T));
}

/// Room for a run of objects of one size (the inputs of one new node), taken from the calling
/// thread's chunk in one step when they fit one chunk, and handed out in turn; past the run,
/// or when it does not fit, each object takes its own. Used on the thread that made it only.
class ZR_API Run {
public:
    /// Room for `count` objects of `size` bytes.
    Run(size_t size, uint64_t count);
    /// Gives back the holds of the rooms never handed out.
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    /// The next room, as take() gives it.
    void* next(uint16_t& slot) {
        if (m_left == 0) return take(m_size, slot);
        void* room = m_next;
        slot = m_slot;
        m_next += m_size;
        m_slot = static_cast<uint16_t>(m_slot + m_slotStep);
        --m_left;
        return room;
    }

private:
    unsigned char* m_next = nullptr;
    size_t m_size;
    uint64_t m_left = 0;
    uint16_t m_slot = 0;
    uint16_t m_slotStep = 0;
};

}  // namespace InputStorage

}  // namespace zr::kesto_sdk::impl
