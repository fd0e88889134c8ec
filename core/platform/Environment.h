#pragma once

#include <cstdint>

#include "core/Api.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"

// Environment variables of the process. Every read and write made here is serialised by one
// lock; code that calls getenv or setenv directly on another thread is not, so a host that
// changes the environment should do it through these functions. An empty value counts as
// unset. Each call records its outcome in the current error (OsError.h).

namespace zr::os {

/// The value of variable `name`; empty when it is unset, empty, or `name` is empty.
ZR_API String getEnv(String name);
/// Sets `name` to `value` (an empty value removes it); with `overwrite` false a non-empty
/// value is kept. 0 on success (a kept value included), -1 on failure (empty name, a name
/// holding '=', ...), the current error telling why.
ZR_API int64_t setEnv(String name, String value, bool overwrite);
/// Removes `name`: setEnv(name, "", true).
ZR_API int64_t unsetEnv(String name);
/// Sets or, with nothing after the '=', removes the variable of a "name=value" text; -1 with
/// a logged error when the text has no name before its first '='.
ZR_API int64_t putEnv(String assignment);
/// Every variable as a "name=value" text, in the environment's own order.
ZR_API StringVector env();
/// A count that grows with every change made through these functions (and noteEnvChanged):
/// what is read from the environment stays valid while it stays the same.
ZR_API uint64_t envGeneration();
/// Tells the readers that cache environment values that code changed the environment directly
/// (setenv, unsetenv).
ZR_API void noteEnvChanged();
/// getEnv("PATH").
ZR_API String getPath();
/// setEnv("PATH", value, true).
ZR_API int64_t setPath(String value);

}  // namespace zr::os
