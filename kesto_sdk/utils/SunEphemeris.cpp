// The Sun's position after the Solar Position Algorithm of Reda and Andreas (NREL): the Earth's
// heliocentric position from the truncated periodic series the method publishes, nutation from
// its 63-term series, aberration, sidereal time, parallax, refraction and the topocentric angles.

#include "kesto_sdk/utils/SunEphemeris.h"

#include <cmath>
#include <iterator>
#include <numbers>

namespace zr::kesto_sdk::impl {

namespace {

// Degrees to radians; dividing by it turns the radian results of the series sums and of atan2 and
// asin into degrees.
constexpr double kDeg = std::numbers::pi / 180.0;

// One term a·cos(b + c·JME) of a periodic series; a term with c = 0 adds the constant a·cos b.
struct PeriodicTerm {
    double a, b, c;
};

// The Earth's heliocentric longitude, latitude and radius: sum of a cos(b + c JME) per series,
// in units of 1e-8 (radians or astronomical units).
constexpr PeriodicTerm kL0[] = {
    {175347046, 0, 0}, {3341656, 4.6692568, 6283.07585}, {34894, 4.6261, 12566.1517}, {3497, 2.7441, 5753.3849},
    {3418, 2.8289, 3.5231}, {3136, 3.6277, 77713.7715}, {2676, 4.4181, 7860.4194}, {2343, 6.1352, 3930.2097},
    {1324, 0.7425, 11506.7698}, {1273, 2.0371, 529.691}, {1199, 1.1096, 1577.3435}, {990, 5.233, 5884.927},
    {902, 2.045, 26.298}, {857, 3.508, 398.149}, {780, 1.179, 5223.694}, {753, 2.533, 5507.553},
    {505, 4.583, 18849.228}, {492, 4.205, 775.523}, {357, 2.92, 0.067}, {317, 5.849, 11790.629},
    {284, 1.899, 796.298}, {271, 0.315, 10977.079}, {243, 0.345, 5486.778}, {206, 4.806, 2544.314},
    {205, 1.869, 5573.143}, {202, 2.458, 6069.777}, {156, 0.833, 213.299}, {132, 3.411, 2942.463},
    {126, 1.083, 20.775}, {115, 0.645, 0.98}, {103, 0.636, 4694.003}, {102, 0.976, 15720.839},
    {102, 4.267, 7.114}, {99, 6.21, 2146.17}, {98, 0.68, 155.42}, {86, 5.98, 161000.69},
    {85, 1.3, 6275.96}, {85, 3.67, 71430.7}, {80, 1.81, 17260.15}, {79, 3.04, 12036.46},
    {75, 1.76, 5088.63}, {74, 3.5, 3154.69}, {74, 4.68, 801.82}, {70, 0.83, 9437.76},
    {62, 3.98, 8827.39}, {61, 1.82, 7084.9}, {57, 2.78, 6286.6}, {56, 4.39, 14143.5},
    {56, 3.47, 6279.55}, {52, 0.19, 12139.55}, {52, 1.33, 1748.02}, {51, 0.28, 5856.48},
    {49, 0.49, 1194.45}, {41, 5.37, 8429.24}, {41, 2.4, 19651.05}, {39, 6.17, 10447.39},
    {37, 6.04, 10213.29}, {37, 2.57, 1059.38}, {36, 1.71, 2352.87}, {36, 1.78, 6812.77},
    {33, 0.59, 17789.85}, {30, 0.44, 83996.85}, {30, 2.74, 1349.87}, {25, 3.16, 4690.48}};
// Each of kL0..kL5 is summed on its own by series(), and the six sums become the coefficients of a
// polynomial in JME: the kL1 sum is weighted by JME, the kL2 sum by JME², and so on.
constexpr PeriodicTerm kL1[] = {
    {628331966747, 0, 0}, {206059, 2.678235, 6283.07585}, {4303, 2.6351, 12566.1517}, {425, 1.59, 3.523},
    {119, 5.796, 26.298}, {109, 2.966, 1577.344}, {93, 2.59, 18849.23}, {72, 1.14, 529.69},
    {68, 1.87, 398.15}, {67, 4.41, 5507.55}, {59, 2.89, 5223.69}, {56, 2.17, 155.42},
    {45, 0.4, 796.3}, {36, 0.47, 775.52}, {29, 2.65, 7.11}, {21, 5.34, 0.98},
    {19, 1.85, 5486.78}, {19, 4.97, 213.3}, {17, 2.99, 6275.96}, {16, 0.03, 2544.31},
    {16, 1.43, 2146.17}, {15, 1.21, 10977.08}, {12, 2.83, 1748.02}, {12, 3.26, 5088.63},
    {12, 5.27, 1194.45}, {12, 2.08, 4694}, {11, 0.77, 553.57}, {10, 1.3, 6286.6},
    {10, 4.24, 1349.87}, {9, 2.7, 242.73}, {9, 5.64, 951.72}, {8, 5.3, 2352.87},
    {6, 2.65, 9437.76}, {6, 4.67, 4690.48}};
constexpr PeriodicTerm kL2[] = {
    {52919, 0, 0}, {8720, 1.0721, 6283.0758}, {309, 0.867, 12566.152}, {27, 0.05, 3.52}, {16, 5.19, 26.3},
    {16, 3.68, 155.42}, {10, 0.76, 18849.23}, {9, 2.06, 77713.77}, {7, 0.83, 775.52}, {5, 4.66, 1577.34},
    {4, 1.03, 7.11}, {4, 3.44, 5573.14}, {3, 5.14, 796.3}, {3, 6.05, 5507.55}, {3, 1.19, 242.73},
    {3, 6.12, 529.69}, {3, 0.31, 398.15}, {3, 2.28, 553.57}, {2, 4.38, 5223.69}, {2, 3.75, 0.98}};
constexpr PeriodicTerm kL3[] = {{289, 5.844, 6283.076}, {35, 0, 0},       {17, 5.49, 12566.15}, {3, 5.2, 155.42},
                                {1, 4.72, 3.52},        {1, 5.3, 18849.23}, {1, 5.97, 242.73}};
constexpr PeriodicTerm kL4[] = {{114, 3.142, 0}, {8, 4.13, 6283.08}, {1, 3.84, 12566.15}};
constexpr PeriodicTerm kL5[] = {{1, 3.14, 0}};

// Latitude uses two series and the radius five, combined the same way as powers of JME.
constexpr PeriodicTerm kB0[] = {
    {280, 3.199, 84334.662}, {102, 5.422, 5507.553}, {80, 3.88, 5223.69}, {44, 3.7, 2352.87}, {32, 4, 1577.34}};
constexpr PeriodicTerm kB1[] = {{9, 3.9, 5507.55}, {6, 1.73, 5223.69}};

constexpr PeriodicTerm kR0[] = {
    {100013989, 0, 0}, {1670700, 3.0984635, 6283.07585}, {13956, 3.05525, 12566.1517}, {3084, 5.1985, 77713.7715},
    {1628, 1.1739, 5753.3849}, {1576, 2.8469, 7860.4194}, {925, 5.453, 11506.77}, {542, 4.564, 3930.21},
    {472, 3.661, 5884.927}, {346, 0.964, 5507.553}, {329, 5.9, 5223.694}, {307, 0.299, 5573.143},
    {243, 4.273, 11790.629}, {212, 5.847, 1577.344}, {186, 5.022, 10977.079}, {175, 3.012, 18849.228},
    {110, 5.055, 5486.778}, {98, 0.89, 6069.78}, {86, 5.69, 15720.84}, {86, 1.27, 161000.69},
    {65, 0.27, 17260.15}, {63, 0.92, 529.69}, {57, 2.01, 83996.85}, {56, 5.24, 71430.7},
    {49, 3.25, 2544.31}, {47, 2.58, 775.52}, {45, 5.54, 9437.76}, {43, 6.01, 6275.96},
    {39, 5.36, 4694}, {38, 2.39, 8827.39}, {37, 0.83, 19651.05}, {37, 4.9, 12139.55},
    {36, 1.67, 12036.46}, {35, 1.84, 2942.46}, {33, 0.24, 7084.9}, {32, 0.18, 5088.63},
    {32, 1.78, 398.15}, {28, 1.21, 6286.6}, {28, 1.9, 6279.55}, {26, 4.59, 10447.39}};
constexpr PeriodicTerm kR1[] = {{103019, 1.10749, 6283.07585}, {1721, 1.0644, 12566.1517}, {702, 3.142, 0},
                                {32, 1.02, 18849.23},          {31, 2.84, 5507.55},         {25, 1.32, 5223.69},
                                {18, 1.42, 1577.34},           {10, 5.91, 10977.08},        {9, 1.42, 6275.96},
                                {9, 0.27, 5486.78}};
constexpr PeriodicTerm kR2[] = {{4359, 5.7846, 6283.0758}, {124, 5.579, 12566.152}, {12, 3.14, 0},
                                {9, 3.63, 77713.77},       {6, 1.87, 5573.14},      {3, 5.47, 18849.23}};
constexpr PeriodicTerm kR3[] = {{145, 4.273, 6283.076}, {7, 3.92, 12566.15}};
constexpr PeriodicTerm kR4[] = {{4, 2.56, 6283.08}};

// Nutation: multiples of the five fundamental arguments (D, M, M', F, Omega) and the
// coefficients (a + b T) sin for longitude and (c + d T) cos for obliquity, in 0.0001".
struct NutationTerm {
    // Integer multipliers of the five fundamental arguments held in x[] inside solarPosition, in
    // the order D, M, M', F, Omega.
    signed char y[5];
    // Longitude coefficient a + b·JCE and obliquity coefficient c + d·JCE, both in units of 0.0001
    // arcsecond.
    double a, b, c, d;
};

constexpr NutationTerm kNutation[] = {
    {{0, 0, 0, 0, 1}, -171996, -174.2, 92025, 8.9}, {{-2, 0, 0, 2, 2}, -13187, -1.6, 5736, -3.1},
    {{0, 0, 0, 2, 2}, -2274, -0.2, 977, -0.5},      {{0, 0, 0, 0, 2}, 2062, 0.2, -895, 0.5},
    {{0, 1, 0, 0, 0}, 1426, -3.4, 54, -0.1},        {{0, 0, 1, 0, 0}, 712, 0.1, -7, 0},
    {{-2, 1, 0, 2, 2}, -517, 1.2, 224, -0.6},       {{0, 0, 0, 2, 1}, -386, -0.4, 200, 0},
    {{0, 0, 1, 2, 2}, -301, 0, 129, -0.1},          {{-2, -1, 0, 2, 2}, 217, -0.5, -95, 0.3},
    {{-2, 0, 1, 0, 0}, -158, 0, 0, 0},              {{-2, 0, 0, 2, 1}, 129, 0.1, -70, 0},
    {{0, 0, -1, 2, 2}, 123, 0, -53, 0},             {{2, 0, 0, 0, 0}, 63, 0, 0, 0},
    {{0, 0, 1, 0, 1}, 63, 0.1, -33, 0},             {{2, 0, -1, 2, 2}, -59, 0, 26, 0},
    {{0, 0, -1, 0, 1}, -58, -0.1, 32, 0},           {{0, 0, 1, 2, 1}, -51, 0, 27, 0},
    {{-2, 0, 2, 0, 0}, 48, 0, 0, 0},                {{0, 0, -2, 2, 1}, 46, 0, -24, 0},
    {{2, 0, 0, 2, 2}, -38, 0, 16, 0},               {{0, 0, 2, 2, 2}, -31, 0, 13, 0},
    {{0, 0, 2, 0, 0}, 29, 0, 0, 0},                 {{-2, 0, 1, 2, 2}, 29, 0, -12, 0},
    {{0, 0, 0, 2, 0}, 26, 0, 0, 0},                 {{-2, 0, 0, 2, 0}, -22, 0, 0, 0},
    {{0, 0, -1, 2, 1}, 21, 0, -10, 0},              {{0, 2, 0, 0, 0}, 17, -0.1, 0, 0},
    {{2, 0, -1, 0, 1}, 16, 0, -8, 0},               {{-2, 2, 0, 2, 2}, -16, 0.1, 7, 0},
    {{0, 1, 0, 0, 1}, -15, 0, 9, 0},                {{-2, 0, 1, 0, 1}, -13, 0, 7, 0},
    {{0, -1, 0, 0, 1}, -12, 0, 6, 0},               {{0, 0, 2, -2, 0}, 11, 0, 0, 0},
    {{2, 0, -1, 2, 1}, -10, 0, 5, 0},               {{2, 0, 1, 2, 2}, -8, 0, 3, 0},
    {{0, 1, 0, 2, 2}, 7, 0, -3, 0},                 {{-2, 1, 1, 0, 0}, -7, 0, 0, 0},
    {{0, -1, 0, 2, 2}, -7, 0, 3, 0},                {{2, 0, 0, 2, 1}, -7, 0, 3, 0},
    {{2, 0, 1, 0, 0}, 6, 0, 0, 0},                  {{-2, 0, 2, 2, 2}, 6, 0, -3, 0},
    {{-2, 0, 1, 2, 1}, 6, 0, -3, 0},                {{2, 0, -2, 0, 1}, -6, 0, 3, 0},
    {{2, 0, 0, 0, 1}, -6, 0, 3, 0},                 {{0, -1, 1, 0, 0}, 5, 0, 0, 0},
    {{-2, -1, 0, 2, 1}, -5, 0, 3, 0},               {{-2, 0, 0, 0, 1}, -5, 0, 3, 0},
    {{0, 0, 2, 2, 1}, -5, 0, 3, 0},                 {{-2, 0, 2, 0, 1}, 4, 0, 0, 0},
    {{-2, 1, 0, 2, 1}, 4, 0, 0, 0},                 {{0, 0, 1, -2, 0}, 4, 0, 0, 0},
    {{-1, 0, 1, 0, 0}, -4, 0, 0, 0},                {{-2, 1, 0, 0, 0}, -4, 0, 0, 0},
    {{1, 0, 0, 0, 0}, -4, 0, 0, 0},                 {{0, 0, 1, 2, 0}, 3, 0, 0, 0},
    {{0, 0, -2, 2, 2}, -3, 0, 0, 0},                {{-1, -1, 1, 0, 0}, -3, 0, 0, 0},
    {{0, 1, 1, 0, 0}, -3, 0, 0, 0},                 {{0, -1, 1, 2, 2}, -3, 0, 0, 0},
    {{2, -1, -1, 2, 2}, -3, 0, 0, 0},               {{0, 0, 3, 2, 2}, -3, 0, 0, 0},
    {{2, -1, 0, 2, 2}, -3, 0, 0, 0}};
// Guards the table length against a dropped or repeated row.
static_assert(std::size(kNutation) == 63);

template <size_t N>
double series(const PeriodicTerm (&terms)[N], double jme) {
    double sum = 0.0;
    // The array is taken by reference, so N is deduced and every term of the table is added in
    // table order.
    for (const PeriodicTerm& t : terms) sum += t.a * std::cos(t.b + t.c * jme);
    return sum;
}

/// `degrees` reduced to 0..360.
double limitDegrees(double degrees) {
    // std::fmod keeps the sign of its argument, so a negative remainder is shifted up: −30 gives
    // 330, 725 gives 5 and 360 gives 0.
    const double r = std::fmod(degrees, 360.0);
    return r < 0.0 ? r + 360.0 : r;
}

/// sum of x^i * c[i], i from 0.
template <size_t N>
double polynomial(const double (&c)[N], double x) {
    double sum = 0.0;
    // Horner's scheme with c[0] as the constant term: for c = {l0, l1, l2} the sum is l0 + x·(l1 +
    // x·l2).
    for (size_t i = N; i-- > 0;) sum = sum * x + c[i];
    return sum;
}

}  // namespace

double estimateDeltaT(double year) {
    // Polynomial fits to the observed and extrapolated difference (Espenak and Meeus), with the
    // long-term parabola outside 1941..2150.
    if (year >= 1941.0 && year < 1961.0) {
        const double t = year - 1950.0;
        return 29.07 + 0.407 * t - t * t / 233.0 + t * t * t / 2547.0;
    }
    if (year >= 1961.0 && year < 1986.0) {
        const double t = year - 1975.0;
        return 45.45 + 1.067 * t - t * t / 260.0 - t * t * t / 718.0;
    }
    if (year >= 1986.0 && year < 2005.0) {
        const double t = year - 2000.0;
        return 63.86 + 0.3345 * t - 0.060374 * t * t + 0.0017275 * t * t * t + 0.000651814 * t * t * t * t +
               0.00002373599 * t * t * t * t * t;
    }
    if (year >= 2005.0 && year < 2050.0) {
        const double t = year - 2000.0;
        return 62.92 + 0.32217 * t + 0.005589 * t * t;
    }
    // u counts centuries from 1820 for the long-term parabola.
    const double u = (year - 1820.0) / 100.0;
    // At 2050 this gives 149.28 − 56.28 = 93.00 seconds, meeting the 2005..2050 fit (93.001). For
    // 2100, u = 2.8 gives −20 + 250.88 − 28.14 = 202.74.
    if (year >= 2050.0 && year < 2150.0) return -20.0 + 32.0 * u * u - 0.5628 * (2150.0 - year);
    // Before 1941 and from 2150 on, only the parabola applies, for any year however far out.
    return -20.0 + 32.0 * u * u;
}

// Runs the stages in a fixed order, each reading what earlier stages stored in r: heliocentric
// position, geocentric position, nutation, obliquity, aberration, sidereal time, equatorial
// coordinates, parallax, refraction and azimuth. No input is range-checked.
SolarResult solarPosition(const SolarInput& in) {
    SolarResult r;
    const double jd = in.julianDate;
    // deltaT is in seconds and a day has 86400 of them, so 69 s adds about 0.000799 day to give
    // the ephemeris date.
    r.jde = jd + in.deltaT / 86400.0;
    // Julian centuries from 2451545.0: jc, from universal time, drives only the sidereal time,
    // while jce, from terrestrial time, drives the series, nutation and obliquity.
    const double jc = (jd - 2451545.0) / 36525.0;
    const double jce = (r.jde - 2451545.0) / 36525.0;
    // Julian ephemeris millennia, the variable of the periodic series.
    const double jme = jce / 10.0;

    // Heliocentric position of the Earth.
    const double l[] = {series(kL0, jme), series(kL1, jme), series(kL2, jme),
                        series(kL3, jme), series(kL4, jme), series(kL5, jme)};
    const double b[] = {series(kB0, jme), series(kB1, jme)};
    const double rr[] = {series(kR0, jme), series(kR1, jme), series(kR2, jme), series(kR3, jme), series(kR4, jme)};
    // Combines the six sums as L0 + L1·JME + … + L5·JME⁵, removes the 1e-8 scale to get radians,
    // then converts to degrees and reduces to 0..360.
    r.heliocentricLongitude = limitDegrees(polynomial(l, jme) / 1e8 / kDeg);
    r.heliocentricLatitude = polynomial(b, jme) / 1e8 / kDeg;
    // No angle conversion here: the radius series is scaled in 1e-8 astronomical units.
    r.radius = polynomial(rr, jme) / 1e8;

    // Geocentric position.
    const double theta = limitDegrees(r.heliocentricLongitude + 180.0);
    // The Sun seen from the Earth lies opposite the Earth seen from the Sun, so the longitude
    // gains 180 degrees and the latitude is negated.
    const double beta = -r.heliocentricLatitude;

    // Nutation in longitude and obliquity.
    const double x[5] = {
        297.85036 + 445267.111480 * jce - 0.0019142 * jce * jce + jce * jce * jce / 189474.0,
        357.52772 + 35999.050340 * jce - 0.0001603 * jce * jce - jce * jce * jce / 300000.0,
        134.96298 + 477198.867398 * jce + 0.0086972 * jce * jce + jce * jce * jce / 56250.0,
        93.27191 + 483202.017538 * jce - 0.0036825 * jce * jce + jce * jce * jce / 327270.0,
        125.04452 - 1934.136261 * jce + 0.0020708 * jce * jce + jce * jce * jce / 450000.0};
    // Sums the 63 nutation terms. Each argument is the dot product of a row's multipliers with the
    // five fundamental arguments x[].
    double dpsi = 0.0, deps = 0.0;
    for (const NutationTerm& t : kNutation) {
        double arg = 0.0;
        for (int j = 0; j < 5; ++j) arg += x[j] * t.y[j];
        // x[] is in degrees and grows with jce without being reduced; only sin and cos read the
        // argument.
        arg *= kDeg;
        // Each coefficient grows linearly with jce: a + b·jce with sin for longitude, c + d·jce
        // with cos for obliquity.
        dpsi += (t.a + t.b * jce) * std::sin(arg);
        deps += (t.c + t.d * jce) * std::cos(arg);
    }
    // A degree has 3600 arcseconds, so 0.0001 arcsecond is 1/36,000,000 degree.
    r.nutationLongitude = dpsi / 36000000.0;
    r.nutationObliquity = deps / 36000000.0;

    // True obliquity of the ecliptic (the mean obliquity in arcseconds, U in 10,000 years).
    static constexpr double kObliquity[] = {84381.448, -4680.93, -1.55, 1999.25, -51.38, -249.67,
                                            -39.05,    7.12,     27.87, 5.79,    2.45};
    // Mean obliquity as a polynomial in U = JME/10, converted from arcseconds to degrees, plus the
    // nutation in obliquity to give the true value.
    r.obliquity = polynomial(kObliquity, jme / 10.0) / 3600.0 + r.nutationObliquity;

    // Aberration, then the apparent longitude.
    const double aberration = -20.4898 / (3600.0 * r.radius);
    // The aberration shrinks as the distance grows: at R = 1 it is −20.4898/3600 ≈ −0.00569
    // degree. The apparent longitude is left unreduced here.
    r.apparentLongitude = theta + r.nutationLongitude + aberration;

    // Apparent sidereal time at Greenwich.
    const double nu0 = limitDegrees(280.46061837 + 360.98564736629 * (jd - 2451545.0) + 0.000387933 * jc * jc -
                                    jc * jc * jc / 38710000.0);
    // Mean sidereal time, reduced to 0..360, plus the equation of the equinoxes Δψ·cos ε. The sum
    // is not reduced again, so it can fall just outside 0..360.
    r.siderealTime = nu0 + r.nutationLongitude * std::cos(r.obliquity * kDeg);

    // Geocentric right ascension and declination.
    const double lambda = r.apparentLongitude * kDeg;
    const double eps = r.obliquity * kDeg;
    const double betaRad = beta * kDeg;
    // atan2 keeps the quadrant of the right ascension, which is then reduced to 0..360 degrees.
    r.rightAscension = limitDegrees(
        std::atan2(std::sin(lambda) * std::cos(eps) - std::tan(betaRad) * std::sin(eps), std::cos(lambda)) / kDeg);
    r.declination =
        std::asin(std::sin(betaRad) * std::cos(eps) + std::cos(betaRad) * std::sin(eps) * std::sin(lambda)) / kDeg;
    // Local hour angle H = ν + σ − α, with longitude σ east positive, reduced to 0..360.
    r.hourAngle = limitDegrees(r.siderealTime + in.longitude - r.rightAscension);

    // Parallax: the topocentric position.
    const double phi = in.latitude * kDeg;
    // Equatorial horizontal parallax in radians: 8.794 arcseconds divided by the distance in
    // astronomical units.
    const double xi = 8.794 / (3600.0 * r.radius) * kDeg;
    // u and the 0.99664719 factor place the observer on the flattened Earth; xx and yy add the
    // elevation in units of 6378140 metres.
    const double u = std::atan(0.99664719 * std::tan(phi));
    const double xx = std::cos(u) + in.elevation / 6378140.0 * std::cos(phi);
    const double yy = 0.99664719 * std::sin(u) + in.elevation / 6378140.0 * std::sin(phi);
    const double h = r.hourAngle * kDeg;
    const double delta = r.declination * kDeg;
    // Parallax in right ascension. atan2 returns the sign of its first argument, −sin H, so the
    // shift is negative while 0 < H < 180.
    const double dAlpha =
        std::atan2(-xx * std::sin(xi) * std::sin(h), std::cos(delta) - xx * std::sin(xi) * std::cos(h));
    const double deltaTopo = std::atan2((std::sin(delta) - yy * std::sin(xi)) * std::cos(dAlpha),
                                        std::cos(delta) - xx * std::sin(xi) * std::cos(h));
    r.topocentricRightAscension = r.rightAscension + dAlpha / kDeg;
    r.topocentricDeclination = deltaTopo / kDeg;
    // The hour angle moves opposite to the right ascension, since H = ν + σ − α.
    r.topocentricHourAngle = r.hourAngle - dAlpha / kDeg;

    // Elevation with refraction (applied while the Sun's upper limb may be above the horizon).
    const double hTopo = r.topocentricHourAngle * kDeg;
    // Elevation without refraction, from the topocentric hour angle and declination, in degrees.
    r.elevationUncorrected =
        std::asin(std::sin(phi) * std::sin(deltaTopo) + std::cos(phi) * std::cos(deltaTopo) * std::cos(hTopo)) / kDeg;
    constexpr double kSunRadius = 0.26667, kRefractionAtHorizon = 0.5667;
    double refraction = 0.0;
    // Refraction is applied only while e0 ≥ −0.83337 degree, the Sun's radius plus the horizon
    // refraction. This also keeps e0 away from −5.11, where the formula divides by zero.
    if (r.elevationUncorrected >= -(kSunRadius + kRefractionAtHorizon)) {
        const double e0 = r.elevationUncorrected;
        // Scaled by pressure over 1010 mbar and by 283 over the absolute temperature. At e0 = 0,
        // 1010 mbar and 10 °C this gives 1.02/(60·tan 2.0157°) ≈ 0.483 degree.
        refraction = in.pressure / 1010.0 * 283.0 / (273.0 + in.temperature) * 1.02 /
                     (60.0 * std::tan((e0 + 10.3 / (e0 + 5.11)) * kDeg));
    }
    r.elevation = r.elevationUncorrected + refraction;
    // The zenith angle includes refraction.
    r.zenith = 90.0 - r.elevation;

    // Azimuth counted westward from the south and reduced to 0..360, with 0 due south.
    r.azimuthFromSouth = limitDegrees(
        std::atan2(std::sin(hTopo), std::cos(hTopo) * std::sin(phi) - std::tan(deltaTopo) * std::cos(phi)) / kDeg);
    // Adding 180 gives the eastward-from-north azimuth, with 0 due north.
    r.azimuth = limitDegrees(r.azimuthFromSouth + 180.0);
    return r;
}

// Fills a SunPositionRecord just as a user routine of the SunRoutine type would. It converts the
// inputs to the units solarPosition expects, runs it once, then converts the selected results
// back.
void builtInSunRoutine(SunTime time, SunLocation* location, SunPositionRecord* position, int useDegrees,
                       int useNorthEqualsZero, int computeRefrEquatorial, int computeDistance) {
    // If either pointer is null, nothing is written, not even the latitude's sine and cosine.
    if (!location || !position) return;
    // With useDegrees set, the location is read in degrees; otherwise it is read as radians.
    const double toRadians = useDegrees ? kDeg : 1.0;
    const double latitude = location->latitude * toRadians;
    const double longitude = location->longitude * toRadians;
    // Written back into the caller's location, and reused below for the refracted equatorial
    // coordinates.
    location->sinLatitude = std::sin(latitude);
    location->cosLatitude = std::cos(latitude);

    // The Julian date of the record: the Gregorian day number, then the time of day; hours and
    // minutes outside their ranges carry into the date.
    const int32_t a = (14 - time.month) / 12;
    // The year is shifted to begin in March, so February and its leap day come last; a is 1 for
    // January and February and 0 for March to December.
    const int64_t y = int64_t(time.year) + 4800 - a;
    const int64_t m = int64_t(time.month) + 12 * a - 3;
    // Rounds toward negative infinity, whereas C++ division truncates, so negative years still
    // give the right day: floorDiv(−1, 4) is −1, not 0.
    auto floorDiv = [](int64_t n, int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); };
    // For 2000-01-01: a = 1, y = 6799, m = 10, and the terms sum to day number 2451545.
    const int64_t dayNumber = time.day + floorDiv(153 * m + 2, 5) + 365 * y + floorDiv(y, 4) - floorDiv(y, 100) +
                              floorDiv(y, 400) - 32045;
    // The day number counts from noon, hence hour − 12. At 12:00 on 2000-01-01 the Julian date is
    // 2451545.0, and out-of-range hours or minutes shift the date linearly.
    const double jd = double(dayNumber) + (time.hour - 12) / 24.0 + time.minute / 1440.0 + time.second / 86400.0;

    SolarInput in;
    in.julianDate = jd;
    // Estimated at mid-month: March 2020 gives 2020 + 2.5/12 ≈ 2020.208.
    in.deltaT = estimateDeltaT(time.year + (time.month - 0.5) / 12.0);
    // solarPosition takes degrees, whichever unit the caller used.
    in.latitude = latitude / kDeg;
    in.longitude = longitude / kDeg;
    in.pressure = location->pressure * 10.0;          // kPa to millibar
    in.temperature = location->temperature - 273.15;  // kelvin to Celsius
    const SolarResult r = solarPosition(in);

    // The degree results are multiplied by kDeg to give radians when useDegrees is 0.
    const double out = useDegrees ? 1.0 : kDeg;  // the result's angles are in degrees
    SunPositionRecord& p = *position;
    p.julianDay = jd;
    // tJD and its centuries count in terrestrial time, unlike the universal julianDay.
    p.tJD = r.jde - 2451545.0;
    p.tJC = p.tJD / 36525.0;
    p.tJC2 = p.tJC * p.tJC;
    p.longitude = limitDegrees(r.apparentLongitude) * out;
    // Without the distance switch, the distance reads 0.
    p.distance = computeDistance ? r.radius : 0.0;
    p.obliquity = r.obliquity * out;
    // A plain cosine, the same in either angle unit.
    p.cosObliquity = std::cos(r.obliquity * kDeg);
    p.nutationLongitude = r.nutationLongitude * out;
    p.rightAscension = r.rightAscension * out;
    p.declination = r.declination * out;
    p.hourAngle = r.hourAngle * out;
    // Reduced here because solarPosition leaves the sidereal time unreduced.
    p.siderealTime = limitDegrees(r.siderealTime) * out;
    p.altitude = r.elevationUncorrected * out;
    p.altitudeRefract = r.elevation * out;
    // From the south: -180..180 degrees, west positive; from the north: 0..360, east positive.
    const double fromSouth = r.azimuthFromSouth > 180.0 ? r.azimuthFromSouth - 360.0 : r.azimuthFromSouth;
    // A from-south azimuth over 180 is folded to a negative value: 270 becomes −90.
    p.azimuthRefract = (useNorthEqualsZero ? r.azimuth : fromSouth) * out;
    // Without this switch, the two refracted equatorial fields keep whatever the caller put in
    // them.
    if (computeRefrEquatorial) {
        // The refracted position back to the equator: hour angle and declination.
        const double alt = r.elevation * kDeg, az = r.azimuthFromSouth * kDeg;
        const double sinLat = location->sinLatitude, cosLat = location->cosLatitude;
        // Turns the refracted altitude h and from-south azimuth A back to the equator: atan2(sin
        // A, cos A·sin φ + tan h·cos φ) is the hour angle.
        p.hourAngleRefract =
            std::atan2(std::sin(az), std::cos(az) * sinLat + std::tan(alt) * cosLat) / kDeg * out;
        // Declination of the refracted position, using the same sine and cosine of the latitude.
        p.declinationRefract = std::asin(sinLat * std::sin(alt) - cosLat * std::cos(alt) * std::cos(az)) / kDeg * out;
    }
}

}  // namespace zr::kesto_sdk::impl
