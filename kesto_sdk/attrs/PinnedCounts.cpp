/*
 * Holds one atomic count per PinnedKind of objects kept for the process's life, which live counts
 * such as Output::liveCount subtract.
 */
#include "kesto_sdk/attrs/PinnedCounts.h"

#include <atomic>

namespace zr::kesto_sdk::impl {

namespace {

constexpr int kKinds = static_cast<int>(PinnedKind::Count);
std::atomic<int64_t> g_pinned[kKinds];

}  // namespace

int64_t pinnedCount(PinnedKind kind) { return g_pinned[static_cast<int>(kind)].load(std::memory_order_relaxed); }

void pinObjects(PinnedKind kind, int64_t count) { g_pinned[static_cast<int>(kind)].fetch_add(count); }

}  // namespace zr::kesto_sdk::impl
