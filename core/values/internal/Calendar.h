#pragma once

#include <cstdint>
#include <ctime>

// The few clock and calendar calls of the value types, kept in one place (Time.cpp).
namespace zr::impl {

/// Seconds since 1970-01-01 00:00:00 UTC, now.
int64_t calendarNow();
/// Nanoseconds of a monotonic clock (arbitrary origin).
int64_t monotonicNanos();
/// The local calendar fields of `t`; false (and zeroed fields) when they cannot be computed.
/// Thread-safe: no shared result buffer.
bool localCalendar(int64_t t, std::tm& out);
/// The UTC calendar fields of `t`; false (and zeroed fields) when they cannot be computed.
bool utcCalendar(int64_t t, std::tm& out);

}  // namespace zr::impl
