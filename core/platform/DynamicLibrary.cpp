// Native libraries through dlopen. Search directories apply to one load only: each is tried
// as "dir/name" in order, so the environment (which other threads may be reading) is never
// changed.

#include "core/platform/DynamicLibrary.h"

#include <dlfcn.h>

#include <cerrno>

#include "core/platform/OsError.h"
#include "core/platform/Path.h"

namespace zr::os {

namespace {

// Found once: the shared object that holds this function, held open for the process's life.
void* ownModule() {
    static void* const handle = [] {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&ownModule), &info) != 0 && info.dli_fname) {
            if (void* self = dlopen(info.dli_fname, RTLD_NOLOAD | RTLD_LAZY)) return self;
        }
        // Linked into the executable itself: the program's own handle.
        return dlopen(nullptr, RTLD_LAZY);
    }();
    return handle;
}

HINSTANCE__* asModule(void* handle) { return static_cast<HINSTANCE__*>(handle); }

// Records a dl* call's outcome: success, or dlerror's text with `code`, the errno the call
// left (ENOENT when the loader set none).
void recordOutcome(const char* caller, bool ok, int code, String suffix = String()) {
    if (ok) {
        setCurrentError(0, caller, suffix);
        return;
    }
    const char* text = dlerror();
    setCurrentError(code != 0 ? code : ENOENT, caller, String(text ? text : "unknown error") + suffix);
}

bool hasSeparator(const String& text) { return text.contains('/') || text.contains('\\'); }

}  // namespace

HINSTANCE__* dlOpen(String name, StringVector searchDirs) {
    if (name.isEmpty()) return asModule(ownModule());

    StringVector found;
    String missing;
    for (const String& entry : searchDirs) {
        Path place(entry, true);
        if (place.isFile()) place = Path(place.dir(), true);
        if (place.isDir()) {
            found.push_back(place.canonical());
        } else {
            if (!missing.isEmpty()) missing += ",";
            missing += entry;
        }
    }

    dlerror();
    void* handle = nullptr;
    int code = 0;
    bool tried = false;
    // A bare name is looked for in the search directories; the first one that holds it gives
    // the answer, whether the load then succeeds or not.
    if (!hasSeparator(name)) {
        for (const String& dir : found) {
            String candidate = Path::join(dir, name);
            if (!Path::isFile(candidate, true)) continue;
            clearCurrentError();
            handle = dlopen(candidate.buf(), RTLD_NOW | RTLD_LOCAL);
            code = errno;
            tried = true;
            break;
        }
    }
    if (!tried) {
        String path = Path::normalize(name);
        clearCurrentError();
        handle = dlopen(path.buf(), RTLD_NOW | RTLD_LOCAL);
        code = errno;
    }
    String suffix = missing.isEmpty() ? String() : String::format(" dlOpen search dirs not found: %s", missing.buf());
    recordOutcome("dlOpen", handle != nullptr, code, suffix);
    return asModule(handle);
}

void* dlSym(String name, HINSTANCE__* module) {
    void* own = ownModule();
    void* handle = module ? static_cast<void*>(module) : own;
    clearCurrentError();
    dlerror();
    void* address = handle ? dlsym(handle, name.buf()) : nullptr;
    if (!address && handle == own) {
        dlerror();
        address = dlsym(RTLD_DEFAULT, name.buf());
    }
    recordOutcome("dlSym", address != nullptr, errno);
    return address;
}

bool dlClose(HINSTANCE__* module) {
    if (!module || module == asModule(ownModule())) return true;
    clearCurrentError();
    dlerror();
    bool ok = dlclose(module) == 0;
    recordOutcome("dlClose", ok, errno);
    return ok;
}

}  // namespace zr::os
