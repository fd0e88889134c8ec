#pragma once

// The process-wide colour configuration behind ColorConfig: one OpenImageIO colour
// configuration, replaced whole when another is applied, and the colour-space list made from it.
// Part of the colour management module (ColorModule.h).

#include <memory>

#include <OpenImageIO/color.h>

#include "core/Api.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"

namespace zr::kesto_sdk::impl {

/// The name the configuration is made from on first use and falls back to:
/// "ocio://studio-config-latest". OpenColorIO builds without built-in configurations leave
/// OpenImageIO's built-in colour spaces in its place.
inline constexpr const char* kBuiltInOcioConfig = "ocio://studio-config-latest";

/// The configuration in use, made on first use from kBuiltInOcioConfig. Holders keep it alive
/// while another is applied.
ZR_API std::shared_ptr<const OIIO::ColorConfig> oiioColorConfig();

/// Loads `path` (kBuiltInOcioConfig when empty) into a new configuration and, when it loaded,
/// makes it the one in use; a failure puts its text in `error`, is logged ("OIIO failed to
/// reset OCIO: %s") and keeps the configuration in use, unless `takeBuiltIns` asks for
/// OpenImageIO's built-in colour spaces in that case (then nothing is logged). Then the
/// colour-space list is made again. True when `path` loaded.
ZR_API bool resetColorConfig(const String& path, bool takeBuiltIns, String& error);

/// A copy of the colour-space list, made from the configuration in use when it is empty: the
/// built-in names, then the configuration's (without "default", "rgb", "RGB" and names already
/// listed, ignoring case).
ZR_API StringVector colorSpaceList();

/// Silences OpenColorIO's own logging, once per process, the first time the library uses it.
ZR_API void quietOcioLogging();

}  // namespace zr::kesto_sdk::impl
