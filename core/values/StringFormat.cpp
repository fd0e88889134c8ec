#include <fmt/format.h>

#include <cmath>

#include "core/values/String.h"

namespace zr {

namespace {

template <class Int>
String integerText(Int value, String::Radix radix, bool upperHex) {
    if (radix == String::Dec) return String(fmt::format("{}", value).c_str());
    using Wide = std::conditional_t<std::is_signed_v<Int>, int64_t, uint64_t>;
    Wide wide = value;
    std::string text = upperHex ? fmt::format("0x{:X}", wide) : fmt::format("0x{:x}", wide);
    return String(text.c_str(), text.size());
}

}  // namespace

String String::format(signed char value, Radix radix) { return integerText(int(value), radix, false); }
String String::format(unsigned char value, Radix radix) { return integerText(unsigned(value), radix, true); }
String String::format(short value, Radix radix) { return integerText(int(value), radix, false); }
String String::format(unsigned short value, Radix radix) { return integerText(unsigned(value), radix, true); }
String String::format(int value, Radix radix) { return integerText(value, radix, false); }
String String::format(unsigned int value, Radix radix) { return integerText(value, radix, true); }
String String::format(int64_t value, Radix radix) { return integerText(value, radix, false); }
String String::format(uint64_t value, Radix radix) { return integerText(value, radix, true); }
String String::format(char c) { return String(c); }
String String::format(bool b) { return String(b); }
String String::format(float x) { return format(double(x), 6); }
String String::format(double x) { return format(x, 12); }
String String::format(float x, int precision) { return format(double(x), precision); }

String String::format(double x, int precision) {
    int n = precision < 0 ? 0 : precision > 24 ? 24 : precision;
    std::string text = fmt::format("{:.{}f}", x, n);
    if (std::isnan(x)) text = std::signbit(x) ? "-nan" : "nan";
    auto dot = text.find('.');
    if (dot == std::string::npos) return String(text.c_str());
    while (text.size() > dot + 1 && text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return String(text.c_str(), text.size());
}

}  // namespace zr
