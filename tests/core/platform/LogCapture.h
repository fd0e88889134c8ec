#pragma once

#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/Log.h"

namespace zr::test {

/// A log subscriber that records every (type, text) it receives.
class LogCapture {
public:
    using Message = std::pair<LogType, std::string>;

    static void callback(void* ctx, LogType type, const char* text) {
        auto* self = static_cast<LogCapture*>(ctx);
        std::lock_guard<std::mutex> guard(self->m_lock);
        self->m_messages.emplace_back(type, text);
    }

    std::vector<Message> messages() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_messages;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const Message& m : messages()) out.push_back(m.second);
        return out;
    }
    /// The texts of the messages of `type`, in order.
    std::vector<std::string> texts(LogType type) const {
        std::vector<std::string> out;
        for (const Message& m : messages())
            if (m.first == type) out.push_back(m.second);
        return out;
    }
    void clear() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_messages.clear();
    }

private:
    mutable std::mutex m_lock;
    std::vector<Message> m_messages;
};

/// Subscribes a capture to the process-wide log for the lifetime of the object, after ending
/// start-up, and makes sure the next message cannot count as a repeat of an earlier test's.
class ProcessLogCapture : public LogCapture {
public:
    ProcessLogCapture() {
        flushStartupMessages();
        logNewLine();
        subscribeLog(this, &LogCapture::callback);
    }
    ~ProcessLogCapture() { unsubscribeLog(this); }
    ProcessLogCapture(const ProcessLogCapture&) = delete;
    ProcessLogCapture& operator=(const ProcessLogCapture&) = delete;
};

}  // namespace zr::test

namespace zr {
// Readable failures: gtest prints LogType values by name.
inline void PrintTo(LogType type, std::ostream* os) {
    static const char* const names[] = {"Info", "Warning", "Error", "Custom", "Progress"};
    int i = static_cast<int>(type);
    *os << (i >= 0 && i < 5 ? names[i] : "LogType?");
}
}  // namespace zr
