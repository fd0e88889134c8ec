#pragma once

// The file types a scene reads, listed once: its own scene files, USD files and the model files
// of the model importer. The scene's read, its supported types and the import dispatcher all
// ask this table.

#include "core/Api.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Observers.h"
#include "kesto_sdk/api/Scene.h"

namespace zr::kesto_sdk::impl {

// The extension lists answer a new list on each call: copies of a StringVector share their
// elements, so handing out the list itself would let one caller change it for all.

/// The native scene extensions: ".ksa", ".ksx", ".ksz".
ZR_API StringVector sceneExtensions();
/// The USD and Alembic extensions: ".usd", ".usda", ".usdc", ".usdz", ".abc".
ZR_API StringVector usdExtensions();
/// The extensions, with their dot, of the foreign scene formats that import reads:
/// ".3ds", ".blend", ".dae", ".fbx", ".obj", ".stl". Compare ignoring ASCII case.
ZR_API StringVector importExtensions();

/// True when the path's extension (dot included, any case) is a scene file's: ".ksa", ".ksx",
/// ".ksz".
ZR_API bool isNativeSceneFile(const String& path);
/// True for the USD extensions: ".usd", ".usda", ".usdc", ".usdz", ".abc".
ZR_API bool isUsdFile(const String& path);
/// True for the model files the model importer reads: ".3ds", ".blend", ".dae", ".fbx", ".obj",
/// ".stl".
ZR_API bool isAssimpFile(const String& path);

/// Result codes of the importers: 0 success; 1 the file could not be read (missing, refused by
/// its reader, or a reader that is not available); 2 the reader raised an exception.
enum ImportCode : int { kImportOk = 0, kImportFailed = 1, kImportRaised = 2 };

/// Reads or merges (`merge`) the file at `path` into `scene`; `result` receives the node that
/// stands for the import (the model importer's root group). 0 on success, else the failing
/// reader's code; every failure is logged by the branch that failed. The import dispatcher
/// defines it (import/ImportDispatcher.cpp): it is declared here, with the types it tells
/// apart, so that the scene's read hands foreign files up to it without including the floor
/// above.
ZR_API int importFile(String path, kesto_sdk::Scene scene, kesto_sdk::Node& result, SceneProgress* progress,
                      bool merge);

}  // namespace zr::kesto_sdk::impl
