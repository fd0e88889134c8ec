#include "kesto_sdk/attrs/LabelEpoch.h"

#include <atomic>

namespace zr::kesto_sdk::impl {

namespace {
std::atomic<uint64_t> g_labelEpoch{0};
}  // namespace

// Release and acquire: labels read after a count was seen reflect every change counted before.
void labelsMayChange() { g_labelEpoch.fetch_add(1, std::memory_order_acq_rel); }
uint64_t labelEpoch() { return g_labelEpoch.load(std::memory_order_acquire); }

}  // namespace zr::kesto_sdk::impl
