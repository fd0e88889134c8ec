#pragma once

// The pieces behind the sun-position functions: date arithmetic, the choice of the routine and
// the orientation matrix.

#include <cstdint>
#include <mutex>

#include "core/Api.h"
#include "core/values/MathMat.h"
#include "core/values/String.h"
#include "kesto_sdk/api/SunPosition.h"
#include "kesto_sdk/utils/SunEphemeris.h"

namespace zr::kesto_sdk::impl {

/// The Julian date of a Gregorian date and time (the Fliegel-Van Flandern day number plus the
/// time of day); hours and minutes outside their ranges carry into the date.
ZR_API double julianDateCore(int year, int month, int day, int hour, int minute, double second);

/// The routine's time record of a local date and time `offsetHours` ahead of universal time: the
/// whole hours of the offset come off the hour, its fraction off the seconds.
ZR_API SunTime universalTime(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, double second,
                             double offsetHours);

/// The time record of a Julian date (Richards' Gregorian calendar algorithm, the time of day to
/// whole milliseconds); false for a date that is not finite or out of range.
ZR_API bool timeOfJulianDate(double julianDate, SunTime& out);

/// The routine a library file `path` exports as "SolTrack", logging that the file was loaded and
/// that the function was found; null when the file is absent or exports none (nothing logged).
ZR_API SunRoutine loadUserSunRoutine(const String& path);

/// Where the user routine is looked for: "libSolTrack.so" in the user directory; empty when
/// there is no user directory.
ZR_API String userSunRoutinePath();

/// Makes sure the process-wide routine is chosen (once: the user routine when there is one, else
/// the built-in one); true when it is.
ZR_API bool loadSolTrack();
/// The routine chosen by loadSolTrack().
ZR_API SunRoutine sunRoutine();

/// The refracted altitude and the azimuth of `time` seen from `latitude` and `longitude` (radians)
/// by `routine`, with the library's fixed pressure, temperature and switches.
ZR_API math::VecT<2, double> callSunRoutine(SunRoutine routine, const SunTime& time, double latitude,
                                            double longitude);

/// The orientation matrix of a sun at altitude `alt` and azimuth `az` (radians).
ZR_API math::MatT<3, double> sunAnglesToMatrix(double alt, double az);

/// Guards the one-time lookup of the sun-position routine.
ZR_API std::mutex& sunMutex();

}  // namespace zr::kesto_sdk::impl
