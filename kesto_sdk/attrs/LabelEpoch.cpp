/*
 * Holds the label change count in one file-local ChangeCount: labelsMayChange bumps it, labelEpoch
 * reads it.
 */
#include "kesto_sdk/attrs/LabelEpoch.h"

#include "core/values/ChangeCount.h"

namespace zr::kesto_sdk::impl {

namespace {
ChangeCount g_labelChanges;
}  // namespace

void labelsMayChange() { g_labelChanges.bump(); }
uint64_t labelEpoch() { return g_labelChanges.now(); }

}  // namespace zr::kesto_sdk::impl
