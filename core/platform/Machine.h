#pragma once

#include "core/Api.h"
#include "core/values/String.h"

// Small facts about and requests to the machine the host runs on.

namespace zr::os {

/// The machine's host name; "unknown" when it cannot be read.
ZR_API String machineName();
/// Rings the terminal bell when standard error is a terminal; does nothing otherwise.
ZR_API void beep();
/// Sets the process-wide high-priority preference (the library only stores it).
ZR_API void enableHighPriority();
/// Clears the high-priority preference.
ZR_API void disableHighPriority();
/// The high-priority preference; false until enableHighPriority().
ZR_API bool useHighPriority();
/// Does nothing: there is no app nap here.
ZR_API void enableAppNap();
/// Does nothing: there is no app nap here.
ZR_API void disableAppNap();
/// False: the library never runs under a translation layer here.
ZR_API bool runningOnRosetta();

}  // namespace zr::os
