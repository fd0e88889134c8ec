#include "kesto_sdk/nodes/GraphVersion.h"

#include "core/values/ChangeCount.h"

namespace zr::kesto_sdk::impl {

namespace {
ChangeCount g_graphChanges{1};  // an adjacency never made holds version 0
}  // namespace

uint64_t graphVersion() { return g_graphChanges.now(); }

void graphChanged() { g_graphChanges.bump(); }

}  // namespace zr::kesto_sdk::impl
