// Unpacking a ".usdz" archive before it is opened. The folder comes from the global node's
// usdzTempDir, which a scene file may carry: it may name an existing folder, or a new folder
// given relative to the current folder (or below the temporary or user folder); the archive
// is unpacked into a subfolder named after it, through the core's zip reader, which keeps every
// entry inside that folder. The temporary choice is a private folder made for this read.

#include "core/platform/FileSystem.h"
#include "core/platform/Log.h"
#include "core/platform/Path.h"
#include "core/platform/StandardDirs.h"
#include "core/platform/Zip.h"
#include "kesto_sdk/import/UsdImporter.h"
#include "kesto_sdk/scene/HandleInputs.h"

namespace zr::kesto_sdk::impl {

namespace {

using FilePath = ::zr::Path;

// True when the normalised `path` lies below the folder `dir`.
bool isBelow(const String& path, const String& dir) {
    if (dir.isEmpty()) return false;
    const String base = FilePath::normalize(dir);
    return path.startsWith(base.endsWith("/") ? base : base + "/");
}

// A folder the read may create: relative without "..", or absolute below the temporary or the
// user folder.
bool mayCreate(const String& text) {
    const String normalized = FilePath::normalize(text);
    for (const String& piece : normalized.split('/', true))
        if (piece == "..") return false;
    if (!FilePath::hasRoot(normalized)) return true;
    String user;
    return isBelow(normalized, fs::tempDir()) || (fs::findKestoUserDir(user) && isBelow(normalized, user));
}

}  // namespace

String UsdImporter::usdzOutputDir(bool& refused) {
    refused = false;
    const String fileName = inputFile.file(true);
    String text;
    const Node global = scene.global(false);
    if (const Input choice = global ? inputNamed(global, "usdzTempDir") : Input()) text = choice.asString(false).trim();

    if (text.isEmpty() || text.compareNoCase("TEMP") == 0) {
        const String base = fs::makePrivateTempDir("kesto-usdz-");
        if (base.isEmpty()) {
            refused = true;
            return String();
        }
        return FilePath::join(base, fileName);
    }
    if (text.compareNoCase("RES") == 0) return FilePath::join(FilePath::join(directory, "res"), fileName);
    if (FilePath::isDir(text, true)) return FilePath::join(text, fileName);

    String shown = FilePath::normalize(text);
    if (text[0] == '.') {
        const String fromCurrent = FilePath::normalize(fs::currentDir() + text.substring(1));
        if (fromCurrent != shown) shown = shown + String(" [") + fromCurrent + "]";
    }
    logInfo("USD: Creating output dir: %s", shown.buf());
    if (!mayCreate(text) || !fs::mkDir(text)) {
        logError("USD: Invalid usdzTempDir: %s", shown.buf());
        refused = true;
        return String();
    }
    return FilePath::join(text, fileName);
}

int UsdImporter::unpackUsdz(String& fileToOpen) {
    bool refused = false;
    const String outDir = usdzOutputDir(refused);
    if (refused) {
        removeDelegate();
        return 1;
    }
    const String canonicalOut = FilePath::canonical(outDir);
    const String shownCanonical = FilePath::isAbs(outDir) ? String() : String(" [") + canonicalOut + "]";
    logInfo("USD: Unzipping to %s%s", outDir.buf(), shownCanonical.buf());
    fs::mkDir(outDir);
    const StringVector files = fs::readZip(fileToOpen, outDir, [](fs::ZipProgress) {});
    if (files.empty()) {
        logError("USD: %s", "Zero files were found in the USDZ.");
        removeDelegate();
        return 1;
    }
    logInfo("USD: Unzipped %d files.", int(files.size()));
    StringVector candidates;
    for (const String& file : files) {
        if (file.endsWith(".usd", true) || file.endsWith(".usda", true) || file.endsWith(".usdc", true))
            candidates.push_back(file);
    }
    if (candidates.empty()) {
        logError("USD: %s", "Failed to find a candidate USD/USDC/USDA file in the USDZ.");
        removeDelegate();
        return 1;
    }
    unpackedArchive = FilePath::canonical(fileToOpen);
    unpackedDir = FilePath::canonical(outDir);
    if (candidates.size() == 1) {
        fileToOpen = candidates[0];
        logInfo("USD: Found USD file: %s", fileToOpen.buf());
    }
    return 0;
}

}  // namespace zr::kesto_sdk::impl
