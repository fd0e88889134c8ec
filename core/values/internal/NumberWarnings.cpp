#include "core/values/internal/NumberWarnings.h"

#include "core/platform/Log.h"

namespace zr::impl {

// The number readers sit below the logging channel; this is their one way out to it.
void warnNarrowed(const char* text, const char* word, const char* shown) {
    logWarning("Narrowed %s to %s (%s).", text, word, shown);
}

}  // namespace zr::impl
