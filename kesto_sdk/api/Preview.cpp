/*
 * Finds or makes the preview scene in the user's preview folder, named after the library version
 * so that each version keeps its own files. A scene file already beside the archive is returned at
 * once. Otherwise the archive is written from the copy built into the library when it is absent,
 * then read through a Scene whose location is returned.
 */
#include "kesto_sdk/api/Preview.h"

#include "core/platform/Compression.h"
#include "core/platform/File.h"
#include "core/platform/Log.h"
#include "core/platform/Path.h"
#include "core/platform/StandardDirs.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/api/Sdk.h"
#include "kesto_sdk/scene/BuiltInPreview.h"

namespace zr::kesto_sdk {

String previewPath() {
    String dir;
    if (!fs::getKestoPreviewDir(dir, true)) {
        logError("Unable to find preview KSZ: failed to find/create preview directory.");
        return String();
    }
    const String archive = ::zr::Path::join(dir, String::format("preview-%s.ksz", kestoSdkVersion().toString().buf()));
    const String scene = ::zr::Path::changeExt(archive, String("ksx"));
    // The ".ksx" beside the archive wins: once it exists, neither the archive nor the reader is
    // touched again.
    if (::zr::Path::isFile(scene, true)) return scene;

    if (!::zr::Path::isFile(archive, true)) {
        const ds::Vector<unsigned char>& bytes = impl::builtInPreviewKsz();
        File file;
        // Written beside its place and renamed over it when whole: a failed write leaves nothing
        // a later call would take for the archive.
        if (!file.openReplaceBinary(archive)) {
            logError("Unable to find preview KSZ: failed to open '%s' for writing.", archive.buf());
            return String();
        }
        // An empty built-in copy counts as a failed write, and every failure takes discard()
        // rather than close().
        if (bytes.size == 0 || !file.write(bytes, Compression::None) || !file.close()) {
            file.discard();
            logError("Unable to find preview KSZ: failed to write data to '%s'.", archive.buf());
            return String();
        }
    }

    Scene reader;
    reader.loadDefs(String());
    if (!reader.read(archive, false, nullptr)) {
        logError("Unable to find preview KSZ: failed to read '%s'.", archive.buf());
        return String();
    }
    return reader.location(true);
}

}  // namespace zr::kesto_sdk
