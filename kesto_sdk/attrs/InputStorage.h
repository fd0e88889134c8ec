#pragma once

// Room for cloned inputs, carved in turn from large chunks that each thread fills: a node made
// from its type clones a dozen inputs or more, and one allocation per chunk costs far less than
// one per input. A chunk lives while any input placed in it does, so an input that outlives its
// node (held by a handle or an output) keeps its storage. Under AddressSanitizer the room of a
// released input is poisoned, so a use after release is still caught.

#include <cstddef>

#include "core/Api.h"

namespace zr::kesto_sdk::impl {

class InputChunk;

namespace InputStorage {

/// Room for an object of `size` bytes (aligned as operator new aligns), in the calling thread's
/// current chunk; `chunk` receives the chunk, held for the object until release(). Null for a
/// size too large to share a chunk.
ZR_API void* take(size_t size, InputChunk*& chunk);
/// Gives back the room of an object of `size` bytes at `room` (its destructor has run) and the
/// hold it had on `chunk`; the last hold frees the chunk.
ZR_API void release(InputChunk* chunk, void* room, size_t size);

}  // namespace InputStorage

}  // namespace zr::kesto_sdk::impl
