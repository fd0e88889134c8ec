// Native scene files reach the dispatcher only from callers other than the scene's read, which
// reads them itself: they go back to the scene (read with its merge flag false, so that the
// dispatcher is never entered again for this file).

#include "kesto_sdk/import/NativeSceneRead.h"

#include "core/platform/Path.h"
#include "kesto_sdk/import/ImportDispatcher.h"

namespace zr::kesto_sdk::impl {

int readNativeScene(const String& path, Scene scene, Node& result, SceneProgress* progress, bool merge) {
    Node node = merge ? Node(scene.import(path, progress, true)) : Node(scene.read(path, false, progress));
    result = node;
    if (node) node.setDisplayName(::zr::Path::file(path, true, true));
    // A file that failed part-way is a failure, even though the scene keeps what it read.
    return node && scene.lastReadSucceeded() ? kImportOk : kImportFailed;
}

}  // namespace zr::kesto_sdk::impl
