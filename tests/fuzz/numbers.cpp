// Numbers, booleans and colours read from text: what parses formats back to text that parses
// to the same value, and a failed parse of a real, boolean or character leaves its value.

#include <cmath>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "core/values/MathColor.h"
#include "core/values/String.h"

namespace {

using zr::String;

// Compares bytes rather than using ==, so -0.0 differs from 0.0 and NaN equals itself bit for bit.
template <class T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// For decimal and hexadecimal in turn: whatever parses is formatted and must parse back to an
// equal value. For example, a formatted "0x-ff" keeps "ff" after substring(3) and becomes "-0xff".
template <class T>
void integer(const String& input) {
    for (String::Radix radix : {String::Dec, String::Hex}) {
        T value = T(0x5a);
        if (!String::parse(input, value, radix)) continue;
        // Negative hexadecimal is written "0x-ff" and read as "-0xff".
        String text = String::format(value, radix);
        if (text.startsWith("0x-")) text = String("-0x") + text.substring(3);
        // Starts from another value than the first parse did, so a parse that reports success
        // without storing is caught, unless the value happens to be 0x33.
        T again = T(0x33);
        KESTO_FUZZ_CHECK(String::parse(text, again, radix));
        KESTO_FUZZ_CHECK(again == value);
    }
}

template <class T>
void real(const String& text, double tolerance) {
    // 12345.5 is exact in float and double, so a failed parse must leave these exact bits.
    T value = T(12345.5);
    const T before = value;
    if (!String::parse(text, value)) {
        KESTO_FUZZ_CHECK(sameBits(value, before));
        return;
    }
    T again = before;
    KESTO_FUZZ_CHECK(String::parse(String::format(value), again));
    // NaN never equals itself, so only its kind is checked; infinities must come back exactly.
    if (std::isnan(value)) {
        KESTO_FUZZ_CHECK(std::isnan(again));
    } else if (std::isinf(value)) {
        KESTO_FUZZ_CHECK(again == value);
    } else {
        // Fixed decimals: the text loses what lies below its last decimal.
        KESTO_FUZZ_CHECK(std::fabs(double(again) - double(value)) <= tolerance * (1 + std::fabs(double(value))));
    }
}

template <class Color>
void color(const String& text) {
    // Colours get no tolerance: the reparsed value must match byte for byte.
    Color value{};
    if (!String::parse(text, value)) return;
    Color again{};
    KESTO_FUZZ_CHECK(String::parse(String::format(value), again));
    KESTO_FUZZ_CHECK(sameBits(again, value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zr::fuzz::begin();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Built from c_str, so the text ends at the input's first zero byte.
    const String text(bytes.c_str());

    integer<signed char>(text);
    integer<unsigned char>(text);
    integer<short>(text);
    integer<unsigned short>(text);
    integer<int>(text);
    integer<unsigned int>(text);
    integer<int64_t>(text);
    integer<uint64_t>(text);
    real<float>(text, 1e-6);
    real<double>(text, 1e-12);
    color<zr::math::Argb8>(text);
    color<zr::math::ColorRef>(text);

    // Trying both starting values shows that a failed parse leaves either one, and starting
    // `again` at the opposite value proves that a success writes.
    for (bool start : {false, true}) {
        bool value = start;
        if (!String::parse(text, value)) {
            KESTO_FUZZ_CHECK(value == start);
            continue;
        }
        bool again = !value;
        KESTO_FUZZ_CHECK(String::parse(String::format(value), again) && again == value);
    }
    char c = '?';
    // A character parses exactly when the text has length 1; otherwise `c` keeps '?'.
    KESTO_FUZZ_CHECK(String::parse(text, c) == (text.len() == 1));
    KESTO_FUZZ_CHECK(c == (text.len() == 1 ? text[0] : '?'));
    return 0;
}
