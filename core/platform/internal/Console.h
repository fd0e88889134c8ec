#pragma once

#include "core/platform/Log.h"
#include "core/values/String.h"

namespace zr::impl {

/// Prints one message on standard output as one line: Info, Warning and Error behind the tags
/// "[INFO]", "[WARN]" and "[ERROR]" (coloured on a terminal); a Custom text that begins with
/// one of these tags as a line of that type; any other Custom text unchanged; Progress (and
/// any other type) not at all.
void writeConsoleLine(LogType type, const zr::String& text);

}  // namespace zr::impl
