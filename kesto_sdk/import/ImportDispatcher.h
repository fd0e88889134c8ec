#pragma once

// The one entry into the importers of foreign scenes: a file goes by its type (the scene's table)
// to the scene's own readers, to the USD importer or to the model importer.

#include "core/Api.h"
#include "core/platform/Path.h"
#include "core/values/String.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Observers.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/scene/FileTypes.h"

namespace zr::kesto_sdk::impl {

// importFile(), the entry, and the importers' result codes are declared with the scene's table
// of file types (kesto_sdk/scene/FileTypes.h), which the dispatcher goes by.

/// kImportFailed, logged ("path is empty.", "path does not exist."), when the model file
/// `sourcePath` (queried as `path`) cannot be read at all; kImportOk otherwise.
ZR_API int checkModelPath(const String& sourcePath, const ::zr::Path& path);

}  // namespace zr::kesto_sdk::impl
