/*
 * Keeps the installed NodeHooks table in one atomic pointer, starting at the node implementation's
 * table; installing exchanges it and returns the previous table.
 */
#include "kesto_sdk/nodes/NodeHooks.h"

#include <atomic>

#include "kesto_sdk/nodes/NodeHookTable.h"

namespace zr::kesto_sdk::impl {

namespace {
std::atomic<const NodeHooks*> installed{&kNodeImplementationHooks};
}

const NodeHooks* nodeHooks() { return installed.load(std::memory_order_acquire); }

const NodeHooks* setNodeHooks(const NodeHooks* hooks) { return installed.exchange(hooks, std::memory_order_acq_rel); }

}  // namespace zr::kesto_sdk::impl
