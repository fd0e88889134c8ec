#include "core/platform/Environment.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/platform/Log.h"
#include "core/platform/internal/OsCall.h"

extern char** environ;

namespace zr::os {

namespace {

// Taken before the current-error lock, never after it. Never destroyed.
std::mutex& envLock() {
    static std::mutex* lock = new std::mutex();
    return *lock;
}

// Counts the changes made here: caches of what the environment says compare it.
std::atomic<uint64_t> g_generation{0};

// The value is copied while the lock is held: a later setenv may free the text getenv
// pointed at.
String readLocked(const String& name) {
    return String(impl::osCall("getEnv", [&] { return ::getenv(name.buf()); }));
}

}  // namespace

String getEnv(String name) {
    if (name.isEmpty()) return String();
    std::lock_guard<std::mutex> guard(envLock());
    return readLocked(name);
}

int64_t setEnv(String name, String value, bool overwrite) {
    if (name.isEmpty()) return -1;
    // The test of `overwrite` and the write are one step for other threads.
    std::lock_guard<std::mutex> guard(envLock());
    if (!overwrite && !readLocked(name).isEmpty()) return 0;
    int rc = impl::osCall("setEnv", [&] {
        return value.isEmpty() ? ::unsetenv(name.buf()) : ::setenv(name.buf(), value.buf(), 1);
    });
    g_generation.fetch_add(1);  // after the change, so a reader that saw the old count reads again
    return rc == 0 ? 0 : -1;
}

uint64_t envGeneration() { return g_generation.load(); }

void noteEnvChanged() { g_generation.fetch_add(1); }

int64_t unsetEnv(String name) { return setEnv(name, String(), true); }

int64_t putEnv(String assignment) {
    int equals = assignment.find('=');
    if (equals <= 0) {
        logError("Expected 'name=value' input for putEnv, got '%s'.", assignment.buf());
        return -1;
    }
    String name = assignment.left(uint64_t(equals));
    String value = assignment.substring(uint64_t(equals) + 1);
    return value.isEmpty() ? unsetEnv(name) : setEnv(name, value, true);
}

StringVector env() {
    StringVector list;
    std::lock_guard<std::mutex> guard(envLock());
    for (char** entry = environ; entry && *entry; ++entry) list.push_back(String(*entry));
    return list;
}

String getPath() { return getEnv("PATH"); }

int64_t setPath(String value) { return setEnv("PATH", value, true); }

}  // namespace zr::os
