#include <clocale>
#include <cmath>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <locale.h>
#include <type_traits>

#include "core/values/MathColor.h"
#include "core/values/String.h"
#include "core/values/internal/NumberText.h"
#include "core/values/internal/NumberWarnings.h"

namespace zr {

namespace {

// ---- Integers ----

// Every integer target, with the word its narrowing warning names.
#define ZR_INTEGER_TARGETS(X) \
    X(signed char, "Int8")    \
    X(unsigned char, "UInt8") \
    X(short, "Int16")         \
    X(unsigned short, "UInt16") \
    X(int, "Int32")           \
    X(unsigned int, "UInt32") \
    X(int64_t, "Int64")       \
    X(uint64_t, "UInt64")

template <class T>
struct TargetWord;
#define ZR_TARGET_WORD(Type, Word) \
    template <>                    \
    struct TargetWord<Type> {      \
        static constexpr const char* word = Word; \
    };
ZR_INTEGER_TARGETS(ZR_TARGET_WORD)
#undef ZR_TARGET_WORD

bool isSuffixLetter(char c) { return c == 'L' || c == 'U' || c == 'l' || c == 'u'; }

// The part of an integer text between an optional leading '-' and any trailing suffix
// letters ("10UL", "7ull").
struct IntegerBody {
    bool negative = false;
    const char* begin = nullptr;
    const char* end = nullptr;
    uint64_t size() const { return static_cast<uint64_t>(end - begin); }
};

IntegerBody integerBody(const String& text) {
    IntegerBody body;
    body.begin = text.buf();
    body.end = body.begin + text.len();
    if (body.begin != body.end && *body.begin == '-') {
        body.negative = true;
        ++body.begin;
    }
    while (body.end != body.begin && isSuffixLetter(body.end[-1])) --body.end;
    return body;
}

// Digits read both as a magnitude (to judge whether it fits) and modulo 2^64 (to narrow).
struct Magnitude {
    uint64_t wrapped = 0;
    bool overflow = false;

    void push(uint64_t base, uint64_t digit) {
        uint64_t next;
        if (__builtin_mul_overflow(wrapped, base, &next) || __builtin_add_overflow(next, digit, &next))
            overflow = true;
        wrapped = wrapped * base + digit;
    }
};

// Stores the value (wrapped to the target's width when it does not fit) and reports whether
// it fits. Decimal text must lie within the target's range; hexadecimal digits are a bit
// pattern of the target's width, so "0xFF" is -1 in a signed byte. Negative text fits a
// signed target down to its minimum, and an unsigned one only when it is zero.
template <class T>
bool storeInteger(const Magnitude& m, bool negative, bool bitPattern, T& value) {
    using U = std::make_unsigned_t<T>;
    constexpr uint64_t kAllOnes = std::numeric_limits<U>::max();
    constexpr uint64_t kMax = uint64_t(std::numeric_limits<T>::max());
    uint64_t wrapped = negative ? uint64_t(0) - m.wrapped : m.wrapped;
    value = static_cast<T>(static_cast<U>(wrapped));
    if (m.overflow) return false;
    if (negative) return std::is_signed_v<T> ? m.wrapped <= kMax + 1 : m.wrapped == 0;
    return m.wrapped <= (bitPattern ? kAllOnes : kMax);
}

// Logs the narrowing; always false, the value did not fit.
template <class T>
bool narrowed(const String& text, T value, String::Radix radix) {
    String shown = String::format(value, radix);
    impl::warnNarrowed(text.buf(), TargetWord<T>::word, shown.buf());
    return false;
}

template <class T>
bool parseHexadecimal(const String& text, const IntegerBody& body, T& value) {
    const char* p = body.begin;
    if (body.size() >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    if (p == body.end) return false;  // no digits: not a number
    Magnitude m;
    for (; p != body.end; ++p) {
        if (!String::isHexDigit(*p)) return false;
        m.push(16, String::toHexDigit(*p));
    }
    T result;
    bool fits = storeInteger(m, body.negative, true, result);
    value = result;
    return fits || narrowed(text, result, String::Hex);
}

template <class T>
bool parseDecimal(const String& text, const IntegerBody& body, T& value) {
    // A "0x" literal of the type's full width is hexadecimal even in decimal mode.
    constexpr uint64_t kFullWidth = 2 + 2 * sizeof(T);
    if (body.size() == kFullWidth && body.begin[0] == '0' && (body.begin[1] == 'x' || body.begin[1] == 'X'))
        return parseHexadecimal(text, body, value);
    if (body.begin == body.end) return false;  // "-" or suffix letters alone: not a number
    Magnitude m;
    for (const char* p = body.begin; p != body.end; ++p) {
        if (!String::isDigit(*p)) return false;
        m.push(10, uint64_t(*p - '0'));
    }
    T result;
    bool fits = storeInteger(m, body.negative, false, result);
    value = result;
    return fits || narrowed(text, result, String::Dec);
}

template <class T>
bool parseInteger(const String& text, T& value, String::Radix radix) {
    value = 0;
    if (text.isEmpty()) return false;
    IntegerBody body = integerBody(text);
    return radix == String::Dec ? parseDecimal(text, body, value) : parseHexadecimal(text, body, value);
}

// ---- Reals ----

// Digits, signs, '.', exponents and the letters of "inf" and "nan".
struct RealCharacters {
    bool admitted[256] = {};
    constexpr RealCharacters() {
        for (const char* p = "0123456789+-.eEiInNfFaA"; *p; ++p) admitted[static_cast<unsigned char>(*p)] = true;
    }
};
constexpr RealCharacters kRealCharacters;

// Out-of-range texts: from_chars leaves the value alone, strtod gives the signed infinity or
// zero. A private "C" locale keeps the host's locale out of it.
double outOfRange(const char* text) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return strtod_l(text, nullptr, cLocale);
}

bool onlyAdmitted(const char* first, const char* last) {
    for (const char* p = first; p != last; ++p)
        if (!kRealCharacters.admitted[static_cast<unsigned char>(*p)]) return false;
    return true;
}

}  // namespace

namespace impl {

// The whole text must be one number; a single 'f' may follow a decimal one ("1.5f").
bool parseRealText(const char* first, const char* last, double& value) {
    if (first == last) return false;
    if (*first == '+') {
        ++first;
        if (first == last || *first == '+' || *first == '-') return false;
    }
    double result;
    auto [end, ec] = std::from_chars(first, last, result);
    if (ec == std::errc::invalid_argument) return false;
    if (end != last) {
        bool floatSuffix =
            end + 1 == last && (*end == 'f' || *end == 'F') && (zr::String::isDigit(end[-1]) || end[-1] == '.');
        if (!floatSuffix) return false;
    }
    if (ec == std::errc::result_out_of_range) {
        value = outOfRange(std::string(first, last).c_str());
        return true;
    }
    // Beyond the admitted characters from_chars reads only "infinity" and "nan(...)", and
    // those give no finite number: only such results need the character check.
    if (!std::isfinite(result) && !onlyAdmitted(first, last)) return false;
    value = result;
    return true;
}

}  // namespace impl

namespace {

bool parseReal(const String& text, double& value) {
    return impl::parseRealText(text.buf(), text.buf() + text.len(), value);
}

// ---- Words ----

bool parseBool(const String& text, bool& value) {
    static const struct {
        const char* word;
        bool value;
    } kWords[] = {{"true", true}, {"yes", true}, {"on", true}, {"1", true},
                  {"false", false}, {"no", false}, {"off", false}, {"0", false}};
    const char* first = text.buf();
    const char* last = first + text.len();
    while (first != last && String::isWhitespace(*first)) ++first;
    while (last != first && String::isWhitespace(last[-1])) --last;
    char lowered[8];
    size_t n = static_cast<size_t>(last - first);
    if (n >= sizeof lowered) return false;
    for (size_t i = 0; i < n; ++i) lowered[i] = String::toLower(first[i]);
    lowered[n] = '\0';
    for (const auto& w : kWords) {
        if (std::strcmp(lowered, w.word) == 0) {
            value = w.value;
            return true;
        }
    }
    return false;
}

}  // namespace

#define ZR_PARSE_INTEGER(Type, Word)                                                          \
    bool String::parse(const String& text, Type& value, Radix radix) { return parseInteger(text, value, radix); } \
    String& String::operator>>(Type& value) {                                                 \
        parse(*this, value, Dec);                                                             \
        return *this;                                                                         \
    }
ZR_INTEGER_TARGETS(ZR_PARSE_INTEGER)
#undef ZR_PARSE_INTEGER

// Packed colours are always hexadecimal, read as their 32-bit value.
bool String::parse(const String& text, math::Argb8& value) { return parseInteger(text, value.value, Hex); }
bool String::parse(const String& text, math::ColorRef& value) { return parseInteger(text, value.value, Hex); }

bool String::parse(const String& text, char& value) {
    if (text.len() != 1) return false;
    value = text[0];
    return true;
}

bool String::parse(const String& text, bool& value) { return parseBool(text, value); }

bool String::parse(const String& text, double& value) { return parseReal(text, value); }

bool String::parse(const String& text, float& value) {
    double wide;
    if (!parseReal(text, wide)) return false;
    value = static_cast<float>(wide);
    return true;
}

String& String::operator>>(char& value) {
    parse(*this, value);
    return *this;
}

String& String::operator>>(float& value) {
    parse(*this, value);
    return *this;
}

String& String::operator>>(double& value) {
    parse(*this, value);
    return *this;
}

String& String::operator>>(bool& value) {
    parse(*this, value);
    return *this;
}

}  // namespace zr
