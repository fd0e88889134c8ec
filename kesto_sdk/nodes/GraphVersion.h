#pragma once

// One process-wide number that moves whenever a dependency between nodes may have changed: a
// node value taken or dropped, a connection made or cut, an input or element added, removed or
// reordered, a value's type changed, a node made or destroyed. Caches of the dependency graph
// (see NodeAdjacency) remember the number they were built at and are stale once it moved.

#include <cstdint>

#include "core/Api.h"

namespace zr::kesto_sdk::impl {

/// The current graph version.
ZR_API uint64_t graphVersion();
/// Moves the graph version on; cheap (one atomic add).
ZR_API void graphChanged();

}  // namespace zr::kesto_sdk::impl
