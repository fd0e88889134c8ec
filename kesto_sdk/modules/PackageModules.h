#pragma once

// The capabilities that need heavy dependencies live in modules of the package, opened on first
// use (core/platform/PackageModule.h). Each module exports one factory, an extern "C" function
// that answers its table of operations; the library reaches the module only through that table.
// A module that is missing, fails to open or was built for another version of the library gives
// a null table: the operation then fails as it does when its dependency cannot do the work, and
// the log names the module and the reason once per process.

#include <cstdint>

#include "core/Api.h"
#include "KestoBuildInfo.h"

namespace zr::kesto_sdk::impl {

/// The version a module's table must carry: the library's own, so that a module of another
/// build is refused before any of its operations runs.
inline constexpr uint32_t kModuleVersion =
    KESTO_VERSION_MAJOR * 1000000u + KESTO_VERSION_MINOR * 1000u + KESTO_VERSION_PATCH;

/// What every table starts with.
struct ModuleHeader {
    uint32_t version;    ///< kModuleVersion
    uint32_t tableSize;  ///< sizeof the whole table
};

struct SvgModule;
struct ColorModule;
struct ModelModule;
struct HullModule;

/// The SVG drawing module (librsvg and cairo): "kesto_svg.so".
ZR_API const SvgModule* svgModule();
/// The colour management module (OpenImageIO and OpenColorIO): "kesto_color.so".
ZR_API const ColorModule* colorModule();
/// The model import module (Assimp): "kesto_models.so".
ZR_API const ModelModule* modelModule();
/// The convex hull module (qhull): "kesto_hull.so".
ZR_API const HullModule* hullModule();

}  // namespace zr::kesto_sdk::impl

// In the static build (fuzzing) the modules are linked into the library and their factories
// are called directly.
#if defined(KESTO_STATIC_MODULES)
#define KESTO_MODULE_EXPORT extern "C"
#else
#define KESTO_MODULE_EXPORT extern "C" __attribute__((visibility("default")))
#endif
