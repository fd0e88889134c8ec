#pragma once

#include <cstdint>

#include "core/Api.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"

// Starting programs and opening documents. Programs are started with an argument vector, never
// through a shell: every argument reaches the program as one argument, blanks and all. Each
// call records its outcome in the current error (OsError.h) under "execV" or "openPath".

namespace zr::os {

/// Starts the program `path` (not looked up on PATH) with `args` after its own name and the
/// entries of `env` ("name=value"; the caller's environment when empty) less those beginning
/// with "QT_" in any case, inheriting only the standard streams. With `wait`: the program's
/// exit code (128 + the signal number when a signal ended it). Without: 0 while it runs, its
/// exit code when it has already ended. The system's error code when it cannot be started.
ZR_API int64_t execV(String path, StringVector args, bool wait, StringVector env);

/// Whether starting `path` needs elevated rights: always false here, where programs start
/// with the caller's rights.
ZR_API bool needsElevation(String path);

/// True when the file or web address `path` was handed to the desktop's default application
/// (through xdg-open); false with the reason in `error` otherwise, xdg-open missing included.
ZR_API bool openPath(String path, String& error);

}  // namespace zr::os
