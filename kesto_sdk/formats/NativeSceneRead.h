#pragma once

// Where the import dispatcher hands native scene files (".ksa", ".ksx", ".ksz") to the scene's
// own read, on the file floor below it.

#include "core/values/String.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Observers.h"
#include "kesto_sdk/api/Scene.h"

namespace zr::kesto_sdk::impl {

/// Reads (or, with `merge`, imports) the native scene file `path` into `scene` through the
/// scene's own read; `result` receives the node the read answers. 0 on success, kImportFailed
/// when the read fails.
int readNativeScene(const String& path, kesto_sdk::Scene scene, kesto_sdk::Node& result,
                    SceneProgress* progress, bool merge);

}  // namespace zr::kesto_sdk::impl
