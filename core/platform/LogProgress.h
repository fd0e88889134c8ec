#pragma once

#include <cstdint>

#include "core/Api.h"
#include "core/platform/Log.h"
#include "core/values/RefCounted.h"
#include "core/values/String.h"

// Progress travels through the log as Progress messages whose text is a value, a '|' and a
// text: "0|" and a title begin, a fraction such as "0.25|" and the title report a step, "1|"
// ends. Progress messages are never printed on the console.

namespace zr {

/// Logs, as Progress, the text of `value` (up to 12 decimals), "|" and the printf-style text.
ZR_API void logProgress(double value, const char* fmt, ...) ZR_PRINTF_LIKE(2, 3);
/// Logs "0|" + `title` as Progress.
ZR_API void logProgressBegin(String title);
/// Logs "1|" as Progress.
ZR_API void logProgressEnd();
/// True when `text` begins with "0|" (a begin, or a step at fraction 0).
ZR_API bool logIsProgressBegin(String text);
/// True when `text` begins with "1|" (an end, or a step at fraction 1).
ZR_API bool logIsProgressEnd(String text);
/// The number before the first '|'; -1.0 when there is no '|' or no number there.
ZR_API double logProgressValue(String text);
/// The text after the first '|' (further '|' included); empty when there is no '|'.
ZR_API String logProgressText(String text);

namespace impl {

/// The reporter behind zr::LogProgress.
class ZR_API LogProgress : public RefCounted {
public:
    LogProgress(zr::String title, uint64_t total, uint64_t threshold);
    ~LogProgress() override;

    void start();
    void step(int64_t position);
    void end();
    uint64_t stepSize() const { return m_stepSize; }

private:
    bool speaks() const { return m_total > m_threshold; }

    zr::String m_title;
    uint64_t m_total;
    uint64_t m_stepSize;
    int64_t m_position = 0;
    uint64_t m_threshold;
    bool m_started = false;
    bool m_ended = false;
};

}  // namespace impl

/// Reports the progress of `total` steps as Progress messages titled `title`: the begin, a step
/// at every step-size-th position (the total divided by 10 until it is at most 100), and the
/// end. Silent when `total` is not above `threshold`. Copies share one reporter, which ends
/// when the last copy goes. One reporter is advanced from one thread at a time.
class ZR_API LogProgress : public RefersTo<IRefCounted> {
public:
    /// A reporter at position 0; begins at once when `start`.
    LogProgress(String title, uint64_t total, uint64_t threshold, bool start);

    /// Sends the begin message, the first time only.
    void start();
    /// Moves to `position` (a negative one keeps the current position; a smaller one changes
    /// nothing), reports when it is a multiple of the step size, then moves one further.
    void step(int64_t position);
    /// Sends the end message, the first time only.
    void end();
    /// The interval, in positions, between two reports; 0 for a total of 0.
    uint64_t stepSize() const;

private:
    impl::LogProgress* reporter() const { return static_cast<impl::LogProgress*>(m_ptr); }
};

}  // namespace zr
