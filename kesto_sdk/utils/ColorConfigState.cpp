#include "kesto_sdk/utils/internal/ColorConfigState.h"

#include <atomic>
#include <mutex>
#include <string>

#include <OpenColorIO/OpenColorIO.h>

#include "core/platform/Log.h"
#include "kesto_sdk/utils/ColorConfigCaches.h"
#include "kesto_sdk/modules/ColorModule.h"

namespace zr::kesto_sdk {

namespace impl {

namespace {

// The configuration in use; read and replaced only under colorConfigCaches().mutex, which also
// guards the colour-space list made from it.
std::shared_ptr<const OIIO::ColorConfig> g_config;

std::atomic<bool> g_ocioQuiet{false};

// A new configuration loaded from `path`, with the text of what went wrong, if anything. The
// configuration reports a failed load through its own error, not OpenImageIO's global one.
std::shared_ptr<OIIO::ColorConfig> loadConfig(const String& path, std::string& error) {
    try {
        auto config = std::make_shared<OIIO::ColorConfig>(OIIO::string_view(path.buf(), path.len()));
        error = config->geterror();
        return config;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown error";
    }
    return nullptr;
}

// The configuration in use, made on first use; colorConfigCaches().mutex is held.
const std::shared_ptr<const OIIO::ColorConfig>& currentLocked() {
    if (!g_config) {
        quietOcioLogging();
        std::string ignored;  // without the studio configuration the built-in spaces serve
        g_config = loadConfig(kBuiltInOcioConfig, ignored);
        if (!g_config) g_config = std::make_shared<OIIO::ColorConfig>(OIIO::string_view(kBuiltInOcioConfig));
    }
    return g_config;
}

bool excludedName(const String& name) { return name == "default" || name == "rgb" || name == "RGB"; }

// Fills the empty colour-space list; colorConfigCaches().mutex is held.
void fillColorSpacesLocked(StringVector& list) {
    list = builtInColorSpaces();
    quietOcioLogging();
    const OIIO::ColorConfig& config = *currentLocked();
    const int count = config.getNumColorSpaces();
    for (int i = 0; i < count; ++i) {
        const char* text = config.getColorSpaceNameByIndex(i);
        if (!text) continue;
        const String name(text);
        if (!excludedName(name) && !list.contains(name, true)) list.push_back(name);
    }
}

}  // namespace

void quietOcioLogging() {
    if (g_ocioQuiet.exchange(true)) return;
    OCIO_NAMESPACE::SetLoggingLevel(OCIO_NAMESPACE::LOGGING_LEVEL_NONE);
}

std::shared_ptr<const OIIO::ColorConfig> oiioColorConfig() {
    ColorConfigCaches& caches = colorConfigCaches();
    std::lock_guard<std::mutex> lock(caches.mutex);
    return currentLocked();
}

bool resetColorConfig(const String& path, bool takeBuiltIns, String& error) {
    const String target = path.isEmpty() ? String(kBuiltInOcioConfig) : path;
    // Loading can take long: the new configuration is made without the lock, beside the one in use.
    std::string failure;
    std::shared_ptr<OIIO::ColorConfig> loaded = loadConfig(target, failure);
    const bool ok = loaded && failure.empty();
    error = String(failure.data(), failure.size());
    // Falling back to the built-in spaces is no failure, even when OpenColorIO has no studio
    // configuration to give.
    if (!ok && !takeBuiltIns && !error.isEmpty()) logError("OIIO failed to reset OCIO: %s", error.buf());
    quietOcioLogging();

    ColorConfigCaches& caches = colorConfigCaches();
    std::lock_guard<std::mutex> lock(caches.mutex);
    if (loaded && (ok || takeBuiltIns)) g_config = std::move(loaded);
    // Every name list made from the configuration is made again from the one now in use.
    caches.colorSpaces.clear();
    caches.displays.clear();
    caches.views.clear();
    caches.looks.clear();
    caches.aliases = {};
    fillColorSpacesLocked(caches.colorSpaces);
    return ok;
}

StringVector colorSpaceList() {
    try {
        ColorConfigCaches& caches = colorConfigCaches();
        std::lock_guard<std::mutex> lock(caches.mutex);
        if (caches.colorSpaces.empty()) fillColorSpacesLocked(caches.colorSpaces);
        return caches.colorSpaces.dup();
    } catch (...) {
        return builtInColorSpaces();
    }
}

}  // namespace impl

}  // namespace zr::kesto_sdk
