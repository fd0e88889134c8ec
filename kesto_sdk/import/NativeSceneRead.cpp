// SEAM for the scene readers. Native scene files reach the dispatcher only from callers other
// than the scene's read, which reads them itself. Until the scene's read and import of native
// files exist, this answers with an error. When they land, the body becomes:
//
//     const Node node = merge ? scene.import(path, progress, true) : scene.read(path, false, progress);
//     result = node;
//     if (!node) return kImportFailed;   // the read logged why
//     node.setDisplayName(zr::Path::file(path, true, true));
//     return kImportOk;
//
// (read with its flag false, so that the dispatcher is never entered again for this file).

#include "kesto_sdk/import/NativeSceneRead.h"

#include "core/platform/Log.h"
#include "core/platform/Path.h"
#include "kesto_sdk/import/ImportDispatcher.h"

namespace zr::kesto_sdk::impl {

int readNativeScene(const String& path, Scene, Node&, SceneProgress*, bool) {
    logError("Reading native scene files (%s) is not available yet: '%s'.", ::zr::Path::ext(path, true).buf(),
             path.buf());
    return kImportFailed;
}

}  // namespace zr::kesto_sdk::impl
