/*
 * Linux answers to machine queries: the host name through a wrapped gethostname call, a terminal
 * bell on standard error, a process-wide high-priority flag kept in an atomic, and no-op or
 * constant answers for app nap and translation layers.
 */
#include "core/platform/Machine.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>

#include "core/platform/internal/OsCall.h"

namespace zr::os {

namespace {
std::atomic<bool> g_highPriority{false};
}  // namespace

String machineName() {
    // The buffer is one byte longer than the size passed to gethostname, so its last byte stays
    // zero and a truncated name is still terminated.
    char name[HOST_NAME_MAX + 1] = {};
    int rc = impl::osCall("machineName", [&] { return ::gethostname(name, sizeof name - 1); });
    if (rc != 0 || name[0] == '\0') return String("unknown");
    return String(name);
}

void beep() {
    if (::isatty(STDERR_FILENO)) {
        ssize_t written = ::write(STDERR_FILENO, "\a", 1);
        (void)written;  // a bell that does not ring is no failure
    }
}

void enableHighPriority() { g_highPriority.store(true, std::memory_order_relaxed); }
void disableHighPriority() { g_highPriority.store(false, std::memory_order_relaxed); }
// Relaxed order is enough because the flag guards no other data.
bool useHighPriority() { return g_highPriority.load(std::memory_order_relaxed); }

void enableAppNap() {}
void disableAppNap() {}
bool runningOnRosetta() { return false; }

}  // namespace zr::os
