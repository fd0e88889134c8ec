#pragma once

// Objects the library keeps for the whole life of the process (the parsed built-in node
// definitions that new scenes copy) are no host's objects: the live counts that tests and hosts
// read leave them out.

#include <cstdint>

#include "core/Api.h"

namespace zr::kesto_sdk::impl {

/// The classes whose live counts may hold process-lifetime objects.
enum class PinnedKind : int { Scene, UndoLog, Node, Input, Output, AttrInfo, AttrValue, EnumItem, LibInfo, Layout, Count };

/// How many live objects of `kind` the library keeps for the life of the process.
ZR_API int64_t pinnedCount(PinnedKind kind);
/// Adds `count` objects of `kind` to those kept for the life of the process.
void pinObjects(PinnedKind kind, int64_t count);

}  // namespace zr::kesto_sdk::impl
