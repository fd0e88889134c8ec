// Native scene files reach the dispatcher only from callers other than the scene's read, which
// reads them itself: they go straight to the scene's read (with its merge flag false, so that
// the dispatcher is never entered again for this file), not back through the scene's handle.

#include "kesto_sdk/formats/NativeSceneRead.h"

#include <exception>

#include "core/platform/Log.h"
#include "core/platform/Path.h"
#include "kesto_sdk/scene/FileTypes.h"
#include "kesto_sdk/scene/Scene.h"

namespace zr::kesto_sdk::impl {

namespace {

// The scene's read or import of `path`; what it raises is logged under the operation's name, as
// the scene's handle would log it, and reads as nothing read.
interfaces::INode* readOrImport(interfaces::IScene* scene, const String& path, SceneProgress* progress,
                                bool merge) {
    const char* what = merge ? "import" : "read";
    try {
        return merge ? scene->import(path, progress, true) : scene->read(path, false, progress);
    } catch (const std::exception& e) {
        logError("%s: %s", what, e.what());
    } catch (...) {
        logError("%s: unknown exception", what);
    }
    return nullptr;
}

}  // namespace

int readNativeScene(const String& path, kesto_sdk::Scene scene, kesto_sdk::Node& result,
                    SceneProgress* progress, bool merge) {
    interfaces::IScene* target = scene.impl();
    interfaces::INode* node = target ? readOrImport(target, path, progress, merge) : nullptr;
    result = kesto_sdk::Node(node);
    if (node) node->setDisplayName(::zr::Path::file(path, true, true));
    // A file that failed part-way is a failure, even though the scene keeps what it read.
    const auto* own = dynamic_cast<const Scene*>(target);
    return node && own && own->lastReadSucceeded() ? kImportOk : kImportFailed;
}

}  // namespace zr::kesto_sdk::impl
