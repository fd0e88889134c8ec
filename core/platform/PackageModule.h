#pragma once

#include "core/Api.h"
#include "core/values/String.h"

// The package's own modules: shared objects that carry the capabilities with heavy dependencies
// (SVG drawing, colour management, model import, convex hulls). They are installed in the folder
// kPackageModuleFolder beside the library's shared object and opened on first use by their
// absolute path, derived from where the library itself was loaded from; no search path that the
// environment can change is consulted.

namespace zr::os {

/// The folder beside the library's shared object that holds the package's modules.
inline constexpr const char* kPackageModuleFolder = "kesto_sdk_modules";

/// The absolute path of the package's module `file`: kPackageModuleFolder beside the shared
/// object this library was loaded from; empty when that object cannot be found.
ZR_API String packageModulePath(const char* file);

/// Opens the package's module `file` for the rest of the process and answers the address of its
/// exported symbol `factory`; null when the module cannot be opened or lacks the symbol, with
/// the reason in `why`.
ZR_API void* openPackageModule(const char* file, const char* factory, String& why);

}  // namespace zr::os
