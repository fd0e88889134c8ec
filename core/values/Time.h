#pragma once

#include <cstdint>

#include "core/Api.h"
#include "core/values/RefCounted.h"
#include "core/values/String.h"

namespace zr::sys {

namespace impl {
class Time;
}

/// A captured moment: a monotonic clock reading for durations in microseconds, and the
/// calendar time with its local and UTC fields for dates. Copies share one immutable body.
class ZR_API Time : public RefersTo<RefCounted> {
public:
    /// ISO 8601 date and time with the UTC offset.
    static constexpr const char* Fmt_Iso8601 = "%FT%T%z";
    /// Day-month-year and 12-hour clock time, as timestamped log messages carry it.
    static constexpr const char* Fmt_KestoDateTime = "%d-%m-%Y %I:%M:%S";

    /// Captures the current moment.
    Time();
    /// The current moment.
    static Time now();

    /// Microseconds from `from` to `to`; 0 when `to` is earlier.
    static uint64_t diff(Time from, Time to);
    /// The duration from `from` to `to` in unit form ("1m 2s 3.4ms").
    static String diffToSTring(Time from, Time to);
    /// `us` microseconds in unit form ("0μs" for 0).
    static String diffToString(uint64_t us);
    /// Microseconds from this moment to now.
    uint64_t elapsed() const;
    /// The time from this moment to now in unit form.
    String elapsedToString() const;

    /// The captured calendar time (local or UTC fields) through strftime's `fmt`; empty for
    /// a null format or a text past 4 KiB.
    String format(const char* fmt, bool local = true) const;
    /// The current calendar time through strftime's `fmt`, as format().
    static String strftime(const char* fmt, bool local = true);
    /// The current year in local time (2026).
    static uint64_t year();
    /// The captured monotonic clock reading, in nanoseconds.
    int64_t value() const;

private:
    impl::Time* body() const;
};

}  // namespace zr::sys
