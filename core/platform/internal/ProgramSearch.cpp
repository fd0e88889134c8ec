/*
 * Walks the PATH entries in order. It returns the first absolute entry joined by "/" to the name
 * that stats as a regular file and passes the execute-access check.
 */
#include "core/platform/internal/ProgramSearch.h"

#include <sys/stat.h>
#include <unistd.h>

#include "core/platform/Environment.h"

namespace zr::impl {

zr::String findProgram(const char* name) {
    for (const zr::String& dir : os::getPath().split(':', true)) {
        if (dir[0] != '/') continue;
        zr::String candidate = dir + "/" + name;
        struct stat st;
        if (::stat(candidate.buf(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.buf(), X_OK) == 0)
            return candidate;
    }
    return zr::String();
}

}  // namespace zr::impl
