/*
 * Formats log texts and hands each one to the process-wide LogChannel, which does the repeat and
 * empty-text filtering, the start-up queue and the delivery. The plain forms pass the formatted
 * text as it is, the Ts forms prefix a bracketed time stamp, and the banner, separator and blank
 * line are all sent as Custom.
 */
#include "core/platform/Log.h"

#include "core/platform/internal/LogChannel.h"
#include "core/values/Time.h"

namespace zr {

namespace {

impl::LogChannel& channel() { return impl::LogChannel::process(); }

String stamped(const char* fmt, va_list args) {
    String stamp = sys::Time::now().format(sys::Time::Fmt_KestoDateTime, true);
    // When the stamp differs, the text differs from an identical earlier message, so the channel's
    // repeat check does not drop it.
    return String("[") + stamp + "] " + String::formatv(fmt, args);
}

}  // namespace

void logMessage(LogType type, String text) { channel().log(type, text); }

void logMessagev(LogType type, const char* fmt, va_list args) {
    channel().log(type, String::formatv(fmt, args));
}

void logMessage(LogType type, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    logMessagev(type, fmt, args);
    va_end(args);
}

void logMessageTsv(LogType type, const char* fmt, va_list args) { channel().log(type, stamped(fmt, args)); }

// logInfo, logInfoTs ... logCustomTs: one plain and one time-stamped form per type.
#define ZR_LOG_TYPED_FORMS(T)                  \
    void log##T(const char* fmt, ...) {        \
        va_list args;                          \
        va_start(args, fmt);                   \
        logMessagev(LogType::T, fmt, args);    \
        va_end(args);                          \
    }                                          \
    void log##T##Ts(const char* fmt, ...) {    \
        va_list args;                          \
        va_start(args, fmt);                   \
        logMessageTsv(LogType::T, fmt, args);  \
        va_end(args);                          \
    }
ZR_LOG_TYPED_FORMS(Info)
ZR_LOG_TYPED_FORMS(Warning)
ZR_LOG_TYPED_FORMS(Error)
ZR_LOG_TYPED_FORMS(Custom)
#undef ZR_LOG_TYPED_FORMS

void logBanner(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    String text = String::formatv(fmt, args);
    va_end(args);
    // Centred in 80 columns; a text too long for that gets a short frame instead.
    int64_t pad = (78 - static_cast<int64_t>(text.len())) / 2;
    String banner = pad < 1 ? String("==== ") + text + " ===="
                            : String('=', uint64_t(pad)) + " " + text + " " + String('=', uint64_t(pad));
    channel().log(LogType::Custom, banner);
}

void logSeparator() { channel().log(LogType::Custom, String('=', 80)); }

// The channel records the empty text as the last message and then drops it, so nothing is shown.
void logNewLine() { channel().log(LogType::Custom, String()); }

void subscribeLog(void* ctx, LogCallback callback) { channel().subscribe(ctx, callback); }

void unsubscribeLog(void* ctx) { channel().unsubscribe(ctx); }

void flushStartupMessages() { channel().flush(); }

void openLogFile(String path) { channel().setLogFileName(path); }

void closeLogFile() {
    // Nothing to close: the channel keeps only the name.
}

}  // namespace zr
