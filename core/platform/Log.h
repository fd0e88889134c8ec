#pragma once

#include <cstdarg>
#include <cstdint>

#include "core/Api.h"
#include "core/values/String.h"

// The library's one logging channel. Until the host calls flushStartupMessages(), every message
// is printed on standard output and kept (the latest 1000) for a replay; the
// flush replays them once to the subscribers, and from then on messages go to the subscribers,
// or to standard output while nobody is subscribed. Progress messages are never printed.
// A message whose type and text both equal the previous message's is dropped, and so is an
// empty one.

#ifndef ZR_PRINTF_LIKE
// Lets the compiler check printf-style arguments against their format.
#define ZR_PRINTF_LIKE(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))
#endif

namespace zr {

/// The kind of a message.
enum class LogType : int32_t {
    Info = 0,
    Warning = 1,
    Error = 2,
    Custom = 3,    ///< free text
    Progress = 4,  ///< "value|text", see LogProgress.h
};

/// Text colours of the console.
enum class ConsoleColor {
    Default = 0,  ///< the terminal's own colour
    Red = 1,
    Yellow = 2,
    Cyan = 3,
};

/// A subscriber: `text` is NUL-terminated UTF-8, valid only during the call. After the flush it
/// is called on the logging thread with no lock held, from several threads at once.
using LogCallback = void (*)(void* ctx, LogType type, const char* text);

/// Logs `text` as a message of `type`.
ZR_API void logMessage(LogType type, String text);
/// Logs the printf-style text of `fmt` and its arguments.
ZR_API void logMessage(LogType type, const char* fmt, ...) ZR_PRINTF_LIKE(2, 3);
/// logMessage with an argument list.
ZR_API void logMessagev(LogType type, const char* fmt, va_list args) ZR_PRINTF_LIKE(2, 0);

/// Logs a printf-style text as Info.
ZR_API void logInfo(const char* fmt, ...) ZR_PRINTF_LIKE(1, 2);
/// Logs a printf-style text as Warning.
ZR_API void logWarning(const char* fmt, ...) ZR_PRINTF_LIKE(1, 2);
/// Logs a printf-style text as Error.
ZR_API void logError(const char* fmt, ...) ZR_PRINTF_LIKE(1, 2);
/// Logs a printf-style text as Custom.
ZR_API void logCustom(const char* fmt, ...) ZR_PRINTF_LIKE(1, 2);

/// Logs "[dd-mm-yyyy hh:mm:ss] " (local time, 12-hour clock, no AM/PM) followed by the text.
ZR_API void logMessageTsv(LogType type, const char* fmt, va_list args) ZR_PRINTF_LIKE(2, 0);
/// logInfo with the time stamp of logMessageTsv.
ZR_API void logInfoTs(const char* fmt, ...) ZR_PRINTF_LIKE(1, 2);
/// logWarning with the time stamp of logMessageTsv.
ZR_API void logWarningTs(const char* fmt, ...) ZR_PRINTF_LIKE(1, 2);
/// logError with the time stamp of logMessageTsv.
ZR_API void logErrorTs(const char* fmt, ...) ZR_PRINTF_LIKE(1, 2);
/// logCustom with the time stamp of logMessageTsv.
ZR_API void logCustomTs(const char* fmt, ...) ZR_PRINTF_LIKE(1, 2);

/// Logs the text centred between runs of '=' (about 80 columns) as Custom.
ZR_API void logBanner(const char* fmt, ...) ZR_PRINTF_LIKE(1, 2);
/// Logs 80 '=' as Custom.
ZR_API void logSeparator();
/// Logs an empty Custom message: nothing is shown, but the next message is never a repeat.
ZR_API void logNewLine();

/// Registers `callback` for `ctx`, or replaces the callback of `ctx` keeping its place.
ZR_API void subscribeLog(void* ctx, LogCallback callback);
/// Removes the subscriber of `ctx` (nothing when there is none). On return no call to it is
/// running and none will start, so `ctx` may be destroyed, except when called from inside that
/// subscriber's own callback: then other threads may still be delivering to it. Two callbacks
/// that unsubscribe each other at the same moment wait for each other forever.
ZR_API void unsubscribeLog(void* ctx);
/// Replays the start-up messages to the subscribers once and ends start-up; later calls do
/// nothing.
ZR_API void flushStartupMessages();

/// Records `path` as the log file's name; no file is opened or written (subscribe to keep one).
ZR_API void openLogFile(String path);
/// Does nothing: the library keeps no log file.
ZR_API void closeLogFile();

/// Sets the colour of the text printed next on standard output (only on a terminal).
ZR_API void setConsoleColor(ConsoleColor color);
/// Restores the terminal's own colour (only on a terminal).
ZR_API void resetConsoleColor();

}  // namespace zr
