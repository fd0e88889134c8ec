#pragma once

// The sun of a render placed from a date, a time and a place: calendar arithmetic, the Sun's
// altitude and azimuth and its orientation matrix, from plain numbers or from a "dateTime" node
// and a "location" node.
//
// The astronomy is done by a sun-position routine: the library's own, or a user routine exported
// as "SolTrack" by the file "libSolTrack.so" in the user directory (KESTO_USER_DIR, else
// $HOME/kesto). Only that one file is ever loaded (never a bare name through the library search
// path), its full path is logged, and the choice holds for the rest of the process.

#include <cstdint>

#include "core/Api.h"
#include "core/values/MathMat.h"
#include "core/values/MathVec.h"
#include "core/values/String.h"
#include "kesto_sdk/api/Node.h"

namespace zr::kesto_sdk {

/// The day of the year, 1 to 365, or 366 on 31 December of a Gregorian leap year; 0 for a
/// month outside 1..12 or a day outside the month.
ZR_API uint64_t computeDayOfYear(int64_t year, int64_t month, int64_t day);
/// The Julian date of the day's midnight without its fraction: one less than the day's Julian
/// day number (for dates after the year 4713 BC).
ZR_API uint64_t computeJulianDay(int64_t year, int64_t month, int64_t day);
/// The Julian date (universal time) of a local date and time `utcOffset` hours ahead of UTC, one
/// hour more with `dst`. Fractional offsets (+5:30) keep their minutes.
ZR_API double computeJulianDate(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                                double second, double utcOffset, bool dst);
/// The UTC hour, with fraction, of a local time.
ZR_API double computeTimeOfDay(double hour, double minute, double second, double utcOffset, bool dst);
/// The month number of a full English month name (any case, blanks around it ignored); 1 for
/// any other text.
ZR_API uint64_t parseMonth(String month);

/// The Sun's altitude (with refraction) and azimuth (counted westward from the south), both in
/// radians, at the Julian date `julianDate` (universal time) seen from `latitude` and
/// `longitude` (degrees, north and east positive); (0, 0) for a date that is not finite.
ZR_API math::VecT<2, double> computeSunAngles(double julianDate, double latitude, double longitude);
/// The same for the date and time of a "dateTime" node seen from a "location" node.
ZR_API math::VecT<2, double> computeSunAngles(Node dateTime, Node location);
/// The orientation of a sun light at those angles (rows: the light's axes).
ZR_API math::MatT<3, double> computeSunDirection(double julianDate, double latitude, double longitude);
/// The same for a "dateTime" node and a "location" node.
ZR_API math::MatT<3, double> computeSunDirection(Node dateTime, Node location);

}  // namespace zr::kesto_sdk
