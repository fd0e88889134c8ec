/*
 * Keeps each extension list in a function-local static, hands each caller a duplicate of it, and
 * answers whether a path is of a kind by matching the path's extension against that kind's list.
 */
#include "kesto_sdk/scene/FileTypes.h"

#include "core/platform/Path.h"

namespace zr::kesto_sdk::impl {

namespace {

bool extensionIn(const String& path, const StringVector& list) {
    // Both true arguments follow the declared contract: the extension comes with its dot and is
    // compared ignoring case, so "a.KSZ" matches ".ksz".
    return list.contains(::zr::Path::ext(path, true), true);
}

}  // namespace

StringVector sceneExtensions() {
    static const StringVector list{".ksa", ".ksx", ".ksz"};
    return list.dup();
}

StringVector usdExtensions() {
    static const StringVector list{".usd", ".usda", ".usdc", ".usdz", ".abc"};
    return list.dup();
}

StringVector importExtensions() {
    static const StringVector list{".3ds", ".blend", ".dae", ".fbx", ".obj", ".stl"};
    return list.dup();
}

bool isNativeSceneFile(const String& path) {
    return extensionIn(path, sceneExtensions());
}
bool isUsdFile(const String& path) {
    return extensionIn(path, usdExtensions());
}
bool isAssimpFile(const String& path) {
    return extensionIn(path, importExtensions());
}

}  // namespace zr::kesto_sdk::impl
