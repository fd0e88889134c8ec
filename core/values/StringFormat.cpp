#include <fmt/format.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <type_traits>

#include "core/values/MathColor.h"
#include "core/values/String.h"
#include "core/values/internal/Calendar.h"
#include "core/values/internal/NumberText.h"
#include "core/values/internal/TextBuild.h"

namespace zr {

// ---- Integers ----

namespace {

// Hexadecimal: "0x" then the digits; signed values keep their sign after the prefix
// ("0x-ff") in lower case, unsigned ones are upper case.
template <class Int>
String hexText(Int value) {
    char text[4 + impl::kIntegerTextMax] = {'0', 'x'};
    auto result = std::to_chars(text + 2, text + sizeof text, value, 16);
    if constexpr (std::is_unsigned_v<Int>) {
        for (char* p = text + 2; p != result.ptr; ++p)
            if (*p >= 'a') *p = static_cast<char>(*p - 'a' + 'A');
    }
    return String(text, static_cast<uint64_t>(result.ptr - text));
}

template <class Int>
String integerText(Int value, String::Radix radix) {
    if (radix != String::Dec) return hexText(value);
    char text[impl::kIntegerTextMax];
    auto result = std::to_chars(text, text + sizeof text, value);
    return String(text, static_cast<uint64_t>(result.ptr - text));
}

}  // namespace

// 8- and 16-bit values are widened first: the signed ones to int, the unsigned ones keep
// their magnitude.
String String::format(signed char value, Radix radix) { return integerText(int(value), radix); }
String String::format(unsigned char value, Radix radix) { return integerText(unsigned(value), radix); }
String String::format(short value, Radix radix) { return integerText(int(value), radix); }
String String::format(unsigned short value, Radix radix) { return integerText(unsigned(value), radix); }
String String::format(int value, Radix radix) { return integerText(value, radix); }
String String::format(unsigned int value, Radix radix) { return integerText(value, radix); }
String String::format(int64_t value, Radix radix) { return integerText(value, radix); }
String String::format(uint64_t value, Radix radix) { return integerText(value, radix); }
String String::format(math::Argb8 color) { return integerText(color.value, Hex); }
String String::format(math::ColorRef color) { return integerText(color.value, Hex); }
String String::format(char c) { return String(c); }
String String::format(bool b) { return String(b); }

// ---- Reals ----

namespace {

constexpr uint64_t kPowersOf10[20] = {1ULL,
                                      10ULL,
                                      100ULL,
                                      1000ULL,
                                      10000ULL,
                                      100000ULL,
                                      1000000ULL,
                                      10000000ULL,
                                      100000000ULL,
                                      1000000000ULL,
                                      10000000000ULL,
                                      100000000000ULL,
                                      1000000000000ULL,
                                      10000000000000ULL,
                                      100000000000000ULL,
                                      1000000000000000ULL,
                                      10000000000000000ULL,
                                      100000000000000000ULL,
                                      1000000000000000000ULL,
                                      10000000000000000000ULL};

/// Writes the `width` decimal digits of `value` (below 10^width) into `out`, leading zeros
/// included; two digits a step, which halves the divisions of a digit-by-digit loop.
void fixedWidthDigits(uint64_t value, int width, char* out) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    int at = width;
    for (; at >= 2; at -= 2, value /= 100) std::memcpy(out + at - 2, kPairs + 2 * (value % 100), 2);
    if (at) out[0] = char('0' + value);
}

/// Whether a text that stands `distance` / (10^n 2^s) from the double m * 2^-s (`above` it or
/// below) reads back to that double: a reader rounds to the nearest double, a tie to the even
/// significand. The neighbour lies 2^-s away, or half that below a power of two (m = 2^52 of a
/// normal double past the lowest exponent, `biased` > 1).
bool readsBackExactly(unsigned __int128 distance, bool above, uint64_t m, int biased, int n) {
    if (distance >> 64) return false;  // beyond any half gap: 10^n < 2^64
    const bool narrowBelow = !above && m == (uint64_t(1) << 52) && biased > 1;
    const unsigned __int128 halfGaps = distance * (narrowBelow ? 4 : 2);
    return halfGaps < kPowersOf10[n] || (halfGaps == kPowersOf10[n] && m % 2 == 0);
}

/// Writes a sign when `negative`, `whole`, then '.' and `fraction` as `digits` decimals when
/// `digits` is not 0; returns the length.
size_t decimalText(bool negative, uint64_t whole, uint64_t fraction, int digits, char* out) {
    char* p = out;
    if (negative) *p++ = '-';
    p = std::to_chars(p, p + 24, whole).ptr;
    if (digits) {
        *p++ = '.';
        fixedWidthDigits(fraction, digits, p);
        p += digits;
    }
    return static_cast<size_t>(p - out);
}

/// decimalText of `fraction` (below 10^n) as n decimals without their trailing zeros (none and
/// no '.' when it is 0).
size_t signedDecimalText(bool negative, uint64_t whole, uint64_t fraction, int n, char* out) {
    if (!fraction) return decimalText(negative, whole, 0, 0, out);
    // Only trailing zeros go: every significant digit stays ("0.05", "1.000000000001"). They
    // go in steps of 8, then 4, 2 and 1: fewer than 8 are left after the first steps.
    int digits = n;
    while (fraction % 100000000 == 0) fraction /= 100000000, digits -= 8;
    if (fraction % 10000 == 0) fraction /= 10000, digits -= 4;
    if (fraction % 100 == 0) fraction /= 100, digits -= 2;
    if (fraction % 10 == 0) fraction /= 10, digits -= 1;
    return decimalText(negative, whole, fraction, digits, out);
}

// The common case of scene values, |x| * 10^n below 2^64 with n up to 19: the binary value
// m * 2^e times 10^n is computed exactly in 128 bits and rounded half to even, which gives
// the digits printf and std::to_chars give, several times faster. Writes the trimmed text
// and returns its length, or 0 when the case does not apply. With `exact`, also tells whether
// the text reads back to exactly `x`.
size_t smallFixedText(double x, int n, char* out, bool* exact = nullptr) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int biased = int((bits >> 52) & 0x7FF);
    if (biased == 0x7FF || n > 19) return 0;
    const uint64_t m = biased ? (bits & ((1ULL << 52) - 1)) | (1ULL << 52) : bits & ((1ULL << 52) - 1);
    const int e = biased ? biased - 1075 : -1074;
    const unsigned __int128 scaled = static_cast<unsigned __int128>(m) * kPowersOf10[n];
    unsigned __int128 q = 0;
    bool readsBack = true;  // a whole number's text is exact
    if (e >= 0) {
        if (e >= 64 || (scaled >> (64 - e)) != 0) return 0;
        q = scaled << e;
    } else if (-e < 128) {
        const int s = -e;
        q = scaled >> s;
        const unsigned __int128 unit = static_cast<unsigned __int128>(1) << s;
        const unsigned __int128 rest = scaled & (unit - 1);
        const unsigned __int128 half = unit >> 1;
        const bool up = rest > half || (rest == half && (q & 1));
        if (up) ++q;
        readsBack = readsBackExactly(up ? unit - rest : rest, up, m, biased, n);
    } else {
        // scaled < 2^117 and s >= 128: the value is below half a unit and rounds to 0.
        readsBack = m == 0;
    }
    if (q >> 64) return 0;
    if (exact) *exact = readsBack;

    const uint64_t units = static_cast<uint64_t>(q);
    // Scene text's 12 decimals divide by a constant, which costs a multiplication, not a division.
    const uint64_t whole = n == 12 ? units / kPowersOf10[12] : units / kPowersOf10[n];
    return signedDecimalText(bits >> 63, whole, units - whole * kPowersOf10[n], n, out);
}

/// A value with at most `n` binary fraction digits (and at most 12) whose digits fit in 52 bits
/// (0.25, -3.5, 12.125 from 2 decimals on): its exact decimals fit in `n` places, so they are its
/// text and it reads back exactly; no rounding to work out. 0 when the case does not apply.
size_t binaryFractionText(double x, int n, char* out) {
    const int limit = n < 12 ? n : 12;
    const double scaled = std::fabs(x) * static_cast<double>(uint64_t(1) << limit);  // exact
    if (!(scaled < 0x1p52)) return 0;
    const uint64_t units = static_cast<uint64_t>(scaled);
    if (static_cast<double>(units) != scaled) return 0;
    // A fraction of k binary places is f / 2^k = f * 5^k / 10^k: k decimals, the last a 5.
    const uint64_t bits = units & ((uint64_t(1) << limit) - 1);
    const int places = bits ? limit - std::countr_zero(bits) : 0;
    const uint64_t f = bits >> (limit - places);
    return decimalText(std::signbit(x), units >> limit, f * (kPowersOf10[places] >> places), places, out);
}

/// The most common case of all, a whole number below 2^53 (0, 1, -3): its digits and the sign
/// bit, as the general forms give them ("-0" for negative zero); 0 when the case does not apply.
size_t integerFixedText(double x, char* out) {
    const double magnitude = std::fabs(x);
    if (!(magnitude < 9007199254740992.0)) return 0;
    const uint64_t whole = static_cast<uint64_t>(magnitude);
    if (static_cast<double>(whole) != magnitude) return 0;
    char* p = out;
    if (std::signbit(x)) *p++ = '-';
    p = std::to_chars(p, p + 24, whole).ptr;
    return static_cast<size_t>(p - out);
}

/// The decimals fixedText writes for `precision`.
int clampedPrecision(int precision) {
    return precision < 0 ? 0 : precision > impl::kMaxPrecision ? impl::kMaxPrecision : precision;
}

}  // namespace

namespace impl {

namespace {

/// fixedText for a value that is not a whole number below 2^53 (the caller has ruled that out).
/// Sets `exact` to whether the text reads back to exactly `x` when that comes for free; leaves
/// it alone otherwise.
size_t fractionFixedText(double x, int precision, char* out, std::optional<bool>* exact = nullptr) {
    const int n = clampedPrecision(precision);
    if (size_t len = binaryFractionText(x, n, out)) {
        if (exact) *exact = true;
        return len;
    }
    bool readsBack = false;
    if (size_t len = smallFixedText(x, n, out, &readsBack)) {
        if (exact) *exact = readsBack;
        return len;
    }
    auto result = std::to_chars(out, out + kFixedTextMax, x, std::chars_format::fixed, n);
    size_t len = static_cast<size_t>(result.ptr - out);
    if (n > 0 && std::isfinite(x)) {
        while (out[len - 1] == '0') --len;
        if (out[len - 1] == '.') --len;
    }
    return len;
}

}  // namespace

// Locale-independent throughout (always '.', never grouping), so the host's locale is never
// switched and no lock is needed. Digits are those of the exact binary value rounded to n
// decimals, as printf's "%.Nf" gives them.
size_t fixedText(double x, int precision, char* out) {
    if (size_t len = integerFixedText(x, out)) return len;
    return fractionFixedText(x, precision, out);
}

namespace {

/// True when `text` reads back to exactly `x` (the same bits).
template <class Real>
bool readsBackAs(const char* text, size_t len, Real x) {
    Real back = 0;
    const auto result = std::from_chars(text, text + len, back);
    if (result.ec != std::errc() || result.ptr != text + len) return false;
    return std::memcmp(&back, &x, sizeof(Real)) == 0;
}

size_t nonFiniteText(bool negative, bool nan, char* out) {
    out[0] = negative ? '-' : '+';
    std::memcpy(out + 1, nan ? "nan" : "inf", 3);
    return 4;
}

/// True when `x` has at most `n` (0-24) binary fraction digits: its exact decimal form then has
/// at most `n` decimals, so its fixed text with `n` decimals is exact (0.5, -3.125, any integer).
/// A product too large for a double is an integer's: true as well.
bool fitsDecimals(double x, int n) {
    const double scaled = x * static_cast<double>(uint64_t(1) << n);
    return scaled == std::trunc(scaled);
}

template <class Real>
size_t exactText(Real x, int precision, char* out) {
    // A whole number's digits are exact: no other test is needed.
    if (size_t len = integerFixedText(double(x), out)) return len;
    if (!std::isfinite(x)) return nonFiniteText(std::signbit(x), std::isnan(x), out);
    std::optional<bool> exact;
    size_t len = fractionFixedText(double(x), precision, out, std::is_same_v<Real, double> ? &exact : nullptr);
    // For doubles the fixed text's own arithmetic may have told already; floats read back as
    // floats, which it does not tell.
    if (exact) return *exact ? len : static_cast<size_t>(std::to_chars(out, out + kFixedTextMax, x).ptr - out);
    // An exact text reads back as it stands; any other is read back to see.
    if (fitsDecimals(double(x), clampedPrecision(precision))) return len;
    if (!readsBackAs(out, len, x)) len = static_cast<size_t>(std::to_chars(out, out + kFixedTextMax, x).ptr - out);
    return len;
}

}  // namespace

size_t exactRealTextOf(double x, int precision, char* out) { return exactText(x, precision, out); }
size_t exactRealText(float x, int precision, char* out) { return exactText(x, precision, out); }

}  // namespace impl

String String::format(float x) { return format(double(x), 6); }
String String::format(double x) { return format(x, 12); }
String String::format(float x, int precision) { return format(double(x), precision); }

String String::format(double x, int precision) {
    char text[impl::kFixedTextMax];
    return String(text, impl::fixedText(x, precision, text));
}

// ---- printf-style ----

String String::format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    String text = formatv(fmt, args);
    va_end(args);
    return text;
}

String String::formatv(const char* fmt, va_list args) {
    String text;
    impl::formatWith(fmt, args, [&text](const char* bytes, uint64_t n) { text = impl::textOf(bytes, n); });
    return text;
}

// ---- Durations ----

namespace {

// A duration split into up to five units, largest first. `forms[k]` renders the duration
// when unit k is the first non-zero one (the last form also renders zero); the forms use
// positional arguments so every form takes all units.
struct DurationForms {
    int units;
    const char* colons[5];
    const char* words[5];
};

constexpr DurationForms kMicroSeconds = {
    5,
    {"{0}:{1}:{2}:{3}:{4}", "{1}:{2}:{3}:{4}", "{2}:{3}:{4}", "{3}:{4}", "{4}"},
    {"{0}h {1}m {2}s {3}.{4}ms", "{1}m {2}s {3}.{4}ms", "{2}s {3}.{4}ms", "{3}.{4}ms", "{4}\xCE\xBCs"}};
constexpr DurationForms kMilliSeconds = {
    4,
    {"{0}:{1}:{2}:{3}", "{1}:{2}:{3}", "{2}:{3}", "{3}"},
    {"{0}h {1}m {2}s {3}ms", "{1}m {2}s {3}ms", "{2}s {3}ms", "{3}ms"}};
constexpr DurationForms kSeconds = {
    3, {"{0}:{1}:{2}", "{1}:{2}", "{2}"}, {"{0}h {1}m {2}s", "{1}m {2}s", "{2}s"}};

// 64-bit units throughout: hours of a 64-bit microsecond count exceed 32 bits.
String durationText(const DurationForms& forms, const uint64_t (&units)[5], bool colons) {
    int first = 0;
    while (first < forms.units - 1 && units[first] == 0) ++first;
    const char* form = colons ? forms.colons[first] : forms.words[first];
    fmt::memory_buffer out;
    fmt::format_to(std::back_inserter(out), fmt::runtime(form), units[0], units[1], units[2], units[3],
                   units[4]);
    return String(out.data(), out.size());
}

}  // namespace

String String::formatMicroSeconds(uint64_t us, bool colons) {
    const uint64_t units[5] = {us / 3600000000u, us / 60000000u % 60, us / 1000000u % 60, us / 1000u % 1000,
                               us % 1000};
    return durationText(kMicroSeconds, units, colons);
}

String String::formatMilliSeconds(uint64_t ms, bool colons) {
    const uint64_t units[5] = {ms / 3600000u, ms / 60000u % 60, ms / 1000u % 60, ms % 1000, 0};
    return durationText(kMilliSeconds, units, colons);
}

String String::formatSeconds(uint64_t s, bool colons) {
    const uint64_t units[5] = {s / 3600u, s / 60u % 60, s % 60, 0, 0};
    return durationText(kSeconds, units, colons);
}

// ---- Calendar time ----

// The classic asctime layout, built here from English names so that neither the locale nor
// asctime's shared buffer is involved: "Sun Sep 16 01:03:52 1973".
String String::formatTime(uint64_t seconds) {
    static const char* const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (seconds > uint64_t(INT64_MAX)) return String();
    int64_t t = seconds ? int64_t(seconds) : impl::calendarNow();
    std::tm tm;
    if (!impl::localCalendar(t, tm)) return String();
    if (tm.tm_wday < 0 || tm.tm_wday > 6 || tm.tm_mon < 0 || tm.tm_mon > 11) return String();
    fmt::memory_buffer out;
    fmt::format_to(std::back_inserter(out), "{} {} {:02} {:02}:{:02}:{:02} {}", kDays[tm.tm_wday],
                   kMonths[tm.tm_mon], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int64_t(tm.tm_year) + 1900);
    return String(out.data(), out.size());
}

}  // namespace zr
