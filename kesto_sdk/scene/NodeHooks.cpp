/*
 * One process-wide hooks pointer: setNodeHooks swaps a table in and answers the previous one, and
 * nodeHooks reads it with acquire ordering.
 */
#include "kesto_sdk/scene/NodeHooks.h"

#include <atomic>

namespace zr::kesto_sdk::impl {

namespace {
std::atomic<const NodeHooks*> installed{nullptr};
}

const NodeHooks* nodeHooks() { return installed.load(std::memory_order_acquire); }

const NodeHooks* setNodeHooks(const NodeHooks* hooks) { return installed.exchange(hooks, std::memory_order_acq_rel); }

}  // namespace zr::kesto_sdk::impl
