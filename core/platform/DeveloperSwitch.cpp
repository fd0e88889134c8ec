#include "core/platform/internal/DeveloperSwitch.h"

#include <mutex>

#include "core/platform/Environment.h"

namespace zr::impl {

bool developerSwitch() {
    // Its own mutex, taken before the environment lock; the value never changes once read.
    static std::mutex mutex;
    static bool read = false;
    static bool on = false;
    std::lock_guard<std::mutex> lock(mutex);
    if (!read) {
        on = os::getEnv("KESTO_LOG_DEV") == "1";
        read = true;
    }
    return on;
}

}  // namespace zr::impl
