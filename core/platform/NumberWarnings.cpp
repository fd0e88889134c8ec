#include "core/values/internal/NumberWarnings.h"

#include "core/platform/Log.h"

namespace zr::impl {

// The number readers (core/values) sit below the logging channel: they declare this one way
// out to it, and the platform floor, which holds the log, defines it.
void warnNarrowed(const char* text, const char* word, const char* shown) {
    logWarning("Narrowed %s to %s (%s).", text, word, shown);
}

}  // namespace zr::impl
