#pragma once

// A process-wide count of the changes that may alter what a node or an input of this library
// answers for its label: a node's display name or name, its type's labels, an input's name,
// parent, description or the description's labels. Undo names every recorded change by these
// labels; a change of the same input recorded while the count stands reuses the labels made
// for the one before.

#include <cstdint>

#include "core/Api.h"

namespace zr::kesto_sdk::impl {

/// Counts a change that may alter a label.
ZR_API void labelsMayChange();
/// The count of such changes so far; labels made while it stands stay true.
ZR_API uint64_t labelEpoch();

}  // namespace zr::kesto_sdk::impl
