#include "kesto_sdk/utils/SunPosition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

#include "core/platform/FileSystem.h"
#include "core/platform/Path.h"
#include "kesto_sdk/BuiltInScene.h"
#include "tests/core/platform/LogCapture.h"

namespace zr::kesto_sdk {
namespace {

using impl::SolarInput;
using impl::SolarResult;
using impl::SunLocation;
using impl::SunPositionRecord;
using impl::SunTime;

constexpr double kDeg = std::numbers::pi / 180.0;

TEST(SunCalendar, DayOfYearFollowsTheGregorianRule) {
    struct Case {
        int64_t year, month, day;
        uint64_t want;
    };
    const Case cases[] = {
        {2024, 12, 31, 366}, {2023, 12, 31, 365}, {2023, 3, 1, 60}, {2024, 3, 1, 61}, {2021, 3, 1, 60},
        {2100, 3, 1, 60},    {2000, 3, 1, 61},    {2023, 1, 1, 1},  {2024, 2, 29, 60},
        // Not a date: no day of the year.
        {2023, 2, 29, 0},    {2023, 13, 1, 0},    {2023, 0, 1, 0},  {2023, 4, 31, 0}, {2023, 4, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(computeDayOfYear(c.year, c.month, c.day), c.want) << c.year << "-" << c.month << "-" << c.day;
}

TEST(SunCalendar, JulianDates) {
    EXPECT_DOUBLE_EQ(computeJulianDate(2000, 1, 1, 12, 0, 0.0, 0.0, false), 2451545.0);
    // The day's midnight without its fraction.
    EXPECT_EQ(computeJulianDay(2000, 1, 1), 2451544u);
    EXPECT_EQ(computeJulianDay(2003, 10, 17), 2452929u);
    // Local time two hours ahead of UTC with daylight saving: 14:00 is 11:00 UTC.
    EXPECT_DOUBLE_EQ(computeJulianDate(2024, 6, 1, 14, 0, 0.0, 2.0, true), impl::julianDateCore(2024, 6, 1, 11, 0, 0));
    // A fractional offset keeps its minutes: 12:00 at UTC+5:30 is 06:30 UTC.
    EXPECT_NEAR(computeJulianDate(2024, 6, 1, 12, 0, 0.0, 5.5, false), impl::julianDateCore(2024, 6, 1, 6, 30, 0),
                1e-9);
    EXPECT_NEAR(computeJulianDate(2024, 6, 1, 12, 0, 0.0, -9.75, false), impl::julianDateCore(2024, 6, 1, 21, 45, 0),
                1e-9);
    // Offsets that are not numbers count as none.
    EXPECT_DOUBLE_EQ(computeJulianDate(2000, 1, 1, 12, 0, 0.0, NAN, false), 2451545.0);
    EXPECT_DOUBLE_EQ(computeTimeOfDay(14.0, 30.0, 36.0, 2.0, true), 11.51);
}

TEST(SunCalendar, MonthNames) {
    EXPECT_EQ(parseMonth(" MARCH \t"), 3u);
    EXPECT_EQ(parseMonth("december"), 12u);
    EXPECT_EQ(parseMonth("Mar"), 1u);
    EXPECT_EQ(parseMonth("3"), 1u);
    EXPECT_EQ(parseMonth(""), 1u);
}

TEST(SunCalendar, TimeRecordOfAJulianDate) {
    SunTime t;
    ASSERT_TRUE(impl::timeOfJulianDate(2451545.25, t));
    EXPECT_EQ(t.year, 2000);
    EXPECT_EQ(t.month, 1);
    EXPECT_EQ(t.day, 1);
    EXPECT_EQ(t.hour, 18);
    EXPECT_EQ(t.minute, 0);
    EXPECT_NEAR(t.second, 0.0, 1e-9);
    ASSERT_TRUE(impl::timeOfJulianDate(impl::julianDateCore(2003, 10, 17, 19, 30, 30), t));
    EXPECT_EQ(t.year, 2003);
    EXPECT_EQ(t.month, 10);
    EXPECT_EQ(t.day, 17);
    EXPECT_EQ(t.hour, 19);
    EXPECT_EQ(t.minute, 30);
    EXPECT_NEAR(t.second, 30.0, 1e-3);
    EXPECT_FALSE(impl::timeOfJulianDate(NAN, t));
    EXPECT_FALSE(impl::timeOfJulianDate(-1.0, t));
    EXPECT_EQ(computeSunAngles(INFINITY, 0.0, 0.0).x, 0.0);
}

TEST(SunCalendar, LocalTimeToTheRoutinesRecord) {
    // A location two hours ahead with daylight saving turns 14:00 into 11:00.
    const SunTime t = impl::universalTime(2024, 6, 21, 14, 0, 0.0, 3.0);
    EXPECT_EQ(t.hour, 11);
    EXPECT_EQ(t.minute, 0);
    // Past midnight backwards: the routine's day arithmetic takes the negative hour.
    const SunTime early = impl::universalTime(2024, 6, 21, 1, 0, 0.0, 5.5);
    EXPECT_EQ(early.hour, -4);
    EXPECT_DOUBLE_EQ(early.second, -1800.0);
}

// The worked example of Reda and Andreas, "Solar Position Algorithm for Solar Radiation
// Applications" (NREL/TP-560-34302): 17 October 2003, 12:30:30 local time at UTC-7, Golden,
// Colorado; their published intermediate and final values.
TEST(SunEphemeris, PublishedWorkedExample) {
    SolarInput in;
    in.julianDate = computeJulianDate(2003, 10, 17, 12, 30, 30.0, -7.0, false);
    in.deltaT = 67.0;
    in.latitude = 39.742476;
    in.longitude = -105.1786;
    in.elevation = 1830.14;
    in.pressure = 820.0;
    in.temperature = 11.0;
    const SolarResult r = impl::solarPosition(in);
    EXPECT_NEAR(in.julianDate, 2452930.312847, 1e-6);
    EXPECT_NEAR(r.heliocentricLongitude, 24.0182616917, 1e-6);
    EXPECT_NEAR(r.heliocentricLatitude, -0.0001011219, 1e-8);
    EXPECT_NEAR(r.radius, 0.9965422974, 1e-8);
    EXPECT_NEAR(r.nutationLongitude, -0.00399840, 1e-7);
    EXPECT_NEAR(r.nutationObliquity, 0.00166657, 1e-7);
    EXPECT_NEAR(r.obliquity, 23.440465, 1e-6);
    EXPECT_NEAR(r.rightAscension, 202.22741, 1e-5);
    EXPECT_NEAR(r.declination, -9.31434, 1e-5);
    EXPECT_NEAR(r.zenith, 50.11162, 1e-5);
    EXPECT_NEAR(r.azimuth, 194.34024, 1e-5);
    EXPECT_NEAR(r.azimuthFromSouth, 14.34024, 1e-5);
}

// Equinoxes and solstices from the published almanac (to the minute, universal time): the Sun's
// apparent longitude is then 0, 90, 180 or 270 degrees. A minute moves the Sun by 0.0007
// degrees; the routine claims 0.0003.
TEST(SunEphemeris, AlmanacEquinoxesAndSolstices) {
    struct Case {
        int year, month, day, hour, minute;
        double longitude;
    };
    const Case cases[] = {
        {2020, 3, 20, 3, 50, 0.0},   {2020, 6, 20, 21, 44, 90.0}, {2020, 9, 22, 13, 31, 180.0},
        {2020, 12, 21, 10, 2, 270.0}, {2021, 3, 20, 9, 37, 0.0},   {2021, 6, 21, 3, 32, 90.0},
        {2024, 3, 20, 3, 6, 0.0},    {2024, 6, 20, 20, 51, 90.0}, {2024, 9, 22, 12, 44, 180.0},
        {2024, 12, 21, 9, 21, 270.0}};
    for (const Case& c : cases) {
        SunLocation location{0.0, 0.0, 0.0, 0.0, 101.0, 283.0};
        SunPositionRecord p{};
        impl::builtInSunRoutine({c.year, c.month, c.day, c.hour, c.minute, 0.0}, &location, &p, 1, 0, 1, 1);
        double diff = std::remainder(p.longitude - c.longitude, 360.0);
        EXPECT_LT(std::fabs(diff), 0.0003 + 0.00035) << c.year << "-" << c.month << "-" << c.day;
        // At a solstice the declination equals the obliquity, with the season's sign (up to the
        // Sun's ecliptic latitude and the minute).
        if (c.longitude == 90.0) {
            EXPECT_NEAR(p.declination, p.obliquity, 5e-4);
        } else if (c.longitude == 270.0) {
            EXPECT_NEAR(p.declination, -p.obliquity, 5e-4);
        }
    }
}

// Meeus, Astronomical Algorithms, example 25.b: 1992 October 13.0 dynamical time, apparent
// right ascension 13h13m30.749s and declination -7 deg 47' 01.74", distance 0.99760775 AU.
TEST(SunEphemeris, MeeusExample) {
    SolarInput in;
    in.julianDate = 2448908.5;
    in.deltaT = 0.0;
    const SolarResult r = impl::solarPosition(in);
    EXPECT_NEAR(r.rightAscension, (13.0 + 13.0 / 60.0 + 30.749 / 3600.0) * 15.0, 0.0003);
    EXPECT_NEAR(r.declination, -(7.0 + 47.0 / 60.0 + 1.74 / 3600.0), 0.0003);
    EXPECT_NEAR(r.radius, 0.99760775, 1e-7);
}

TEST(SunEphemeris, RoutineSwitchesAndUnits) {
    const SunTime t{2003, 10, 17, 19, 30, 30.0};
    SunLocation inRadians{-105.1786 * kDeg, 39.742476 * kDeg, 0, 0, 82.0, 284.15};
    SunLocation inDegrees{-105.1786, 39.742476, 0, 0, 82.0, 284.15};
    SunPositionRecord radians{}, degrees{}, north{};
    impl::builtInSunRoutine(t, &inRadians, &radians, 0, 0, 1, 1);
    impl::builtInSunRoutine(t, &inDegrees, &degrees, 1, 0, 1, 1);
    impl::builtInSunRoutine(t, &inDegrees, &north, 1, 1, 1, 0);
    EXPECT_NEAR(inRadians.sinLatitude, std::sin(39.742476 * kDeg), 1e-15);
    EXPECT_NEAR(radians.altitudeRefract, degrees.altitudeRefract * kDeg, 1e-12);
    EXPECT_NEAR(radians.azimuthRefract, degrees.azimuthRefract * kDeg, 1e-12);
    // From the south, west positive; from the north, east positive.
    EXPECT_NEAR(north.azimuthRefract, degrees.azimuthRefract + 180.0, 1e-9);
    EXPECT_NEAR(degrees.distance, 0.9965422974, 1e-6);
    EXPECT_EQ(north.distance, 0.0);
    // The refracted position taken back to the equator sits just above the true one.
    EXPECT_GT(degrees.declinationRefract, degrees.declination - 0.01);
    EXPECT_LT(std::fabs(degrees.declinationRefract - degrees.declination), 0.05);
    EXPECT_LT(std::fabs(degrees.hourAngleRefract - std::remainder(degrees.hourAngle, 360.0)), 0.05);
    // Sea level, the estimated clock difference: within a hundredth of a degree of the example.
    EXPECT_NEAR(90.0 - degrees.altitudeRefract, 50.11162, 0.01);
    EXPECT_NEAR(degrees.azimuthRefract, 14.34024, 0.01);
}

TEST(SunAngles, FromAJulianDate) {
    const double jd = impl::julianDateCore(2003, 10, 17, 19, 30, 30);
    const math::VecT<2, double> angles = computeSunAngles(jd, 39.742476, -105.1786);
    // Sea level, 101 kPa and 283 K: the example's sun within a hundredth of a degree.
    EXPECT_NEAR(angles.x, (90.0 - 50.11162) * kDeg, 0.01 * kDeg);
    EXPECT_NEAR(angles.y, 14.34024 * kDeg, 0.01 * kDeg);
    // The built-in routine answers when no user routine is installed.
    EXPECT_TRUE(impl::loadSolTrack());
    EXPECT_NE(impl::sunRoutine(), nullptr);
}

TEST(SunAngles, OrientationMatrix) {
    auto expectRows = [](const math::MatT<3, double>& got, const double (&want)[3][3]) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[i][j], want[i][j], 1e-12) << i << "," << j;
    };
    // On the horizon in the south the light runs along +y; overhead it runs straight down.
    expectRows(impl::sunAnglesToMatrix(0.0, 0.0), {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}});
    expectRows(impl::sunAnglesToMatrix(std::numbers::pi / 2, 0.0), {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}});
    // A quarter turn of azimuth turns the horizontal light direction with it.
    expectRows(impl::sunAnglesToMatrix(0.0, std::numbers::pi / 2), {{0, -1, 0}, {0, 0, -1}, {1, 0, 0}});
    const math::MatT<3, double> m = computeSunDirection(2451545.0, 48.0, 11.0);
    const math::VecT<2, double> a = computeSunAngles(2451545.0, 48.0, 11.0);
    expectRows(m, impl::sunAnglesToMatrix(a.x, a.y).m);
}

TEST(SunRoutineChoice, UserRoutineOnlyFromItsExactFile) {
    zr::test::ProcessLogCapture log;
    // Absent: nothing loaded, nothing logged.
    EXPECT_EQ(impl::loadUserSunRoutine("/no-such-dir/libSolTrack.so"), nullptr);
    EXPECT_TRUE(log.texts().empty());
    const String path = KESTO_SUN_ROUTINE_FIXTURE;
    impl::SunRoutine routine = impl::loadUserSunRoutine(path);
    ASSERT_NE(routine, nullptr);
    EXPECT_NE(routine, &impl::builtInSunRoutine);
    const std::vector<std::string> want = {"Loaded user SolTrack library: " + std::string(path.buf()),
                                           "Found user SolTrack function."};
    EXPECT_EQ(log.texts(LogType::Info), want);
    const math::VecT<2, double> angles = impl::callSunRoutine(routine, {2000, 1, 1, 12, 0, 0.0}, 0.5, 0.25);
    EXPECT_DOUBLE_EQ(angles.x, 0.5 + 101.0);  // the fixture echoes what it was handed
    EXPECT_DOUBLE_EQ(angles.y, 0.25 + 283.0);
    // The user directory's file is where the library looks, by its full path; without a user
    // directory, nowhere.
    const String where = impl::userSunRoutinePath();
    EXPECT_TRUE(where.isEmpty() || std::string(where.buf()).ends_with("/libSolTrack.so"));
}

class SunFromNodes : public test::BuiltInScene {};

TEST_F(SunFromNodes, ReadsTheDateTimeAndLocationInputs) {
    {
        Node when = create("dateTime");
        Node where = create("location");
        ASSERT_TRUE(when["year"].setInt(2003));
        ASSERT_TRUE(when["month"].setString("october"));
        ASSERT_TRUE(when["day"].setUInt(17));
        ASSERT_TRUE(when["hour"].setUInt(19));
        ASSERT_TRUE(when["minute"].setUInt(30));
        ASSERT_TRUE(when["second"].setUInt(30));
        ASSERT_TRUE(where["latitude"].setReal(39.742476));
        ASSERT_TRUE(where["longitude"].setReal(-105.1786));
        // The location's UTC offset has no engine to compute it here: 0.
        const double jd = impl::julianDateCore(2003, 10, 17, 19, 30, 30);
        const math::VecT<2, double> fromNodes = computeSunAngles(when, where);
        const math::VecT<2, double> fromNumbers = computeSunAngles(jd, 39.742476, -105.1786);
        EXPECT_NEAR(fromNodes.x, fromNumbers.x, 1e-9);
        EXPECT_NEAR(fromNodes.y, fromNumbers.y, 1e-9);
        // Daylight saving takes an hour off the universal time.
        ASSERT_TRUE(when["useDst"].setBool(true));
        const math::VecT<2, double> dst = computeSunAngles(when, where);
        const math::VecT<2, double> hourEarlier = computeSunAngles(jd - 1.0 / 24.0, 39.742476, -105.1786);
        EXPECT_NEAR(dst.x, hourEarlier.x, 1e-9);
        const math::MatT<3, double> m = computeSunDirection(when, where);
        EXPECT_NEAR(m[2][2], impl::sunAnglesToMatrix(dst.x, dst.y)[2][2], 1e-12);
    }
}

}  // namespace
}  // namespace zr::kesto_sdk
