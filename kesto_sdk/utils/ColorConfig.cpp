// Finding the OCIO configuration to use, and looking colour-space names up.

#include "kesto_sdk/api/ColorConfig.h"

#include "core/platform/Environment.h"
#include "core/platform/File.h"
#include "core/platform/Path.h"
#include "core/platform/StandardDirs.h"
#include "kesto_sdk/modules/ColorModule.h"
#include "kesto_sdk/utils/ColorConfigCaches.h"

namespace zr::kesto_sdk {

namespace {

// ---- Discovery. Each step tests or fills `found` and leaves its message in `status`; true when
// it found a configuration file. ----

// The configuration file the caller named.
bool ocioConfigFromFile(const String& config, zr::Path& found, String& status) {
    zr::Path path(config, true);
    if (path.isFile()) {
        found = path;
        status = String::format("Using specified OCIO config: %s", path.canonical().buf());
        return true;
    }
    status = String::format("The specified OCIO config file was not found: %s", path.normalized().buf());
    return false;
}

// The environment variable the caller named: bare, as "$NAME" or as "%NAME%".
bool ocioConfigFromNamedEnvVar(const String& config, zr::Path& found, String& status) {
    const String name = config.trimChars("$%", "%");
    if (name.isEmpty()) return false;
    const String value = os::getEnv(name);
    if (value.isEmpty()) {
        status = String::format("'%s' env var not set, will use built-in color spaces.", name.buf());
        return false;
    }
    zr::Path path(value, true);
    if (path.isFile()) {
        found = path;
        status = String::format("Using %s according to the '%s' env var.", path.canonical().buf(), name.buf());
        return true;
    }
    status = String::format("Error: no OCIO config found at '%s' env var path: %s", name.buf(),
                            path.normalized().buf());
    return false;
}

// The file that "ocio.txt" in the user directory names. Looking never creates the directory.
bool ocioConfigFromOcioTxt(zr::Path& found, String& status) {
    String userDir;
    if (!fs::findKestoUserDir(userDir)) return false;
    zr::Path listing(zr::Path::join(userDir, "ocio.txt"), true);
    if (!listing.isFile()) return false;
    File file;
    if (!file.open(listing.input(), File::Read, File::Text)) {
        status = String::format("Error: found %s but failed to open it for reading.", listing.canonical().buf());
        return false;
    }
    zr::Path path(file.read().trim(), true);
    if (path.isFile()) {
        found = path;
        status = String::format("Using OCIO config %s according to %s.", path.canonical().buf(),
                                listing.canonical().buf());
        return true;
    }
    status = String::format("Error: read %s but could not find the OCIO config it specifies: %s",
                            listing.canonical().buf(), path.normalized().buf());
    return false;
}

// The file the OCIO variable names.
bool ocioConfigFromEnvVar(zr::Path& found, String& status) {
    zr::Path path(os::getEnv("OCIO"), true);
    if (!path.isFile()) return false;
    found = path;
    status = String::format("Using %s according to the 'OCIO' env var.", path.canonical().buf());
    return true;
}

// Points the process-wide configuration at `path` (the built-in one when empty); without the
// colour management module nothing loads and `error` says so.
bool resetColorConfig(const String& path, bool takeBuiltIns, String& error) {
    if (const impl::ColorModule* module = impl::colorModule()) return module->resetConfig(path, takeBuiltIns, error);
    error = "the colour management module could not be loaded";
    return false;
}

// Applies the configuration a step found: its status when it loaded; otherwise a status that says
// it did not (the configuration in use stays).
String applyFound(const String& path, const String& status) {
    String error;
    if (resetColorConfig(path, false, error)) return status;
    return String::format("Error: failed to load the OCIO config %s: %s", path.buf(), error.buf());
}

String loadOcioConfigSteps(const String& config) {
    if (config.startsWith("ocio://", true))
        return applyFound(config, String::format("Using specified OCIO config: %s", config.buf()));
    String status;
    zr::Path found;
    if (!config.isEmpty() &&
        (ocioConfigFromFile(config, found, status) || ocioConfigFromNamedEnvVar(config, found, status)))
        return applyFound(found.canonical(), status);
    if (ocioConfigFromOcioTxt(found, status) || ocioConfigFromEnvVar(found, status))
        return applyFound(found.canonical(), status);
    if (status.isEmpty()) status = "No OCIO config found, will use built-in color spaces.";
    String error;
    resetColorConfig(String(), true, error);
    return status;
}

bool isEightBitExtension(const String& ext) {
    return ext == "png" || ext == "jpg" || ext == "tga" || ext == "bmp";
}

}  // namespace

String ColorConfig::loadOcioConfig(String config) {
    try {
        return loadOcioConfigSteps(config);
    } catch (...) {
        return "Error: failed to load the OCIO config, will use the current color spaces.";
    }
}

String ColorConfig::findColorSpace(String name) {
    const String wanted = name.trim();
    if (wanted.compareNoCase("linear") == 0) return "linear";
    const StringVector list = colorSpaces();
    for (uint64_t i = 0; i < list.size(); ++i)
        if (list[i].trim().compareNoCase(wanted) == 0) return list[i];
    return String();
}

StringVector ColorConfig::colorSpaces() {
    const impl::ColorModule* module = impl::colorModule();
    return module ? module->colorSpaces() : impl::builtInColorSpaces();
}

String ColorConfig::parseColorSpace(String text, bool byExtension) {
    try {
        // The configurations first; without the module neither names anything.
        if (const impl::ColorModule* module = impl::colorModule()) {
            const String name = module->parseColorSpace(text);
            if (!name.isEmpty()) return name;
        }
        if (!byExtension) return String();
        return isEightBitExtension(zr::Path::ext(text, false).toLower(true)) ? String("sRGB") : String("linear");
    } catch (...) {
        return String();
    }
}

// Defined here, in the library, so that the colour module shares it.
impl::ColorConfigCaches& impl::colorConfigCaches() {
    static ColorConfigCaches caches;
    return caches;
}

}  // namespace zr::kesto_sdk
