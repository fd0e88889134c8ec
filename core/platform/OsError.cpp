#include "core/platform/OsError.h"

#include <cerrno>
#include <cstring>
#include <mutex>

namespace zr::os {

namespace {

// Never destroyed: a wrapper called while the process exits still finds it.
struct Record {
    std::mutex lock;  // taken after the environment lock, never held while logging
    ErrorInfo info;
};

Record& record() {
    static Record* r = new Record();
    return *r;
}

// strerror_r comes in two forms (GNU returns the text, XSI fills the buffer).
[[maybe_unused]] const char* pickText(const char* text, const char*) { return text; }
[[maybe_unused]] const char* pickText(int rc, const char* buffer) { return rc == 0 ? buffer : nullptr; }

String systemText(int code) {
    char buffer[256] = {};
    const char* text = pickText(strerror_r(code, buffer, sizeof buffer), buffer);
    if (!text) return String::format("Error in strerror_r for code %i.", code);
    return String(text);
}

void store(int64_t code, const String& caller, const String& message) {
    Record& r = record();
    std::lock_guard<std::mutex> guard(r.lock);
    r.info.code = code;
    r.info.caller = caller;
    r.info.message = message;
}

}  // namespace

void captureCurrentError(String caller) {
    int code = errno;  // first, before anything can change it
    String text = systemText(code).trim(true, true);
    store(code, caller, text);
}

void setCurrentError(int64_t code, String caller, String message) {
    store(code, caller, message.trim(true, true));
}

void clearCurrentError() {
    String empty;
    Record& r = record();
    {
        std::lock_guard<std::mutex> guard(r.lock);
        r.info.code = 0;
        r.info.caller = empty;
        r.info.message = empty;
    }
    errno = 0;
}

ErrorInfo currentError() {
    Record& r = record();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.info;
}

int64_t currentErrorCode() { return currentError().code; }

String currentErrorCaller() { return currentError().caller; }

String currentErrorMessage() { return currentError().message; }

}  // namespace zr::os
