#pragma once

// The built-in sun-position routine: the Sun's apparent position for an observer on Earth, with
// the accuracy of about 0.0003 degrees that Reda and Andreas give for their Solar Position
// Algorithm (NREL, 2004/2008), written here from the equations of that publication. Also the
// records a sun-position routine exchanges with the library, which a user routine reads and
// writes too: their layout is fixed.

#include <cstddef>
#include <cstdint>

#include "core/Api.h"

namespace zr::kesto_sdk::impl {

/// A moment in universal time. The hour and minute may fall outside their usual ranges (a
/// time-zone shift applied to a local time): the day arithmetic absorbs them.
struct SunTime {
    int32_t year = 2000;
    int32_t month = 1;
    int32_t day = 1;
    int32_t hour = 0;
    int32_t minute = 0;
    double second = 0.0;
};

/// Where the Sun is seen from: longitude (east positive) and latitude, their unit set by the
/// routine's degrees switch; the sine and cosine of the latitude (filled by the routine), the air
/// pressure in kilopascal and the air temperature in kelvin (for refraction).
struct SunLocation {
    double longitude = 0.0;
    double latitude = 0.0;
    double sinLatitude = 0.0;
    double cosLatitude = 0.0;
    double pressure = 101.0;
    double temperature = 283.0;
};

/// What the routine computes. Angles in radians unless the degrees switch is set; the azimuth
/// is counted westward from the south (from the north, eastward, with the north switch).
struct SunPositionRecord {
    double julianDay = 0.0;           ///< Julian date of the moment (universal time)
    double tJD = 0.0;                 ///< days since 2000 January 1.5, terrestrial time
    double tJC = 0.0;                 ///< the same in Julian centuries
    double tJC2 = 0.0;                ///< its square
    double longitude = 0.0;           ///< apparent geocentric ecliptic longitude
    double distance = 0.0;            ///< Earth-Sun distance in astronomical units
    double obliquity = 0.0;           ///< true obliquity of the ecliptic
    double cosObliquity = 0.0;
    double nutationLongitude = 0.0;   ///< nutation in longitude
    double rightAscension = 0.0;      ///< geocentric apparent right ascension
    double declination = 0.0;         ///< geocentric apparent declination
    double hourAngle = 0.0;           ///< local geocentric hour angle
    double siderealTime = 0.0;        ///< apparent sidereal time at Greenwich
    double altitude = 0.0;            ///< topocentric altitude without refraction
    double altitudeRefract = 0.0;     ///< topocentric altitude with refraction
    double azimuthRefract = 0.0;      ///< topocentric azimuth
    double hourAngleRefract = 0.0;    ///< hour angle of the refracted position
    double declinationRefract = 0.0;  ///< declination of the refracted position
};

static_assert(sizeof(SunTime) == 32 && offsetof(SunTime, second) == 24);
static_assert(sizeof(SunLocation) == 48 && sizeof(SunPositionRecord) == 18 * sizeof(double));

/// The form of a sun-position routine, built in or exported as "SolTrack" by a user library:
/// the time, the location (its sine and cosine of the latitude are filled in), the position to
/// fill, then the switches: angles in degrees, azimuth from the north, refracted equatorial
/// coordinates, distance.
using SunRoutine = void (*)(SunTime time, SunLocation* location, SunPositionRecord* position, int useDegrees,
                            int useNorthEqualsZero, int computeRefrEquatorial, int computeDistance);

/// The built-in routine (the difference between terrestrial and universal time estimated from
/// the year, the observer at sea level).
ZR_API void builtInSunRoutine(SunTime time, SunLocation* location, SunPositionRecord* position, int useDegrees,
                              int useNorthEqualsZero, int computeRefrEquatorial, int computeDistance);

/// The inputs of one full computation.
struct SolarInput {
    double julianDate = 2451545.0;  ///< universal time
    double deltaT = 0.0;            ///< terrestrial minus universal time, seconds
    double latitude = 0.0;          ///< degrees, north positive
    double longitude = 0.0;         ///< degrees, east positive
    double elevation = 0.0;         ///< metres above sea level
    double pressure = 1010.0;       ///< millibar
    double temperature = 10.0;      ///< degrees Celsius
};

/// Every stage of the computation, angles in degrees (the published method's own quantities).
struct SolarResult {
    double jde = 0.0;                    ///< Julian ephemeris date
    double heliocentricLongitude = 0.0;  ///< L
    double heliocentricLatitude = 0.0;   ///< B
    double radius = 0.0;                 ///< R, astronomical units
    double nutationLongitude = 0.0;      ///< delta psi
    double nutationObliquity = 0.0;      ///< delta epsilon
    double obliquity = 0.0;              ///< true obliquity epsilon
    double apparentLongitude = 0.0;      ///< lambda
    double siderealTime = 0.0;           ///< apparent sidereal time at Greenwich, nu
    double rightAscension = 0.0;         ///< alpha
    double declination = 0.0;            ///< delta
    double hourAngle = 0.0;              ///< H
    double topocentricRightAscension = 0.0;
    double topocentricDeclination = 0.0;
    double topocentricHourAngle = 0.0;
    double elevationUncorrected = 0.0;   ///< e0
    double elevation = 0.0;              ///< e, with refraction
    double zenith = 0.0;
    double azimuthFromSouth = 0.0;       ///< westward from the south, 0..360
    double azimuth = 0.0;                ///< eastward from the north, 0..360
};

/// The Sun's position for `input`.
ZR_API SolarResult solarPosition(const SolarInput& input);

/// An estimate of terrestrial minus universal time, in seconds, for a (fractional) year.
ZR_API double estimateDeltaT(double year);

}  // namespace zr::kesto_sdk::impl
