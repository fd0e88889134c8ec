#include "kesto_sdk/import/ImportDispatcher.h"

#include "core/platform/Path.h"
#include "core/values/StringVector.h"
#include "kesto_sdk/import/ModelImporter.h"
#include "kesto_sdk/import/NativeSceneRead.h"
#include "kesto_sdk/import/UsdReader.h"

namespace zr::kesto_sdk::impl {

int importFile(String path, Scene scene, Node& result, SceneProgress* progress, bool merge) {
    static const StringVector kNative{String(".ksa"), String(".ksx"), String(".ksz")};
    static const StringVector kUsd{String(".usd"), String(".usda"), String(".usdc"), String(".usdz"), String(".abc")};
    const String ext = ::zr::Path::ext(path, true);
    if (kNative.contains(ext, true)) return readNativeScene(path, scene, result, progress, merge);
    if (kUsd.contains(ext, true)) return importUsd(path, scene, result, progress, merge);
    // Every other file goes to the model importer, whatever its extension: Assimp decides.
    AssimpImporter importer(path, scene, result, progress, merge);
    return importer.run();
}

}  // namespace zr::kesto_sdk::impl
