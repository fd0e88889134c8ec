#include "kesto_sdk/nodes/GraphVersion.h"

#include <atomic>

namespace zr::kesto_sdk::impl {

namespace {
std::atomic<uint64_t> g_version{1};
}  // namespace

uint64_t graphVersion() { return g_version.load(std::memory_order_acquire); }

void graphChanged() { g_version.fetch_add(1, std::memory_order_acq_rel); }

}  // namespace zr::kesto_sdk::impl
