#include "core/values/Time.h"

#include <cstring>
#include <ctime>
#include <memory>

#include "core/values/internal/Calendar.h"

namespace zr {

namespace impl {

int64_t calendarNow() { return static_cast<int64_t>(std::time(nullptr)); }

int64_t monotonicNanos() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The _r forms write into the caller's structure: no shared static result.
bool localCalendar(int64_t t, std::tm& out) {
    std::memset(&out, 0, sizeof out);
    time_t value = static_cast<time_t>(t);
    if (localtime_r(&value, &out)) return true;
    std::memset(&out, 0, sizeof out);
    return false;
}

bool utcCalendar(int64_t t, std::tm& out) {
    std::memset(&out, 0, sizeof out);
    time_t value = static_cast<time_t>(t);
    if (gmtime_r(&value, &out)) return true;
    std::memset(&out, 0, sizeof out);
    return false;
}

}  // namespace impl

namespace sys {

namespace impl {

// Immutable once captured, so shared copies need no lock.
class Time : public RefCounted {
public:
    int64_t ticks = 0;  // monotonic nanoseconds
    int64_t unixTime = 0;
    std::tm localTm{};
    std::tm utcTm{};
};

}  // namespace impl

namespace {

impl::Time* capture() {
    auto* body = new impl::Time();
    body->ticks = zr::impl::monotonicNanos();
    body->unixTime = zr::impl::calendarNow();
    zr::impl::localCalendar(body->unixTime, body->localTm);
    zr::impl::utcCalendar(body->unixTime, body->utcTm);
    return body;
}

// strftime reports 0 both for "no room" and for an empty expansion, so the buffer grows
// only up to a bound; past it the text is empty.
String calendarText(const char* fmt, const std::tm& fields) {
    constexpr size_t kStep = 100;
    constexpr size_t kLimit = 4096;
    if (!fmt || !*fmt) return String();
    char small[kStep];
    if (size_t n = std::strftime(small, sizeof small, fmt, &fields)) return String(small, n);
    for (size_t size = 2 * kStep; size <= kLimit; size += kStep) {
        std::unique_ptr<char[]> buffer(new char[size]);
        if (size_t n = std::strftime(buffer.get(), size, fmt, &fields)) return String(buffer.get(), n);
    }
    return String();
}

}  // namespace

Time::Time() : RefersTo(capture()) {}

Time Time::now() { return Time(); }

impl::Time* Time::body() const { return static_cast<impl::Time*>(m_ptr); }

// The clock counts nanoseconds, so whole microseconds come from an exact integer division.
uint64_t Time::diff(Time from, Time to) {
    int64_t ticks = to.body()->ticks - from.body()->ticks;
    return ticks > 0 ? static_cast<uint64_t>(ticks) / 1000 : 0;
}

String Time::diffToSTring(Time from, Time to) { return String::formatMicroSeconds(diff(from, to), false); }

String Time::diffToString(uint64_t us) { return String::formatMicroSeconds(us, false); }

uint64_t Time::elapsed() const { return diff(*this, now()); }

String Time::elapsedToString() const { return String::formatMicroSeconds(elapsed(), false); }

String Time::format(const char* fmt, bool local) const {
    return calendarText(fmt, local ? body()->localTm : body()->utcTm);
}

String Time::strftime(const char* fmt, bool local) {
    std::tm fields;
    int64_t t = zr::impl::calendarNow();
    if (local)
        zr::impl::localCalendar(t, fields);
    else
        zr::impl::utcCalendar(t, fields);
    return calendarText(fmt, fields);
}

uint64_t Time::year() {
    std::tm fields;
    zr::impl::localCalendar(zr::impl::calendarNow(), fields);
    return static_cast<uint64_t>(int64_t(fields.tm_year) + 1900);
}

int64_t Time::value() const { return body()->ticks; }

}  // namespace sys

}  // namespace zr
