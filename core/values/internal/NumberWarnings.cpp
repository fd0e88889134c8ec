#include "core/values/internal/NumberWarnings.h"

#include <cstdio>

namespace zr::impl {

// The number readers sit below the logging channel; this is their one way out to it.
void warnNarrowed(const char* text, const char* word, const char* shown) {
    std::fprintf(stderr, "Narrowed %s to %s (%s).\n", text, word, shown);
}

}  // namespace zr::impl
