#pragma once

#include "core/Api.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"

// Native libraries: loading, symbol lookup and release. The library's own module (an empty
// name, or a null module) is the shared object this library was loaded from; a symbol not
// found there is then looked up among everything loaded globally, so a host executable that
// exports it (linked with -rdynamic) is found too. Each call records its outcome in the
// current error (OsError.h) under "dlOpen", "dlSym" or "dlClose".

/// A loaded module. Opaque: only ever handled by pointer.
struct HINSTANCE__;

namespace zr::os {

/// The loaded module `name`, or null on failure. An empty name gives the library's own module
/// at once (the current error untouched). A bare name is looked for in `searchDirs` first, in
/// order (an entry naming a file stands for its directory), then the system's way; the
/// environment is not changed. Entries that are no directory are listed at the end of the
/// current error's message after " dlOpen search dirs not found: ".
ZR_API HINSTANCE__* dlOpen(String name, StringVector searchDirs);

/// The address of the exported symbol `name` of `module` (of the own module, then the global
/// scope, when `module` is null or the own module); null when there is none.
ZR_API void* dlSym(String name, HINSTANCE__* module);

/// Releases a module loaded by dlOpen; true when it was released, and for null and the own
/// module, which are left alone.
ZR_API bool dlClose(HINSTANCE__* module);

}  // namespace zr::os
