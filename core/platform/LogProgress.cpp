/*
 * Encodes progress as Progress log messages of the form value, '|', text, and decodes such texts
 * back into their value and text. impl::LogProgress is a reference-counted reporter that sends the
 * begin message once, a step message whenever its position is a multiple of the step size, and the
 * end message once, which its destructor also triggers. zr::LogProgress is a handle that forwards
 * each call to that shared reporter and answers quietly when it holds none. A reporter stays
 * silent unless its total exceeds its threshold.
 */
#include "core/platform/LogProgress.h"

#include <cstring>
#include <limits>

namespace zr {

namespace {

// Position of the first '|' in `text`, or -1.
int64_t barOf(const String& text) {
    // strchr stops at the first NUL of buf(), so a '|' after an embedded NUL is not found.
    const char* s = text.buf();
    const char* bar = std::strchr(s, '|');
    return bar ? bar - s : -1;
}

bool beginsWith(const String& text, const char* prefix) {
    return std::strncmp(text.buf(), prefix, std::strlen(prefix)) == 0;
}

}  // namespace

void logProgress(double value, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    String text = String::format(value) + "|" + String::formatv(fmt, args);
    va_end(args);
    logMessage(LogType::Progress, text);
}

void logProgressBegin(String title) { logMessage(LogType::Progress, String("0|") + title); }

void logProgressEnd() { logMessage(LogType::Progress, String("1|")); }

bool logIsProgressBegin(String text) { return beginsWith(text, "0|"); }

bool logIsProgressEnd(String text) { return beginsWith(text, "1|"); }

double logProgressValue(String text) {
    int64_t bar = barOf(text);
    double value = 0.0;
    // Only the text before the bar is parsed, so "0.25|Loading" gives 0.25; a missing bar or an
    // unparsable number gives -1.0.
    if (bar < 0 || !String::parse(text.left(uint64_t(bar)), value)) return -1.0;
    return value;
}

String logProgressText(String text) {
    int64_t bar = barOf(text);
    // Everything after the first bar is kept, so "0.5|a|b" gives "a|b".
    return bar < 0 ? String() : text.substring(uint64_t(bar) + 1);
}

// ---- impl::LogProgress ----

impl::LogProgress::LogProgress(zr::String title, uint64_t total, uint64_t threshold)
    : m_title(title), m_total(total), m_stepSize(total), m_threshold(threshold) {
    while (m_stepSize > 100) m_stepSize /= 10;
}

// Dropping the last handle sends the end message even when no step was reported; end() itself
// guards against sending it twice.
impl::LogProgress::~LogProgress() { end(); }

void impl::LogProgress::start() {
    if (m_started) return;
    m_started = true;
    if (speaks()) logProgressBegin(m_title);
}

void impl::LogProgress::step(int64_t position) {
    if (position >= 0) {
        // Positions never move backwards: a smaller position returns before anything is reported
        // or advanced.
        if (position < m_position) return;
        m_position = position;
    }
    // Example: a total of 250 shrinks to a step size of 25, so positions 0, 25, ..., 225 report
    // fractions 0.0, 0.1, ..., 0.9. A total of 0 gives a step size of 0, which also keeps the
    // division by m_total from running.
    if (speaks() && m_stepSize != 0 && uint64_t(m_position) % m_stepSize == 0)
        logProgress(double(uint64_t(m_position)) / double(m_total), "%s", m_title.buf());
    // Saturates at the largest int64_t so that repeated steps cannot overflow the position.
    if (m_position < std::numeric_limits<int64_t>::max()) ++m_position;
}

void impl::LogProgress::end() {
    if (m_ended) return;
    m_ended = true;
    if (speaks()) logProgressEnd();
}

// ---- zr::LogProgress ----

LogProgress::LogProgress(String title, uint64_t total, uint64_t threshold, bool start)
    : RefersTo<IRefCounted>(new impl::LogProgress(title, total, threshold)) {
    // The reporter was created just above, so it is not null here.
    if (start) reporter()->start();
}

void LogProgress::start() {
    if (reporter()) reporter()->start();
}

void LogProgress::step(int64_t position) {
    if (reporter()) reporter()->step(position);
}

void LogProgress::end() {
    if (reporter()) reporter()->end();
}

// An empty handle answers 0, the same as a total of 0.
uint64_t LogProgress::stepSize() const { return reporter() ? reporter()->stepSize() : 0; }

}  // namespace zr
