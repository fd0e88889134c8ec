// Package modules through dlopen, found from the library's own location (dladdr), never
// through the loader's search path.

#include "core/platform/PackageModule.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "core/platform/Path.h"

namespace zr::os {

namespace {

// The canonical folder of the shared object that holds this function, found once.
const String& libraryDir() {
    static const String dir = [] {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&libraryDir), &info) == 0 || !info.dli_fname) return String();
        // The loader may have recorded a relative name; the module must not depend on the
        // working directory of a later moment.
        char resolved[PATH_MAX];
        if (!realpath(info.dli_fname, resolved)) return String();
        return Path::dir(String(resolved), false);
    }();
    return dir;
}

}  // namespace

String packageModulePath(const char* file) {
    const String& dir = libraryDir();
    if (dir.isEmpty()) return String();
    return Path::join(Path::join(dir, kPackageModuleFolder), file);
}

void* openPackageModule(const char* file, const char* factory, String& why) {
    const String path = packageModulePath(file);
    if (path.isEmpty()) {
        why = "the library's own location is unknown";
        return nullptr;
    }
    dlerror();
    // Held open for the life of the process: the tables it hands out point into it.
    void* handle = dlopen(path.buf(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* text = dlerror();
        why = String(text ? text : "it could not be opened");
        return nullptr;
    }
    void* address = dlsym(handle, factory);
    if (!address) {
        why = String::format("%s has no symbol %s", path.buf(), factory);
        return nullptr;
    }
    return address;
}

}  // namespace zr::os
