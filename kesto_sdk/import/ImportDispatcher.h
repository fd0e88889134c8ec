#pragma once

// The one entry into the importers of foreign scenes: a file goes by its extension to the
// scene's own readers, to the USD importer or to the model importer.

#include "core/Api.h"
#include "core/platform/Path.h"
#include "core/values/String.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Observers.h"
#include "kesto_sdk/api/Scene.h"

namespace zr::kesto_sdk::impl {

/// Result codes of the importers: 0 success; 1 the file could not be read (missing, refused by
/// its reader, or a reader that is not available); 2 the reader raised an exception.
enum ImportCode : int { kImportOk = 0, kImportFailed = 1, kImportRaised = 2 };

/// Reads or merges (`merge`) the file at `path` into `scene`; `result` receives the node that
/// stands for the import (the model importer's root group). 0 on success, else the failing
/// reader's code; every failure is logged by the branch that failed.
ZR_API int importFile(String path, kesto_sdk::Scene scene, kesto_sdk::Node& result, SceneProgress* progress, bool merge);

/// kImportFailed, logged ("path is empty.", "path does not exist."), when the model file
/// `sourcePath` (queried as `path`) cannot be read at all; kImportOk otherwise.
ZR_API int checkModelPath(const String& sourcePath, const ::zr::Path& path);

}  // namespace zr::kesto_sdk::impl
