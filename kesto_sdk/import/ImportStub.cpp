// PLACEHOLDER: removed when the import dispatcher lands.
#include "kesto_sdk/import/ImportDispatcher.h"
namespace zr::kesto_sdk::impl {
int importFile(String, kesto_sdk::Scene, kesto_sdk::Node&, SceneProgress*, bool) { return 1; }
}  // namespace zr::kesto_sdk::impl
