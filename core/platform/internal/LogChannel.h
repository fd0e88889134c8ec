#pragma once

#include <cstdint>

#include "core/Api.h"
#include "core/platform/Log.h"
#include "core/values/String.h"

namespace zr::impl {

/// The state machine behind the zr::log functions: duplicate and empty-message dropping, the
/// start-up queue and its replay, the subscriber table and the delivery to subscribers. The
/// process has one (process()); tests build their own to start from a fresh state.
class ZR_API LogChannel {
public:
    /// How many start-up messages are kept for the replay; older ones are dropped and the
    /// replay begins with one warning that says how many.
    static constexpr uint64_t kDefaultQueueLimit = 1000;

    explicit LogChannel(uint64_t queueLimit = kDefaultQueueLimit);
    ~LogChannel();
    LogChannel(const LogChannel&) = delete;
    LogChannel& operator=(const LogChannel&) = delete;

    /// The process-wide channel. It is never destroyed, so code that logs while the process
    /// exits (static destructors, late threads) still finds it.
    static LogChannel& process();

    /// The central entry: drops repeats and empty texts, then queues and prints the message
    /// (start-up), delivers it to the subscribers, or prints it when nobody is subscribed.
    void log(LogType type, const zr::String& text);

    void subscribe(void* ctx, LogCallback callback);
    /// Returns once no call to the subscriber of `ctx` is running on another thread (unless
    /// the calling thread is itself inside such a call).
    void unsubscribe(void* ctx);
    /// Replays the queue once, with the channel's lock held, and ends start-up.
    void flush();

    /// True once flush() has run.
    bool isStartupFinished() const;
    /// The number of registered subscribers.
    uint64_t subscriberCount() const;

    void setLogFileName(const zr::String& path);
    /// The name given to openLogFile; empty when none was given.
    zr::String logFileName() const;

private:
    struct State;
    State* m_state;
};

}  // namespace zr::impl
