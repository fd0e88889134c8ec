#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/Api.h"

namespace zr::impl {

/// Room for any fixed-point text of a double: 309 integer digits, sign, '.', 24 decimals.
constexpr size_t kFixedTextMax = 352;
/// The largest number of decimals of a fixed-point text.
constexpr int kMaxPrecision = 24;

/// Writes the fixed-point text of `x` with `precision` decimals (clamped to 0-24), trailing
/// zeros and a bare '.' removed, into `out` (kFixedTextMax bytes); returns its length.
/// Locale-independent: always '.', never grouping.
size_t fixedText(double x, int precision, char* out);

/// Writes `x` as fixedText with `precision` decimals when that text reads back to exactly `x`,
/// else the shortest text that does (std::to_chars), into `out` (kFixedTextMax bytes); returns
/// its length. Non-finite values always carry their sign: "+inf", "-inf", "+nan", "-nan" (a NaN
/// keeps its sign bit), so that a reader of number texts that start with a sign or a digit
/// takes them. Scene text writes every real this way: it never loses a value.
inline size_t exactRealText(double x, int precision, char* out);
/// The same for a float: the text reads back (rounded to float) to exactly `x`.
size_t exactRealText(float x, int precision, char* out);

/// exactRealText for any double; the inline form answers the most common values itself.
ZR_API size_t exactRealTextOf(double x, int precision, char* out);

inline size_t exactRealText(double x, int precision, char* out) {
    // The most common component of all, a one-digit whole number (0, 1): no call. -0 is left
    // to the full form, which keeps its sign.
    if (x >= 0.0 && x < 10.0) {
        const int digit = static_cast<int>(x);
        if (digit == x && !std::signbit(x)) {
            out[0] = static_cast<char>('0' + digit);
            return 1;
        }
    }
    return exactRealTextOf(x, precision, out);
}

/// Reads [first, last) as String::parse reads a real: the whole text one number, "+" and a
/// single trailing 'f' after a decimal one allowed, out-of-range texts as strtod gives them.
/// False (value unchanged) for any other text.
ZR_API bool parseRealText(const char* first, const char* last, double& value);

/// Room for any decimal text of a 64-bit integer, sign included.
constexpr size_t kIntegerTextMax = 24;

}  // namespace zr::impl
