#pragma once

// Room for cloned inputs, carved in turn from large chunks that each thread fills: a node made
// from its type clones a dozen inputs or more, and one allocation per chunk costs far less than
// one per input. A chunk lives while any input placed in it does, so an input that outlives its
// node (held by a handle or an output) keeps its storage. An object keeps its place in the chunk
// in a few bits (its slot) rather than a pointer to the chunk. Under AddressSanitizer the room
// of a released input is poisoned, so a use after release is still caught.

#include <cstddef>
#include <cstdint>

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

}  // namespace InputStorage

}  // namespace zr::kesto_sdk::impl
