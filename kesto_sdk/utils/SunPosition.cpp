// Calendar arithmetic for the sun, the choice of the sun-position routine, and the sun's angles
// and orientation from numbers or from "dateTime" and "location" nodes.

#include "kesto_sdk/utils/SunPosition.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

#include "core/platform/DynamicLibrary.h"
#include "core/platform/FileSystem.h"
#include "core/platform/Log.h"
#include "core/platform/Path.h"
#include "core/platform/StandardDirs.h"
#include "core/values/MathQuat.h"
#include "core/values/StringVector.h"
#include "kesto_sdk/scene/HandleInputs.h"

namespace zr::kesto_sdk {

namespace impl {

namespace {

// Pressure (kPa), temperature (K) and switches handed to the routine on every call.
constexpr double kPressure = 101.0;
// Every SunLocation built in callSunRoutine gets this pressure and temperature, so refraction uses
// these conditions on every call.
constexpr double kTemperature = 283.0;

// Clamps to ±100,000,000, so a date field beyond that bound is treated as the bound itself.
int32_t clampToInt32(int64_t value) {
    // Far inside int32 so that the date arithmetic on the result cannot overflow either.
    return int32_t(std::clamp<int64_t>(value, -100000000, 100000000));
}

// Gregorian rule: 2000 and 2024 are leap years and 1900 is not. C++ % keeps the sign, but a
// negative multiple of 4 still leaves 0.
bool isLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The chosen routine, null until loadSolTrack runs; it is read and written only under sunMutex.
SunRoutine g_routine = nullptr;

const StringVector& monthWords() {
    // Built once, on first use; parseMonth matches these names regardless of case.
    static const StringVector words{"january", "february", "march",     "april",   "may",      "june",
                                    "july",    "august",   "september", "october", "november", "december"};
    return words;
}

}  // namespace

double julianDateCore(int year, int month, int day, int hour, int minute, double second) {
    // Integer divisions truncate toward zero, as the day-number formula expects; 64-bit so that
    // no year overflows.
    const int64_t b = int64_t(month) - 14;
    const int64_t a = int64_t(year) + b / 12;
    // For 2000-01-01 12:00: b = −13, b/12 = −1 and a = 1999, and 2483334 + 336 − 51 + 1 − 32075
    // gives 2451545.
    const int64_t n = (1461 * (a + 4800)) / 4 + (367 * (month - 2 - 12 * (b / 12))) / 12 -
                      (3 * ((a + 4900) / 100)) / 4 + day - 32075;
    // Hours, minutes and seconds out of range shift the result linearly, so a negative hour lands
    // in the previous day.
    return double(n) + (hour - 12) / 24.0 + minute / 1440.0 + second / 86400.0;
}

SunTime universalTime(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, double second,
                      double offsetHours) {
    // A NaN or infinite offset counts as no offset; finite offsets are clamped to ±1e6 hours.
    if (!std::isfinite(offsetHours)) offsetHours = 0.0;
    offsetHours = std::clamp(offsetHours, -1e6, 1e6);
    const double whole = std::trunc(offsetHours);
    SunTime t;
    t.year = clampToInt32(year);
    t.month = clampToInt32(month);
    t.day = clampToInt32(day);
    // Whole hours of the offset come off the hour and the fraction comes off the seconds: local
    // 14:00 at +5.5 becomes 9:00 minus 1800 seconds, left out of range for julianDateCore to
    // carry.
    t.hour = clampToInt32(hour - int64_t(whole));
    t.minute = clampToInt32(minute);
    t.second = second - (offsetHours - whole) * 3600.0;
    return t;
}

bool timeOfJulianDate(double julianDate, SunTime& out) {
    // Rejects NaN, negative dates and dates past 1e9 before converting to an integer.
    if (!(julianDate >= 0.0 && julianDate <= 1e9)) return false;
    // Julian days begin at noon, so adding 0.5 makes j the civil day: 2451545.0 gives j = 2451545.
    const int64_t j = int64_t(julianDate + 0.5);
    // Converts the day number back to a Gregorian date. For j = 2451545: f = 2452959, e = 9811839,
    // g = 306 and h = 1532, giving 2000-01-01.
    const int64_t f = j + 1401 + (((4 * j + 274277) / 146097) * 3) / 4 - 38;
    const int64_t e = 4 * f + 3;
    const int64_t g = (e % 1461) / 4;
    const int64_t h = 5 * g + 2;
    out.day = int32_t((h % 153) / 5 + 1);
    out.month = int32_t(((h / 153 + 2) % 12) + 1);
    out.year = int32_t(e / 1461 - 4716 + (14 - out.month) / 12);

    const double r = julianDate + 0.5 - double(j);
    // The fraction of the civil day, 0.5 for 2451545.0, gives hour 12 and minute 0, with the
    // seconds rounded to the millisecond.
    out.hour = int32_t(r * 24.0);
    const double rest = r - out.hour / 24.0;
    out.minute = int32_t(rest * 1440.0);
    out.second = std::round((rest - out.minute / 1440.0) * 86400000.0) * 0.001;
    return true;
}

String userSunRoutinePath() {
    // No user directory, no user routine: never a fallback such as the current directory.
    String dir;
    // Returns an empty path when the user directory is not found.
    return fs::getKestoUserDir(dir, false) ? zr::Path::join(dir, "libSolTrack.so") : String();
}

SunRoutine loadUserSunRoutine(const String& path) {
    // An empty path, or one that fs::isFile rejects, yields no routine and logs nothing.
    if (path.isEmpty() || !fs::isFile(path)) return nullptr;
    HINSTANCE__* module = os::dlOpen(path, StringVector());
    if (!module) {
        logWarning("Could not load user SolTrack library: %s", path.buf());
        return nullptr;
    }
    logInfo("Loaded user SolTrack library: %s", path.buf());
    // Kept loaded for the rest of the process: the routine may be called at any time.
    auto routine = reinterpret_cast<SunRoutine>(os::dlSym("SolTrack", module));
    if (routine) logInfo("Found user SolTrack function.");
    return routine;
}

bool loadSolTrack() {
    std::lock_guard<std::mutex> guard(sunMutex());
    // The routine is chosen once per process; later calls find it already set.
    if (g_routine) return true;
    SunRoutine user = loadUserSunRoutine(userSunRoutinePath());
    // Falls back to the built-in routine, so every path returns true.
    g_routine = user ? user : &builtInSunRoutine;
    return true;
}

SunRoutine sunRoutine() {
    std::lock_guard<std::mutex> guard(sunMutex());
    // Locked so this read cannot race the assignment in loadSolTrack.
    return g_routine;
}

math::VecT<2, double> callSunRoutine(SunRoutine routine, const SunTime& time, double latitude, double longitude) {
    if (!routine) return {0.0, 0.0};
    // Fields follow the record layout: longitude first, then latitude, then the sine and cosine
    // that the routine fills in.
    SunLocation location{longitude, latitude, 0.0, 0.0, kPressure, kTemperature};
    SunPositionRecord position{};
    // Switches: radians, azimuth from the south, refracted equatorial coordinates on and distance
    // on. Only the refracted altitude and azimuth are returned.
    routine(time, &location, &position, 0, 0, 1, 1);
    return {position.altitudeRefract, position.azimuthRefract};
}

math::MatT<3, double> sunAnglesToMatrix(double alt, double az) {
    // Tilt about -x by the altitude plus a right angle, then turn about -z by the azimuth.
    const double half1 = (alt + std::numbers::pi / 2.0) / 2.0;
    // Quaternions here are ordered (x, y, z, w); q1 turns by alt + π/2 about −x and q2 turns by az
    // about −z.
    const math::Quat q1{-std::sin(half1), 0.0, 0.0, std::cos(half1)};
    const math::Quat q2{0.0, 0.0, -std::sin(az / 2.0), std::cos(az / 2.0)};
    // Hamilton product q2 q1.
    math::Quat q{q2.w * q1.x + q2.x * q1.w + q2.y * q1.z - q2.z * q1.y,
                 q2.w * q1.y - q2.x * q1.z + q2.y * q1.w + q2.z * q1.x,
                 q2.w * q1.z + q2.x * q1.y - q2.y * q1.x + q2.z * q1.w,
                 q2.w * q1.w - q2.x * q1.x - q2.y * q1.y - q2.z * q1.z};
    const double len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Renormalized against rounding; a zero-length quaternion is left unchanged.
    if (len > 0.0) q = {q.x / len, q.y / len, q.z / len, q.w / len};
    return math::rotationMatrix(q);
}

std::mutex& sunMutex() {
    // A function-local static, constructed on first use and shared by loadSolTrack and sunRoutine.
    static std::mutex mutex;
    return mutex;
}

}  // namespace impl

uint64_t computeDayOfYear(int64_t year, int64_t month, int64_t day) {
    static constexpr int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    static constexpr int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // An invalid month or day gives 0, which no valid date produces.
    if (month < 1 || month > 12) return 0;
    const bool leap = impl::isLeapYear(year);
    const int64_t length = kDaysIn[month - 1] + (leap && month == 2 ? 1 : 0);
    if (day < 1 || day > length) return 0;
    // For 2024-03-01: 59 days before March, plus one leap day, plus day 1 gives 61.
    return uint64_t(kDaysBefore[month - 1] + (leap && month > 2 ? 1 : 0) + day);
}

uint64_t computeJulianDay(int64_t year, int64_t month, int64_t day) {
    const double jd = impl::julianDateCore(impl::clampToInt32(year), impl::clampToInt32(month),
                                           impl::clampToInt32(day), 0, 0, 0.0);
    // julianDateCore at midnight gives a value ending in .5, which is truncated: 2000-01-01 gives
    // 2451544, and non-positive results give 0.
    return jd > 0.0 ? uint64_t(jd) : 0;
}

double computeJulianDate(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, double second,
                         double utcOffset, bool dst) {
    const impl::SunTime t =
        impl::universalTime(year, month, day, hour, minute, second, utcOffset + (dst ? 1.0 : 0.0));
    return impl::julianDateCore(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

double computeTimeOfDay(double hour, double minute, double second, double utcOffset, bool dst) {
    // Universal hour as a fraction: 14:30 at offset +2 with daylight saving gives 14 − 3 + 0.5 =
    // 11.5.
    return hour - ((dst ? 1.0 : 0.0) + utcOffset) + second / 3600.0 + minute / 60.0;
}

uint64_t parseMonth(String month) {
    const String word = month.trim();
    const StringVector& words = impl::monthWords();
    for (uint64_t i = 0; i < words.size(); ++i)
        if (word.compareNoCase(words[i]) == 0) return i + 1;
    // An unmatched name, including an empty one, gives 1.
    return 1;
}

math::VecT<2, double> computeSunAngles(double julianDate, double latitude, double longitude) {
    impl::SunTime time;
    // Returns zero angles for an out-of-range Julian date. The routine is given radians, so the
    // result is the refracted altitude and the from-south azimuth, both in radians.
    if (!impl::timeOfJulianDate(julianDate, time) || !impl::loadSolTrack()) return {0.0, 0.0};
    constexpr double kDegToRad = 0.017453292519943295;
    return impl::callSunRoutine(impl::sunRoutine(), time, latitude * kDegToRad, longitude * kDegToRad);
}

math::VecT<2, double> computeSunAngles(Node dateTime, Node location) {
    using impl::inputNamed;
    const int64_t year = inputNamed(dateTime, "year").asInt(true);
    const uint64_t month = parseMonth(inputNamed(dateTime, "month").asString(true));
    const uint64_t day = inputNamed(dateTime, "day").asUInt(true);
    const uint64_t hour = inputNamed(dateTime, "hour").asUInt(true);
    const uint64_t minute = inputNamed(dateTime, "minute").asUInt(true);
    const uint64_t second = inputNamed(dateTime, "second").asUInt(true);
    const bool dst = inputNamed(dateTime, "useDst").asBool(true);
    const double latitude = inputNamed(location, "latitude").asReal(true);
    const double longitude = inputNamed(location, "longitude").asReal(true);
    const Output offsetOutput = impl::outputNamed(location, String("outUtcOffset"));
    // Without an outUtcOffset output, the time is taken as universal.
    const double offset = offsetOutput ? offsetOutput.asReal() : 0.0;

    // Unsigned inputs past the signed range are clamped by universalTime like any other.
    auto signedOf = [](uint64_t v) { return int64_t(std::min<uint64_t>(v, uint64_t(INT64_MAX))); };
    const impl::SunTime time = impl::universalTime(year, int64_t(month), signedOf(day), signedOf(hour),
                                                   signedOf(minute), double(signedOf(second)),
                                                   offset + (dst ? 1.0 : 0.0));
    if (!impl::loadSolTrack()) return {0.0, 0.0};
    constexpr double kDegToRad = 0.017453292519943295;
    return impl::callSunRoutine(impl::sunRoutine(), time, latitude * kDegToRad, longitude * kDegToRad);
}

math::MatT<3, double> computeSunDirection(double julianDate, double latitude, double longitude) {
    const math::VecT<2, double> angles = computeSunAngles(julianDate, latitude, longitude);
    // angles.x is the altitude and angles.y the azimuth, both as the routine returned them.
    return impl::sunAnglesToMatrix(angles.x, angles.y);
}

math::MatT<3, double> computeSunDirection(Node dateTime, Node location) {
    const math::VecT<2, double> angles = computeSunAngles(dateTime, location);
    return impl::sunAnglesToMatrix(angles.x, angles.y);
}

}  // namespace zr::kesto_sdk
