#pragma once

// Pins what the building of a process-wide object leaves alive (kesto_sdk/attrs/PinnedCounts.h).
// It reads the live count of every pinned class, the scene's and the undo log's among them, so
// it stands on the scene floor.

#include <cstdint>

#include "kesto_sdk/attrs/PinnedCounts.h"

namespace zr::kesto_sdk::impl {

/// Counts the objects that the code run between its construction and pin() leaves alive, and
/// pins them. Meant for one thread building a process-wide object: what other threads make
/// meanwhile is counted with it.
class PinScope {
public:
    PinScope();
    void pin();

private:
    int64_t m_before[static_cast<int>(PinnedKind::Count)];
};

}  // namespace zr::kesto_sdk::impl
