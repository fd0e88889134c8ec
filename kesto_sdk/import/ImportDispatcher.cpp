#include "kesto_sdk/import/ImportDispatcher.h"

#include "core/platform/Log.h"
#include "core/platform/Path.h"
#include "kesto_sdk/formats/NativeSceneRead.h"
#include "kesto_sdk/import/UsdImporter.h"
#include "kesto_sdk/modules/ModelModule.h"

namespace zr::kesto_sdk::impl {

int importFile(String path, Scene scene, Node& result, SceneProgress* progress, bool merge) {
    if (isNativeSceneFile(path)) return readNativeScene(path, scene, result, progress, merge);
    if (isUsdFile(path)) return importUsd(path, scene, result, progress, merge);
    // Every other file goes to the model importer, whatever its extension: Assimp decides.
    if (const ModelModule* models = modelModule()) return models->importModel(path, scene, result, progress, merge);
    // Without the module the file fails as one that Assimp cannot read.
    const ::zr::Path file(path, true);
    if (const int code = checkModelPath(path, file)) return code;
    logError("Assimp failed to read '%s': %s", file.canonical().buf(), "the model import module could not be loaded");
    return kImportFailed;
}

int checkModelPath(const String& sourcePath, const ::zr::Path& path) {
    if (sourcePath.isEmpty()) {
        logError("path is empty.");
        return kImportFailed;
    }
    if (!path.isFile()) {
        logError("path does not exist.");
        return kImportFailed;
    }
    return kImportOk;
}

}  // namespace zr::kesto_sdk::impl
