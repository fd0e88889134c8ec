#pragma once

#include <cstdarg>
#include <cstdint>

#include "core/Api.h"
#include "core/values/Hash.h"
#include "core/values/RefCounted.h"
#include "core/values/Vector.h"

namespace zr {

class StringVector;
class String;
namespace math {
struct Argb8;
struct ColorRef;
}  // namespace math

namespace impl {

/// The shared, immutable body of a String: the text and its hash, fixed when it is built.
/// `data` is null exactly when `len` is 0; the text never holds a NUL byte.
class ZR_API String : public RefCounted {
public:
    uint64_t len = 0;
    char* data = nullptr;
    uint64_t hash = 0;

    /// A new body holding the bytes of `text` up to its first NUL, at most `limit` of them
    /// (no limit when 0); the empty text for a null `text`.
    static String* create(const char* text, uint64_t limit);
    /// A new body holding `a` followed by `b`.
    static String* concat(const char* a, uint64_t aLen, const char* b, uint64_t bLen);
    /// A handle sharing `body`, for holders that keep a bare body (one reference of their own).
    static zr::String share(String* body);

    static void operator delete(void* p);

private:
    String() = default;
    ~String() override = default;
    static String* allocate(uint64_t len);
};

/// Writable body of String::Utf16 and String::Utf32.
template <class Unit>
class ZR_API UnitBuffer : public RefCounted {
public:
    ds::Vector<Unit> units;
};

}  // namespace impl

/// Immutable, shared, reference-counted UTF-8 text carrying the 64-bit hash of its bytes.
/// Copies share one body; operations that "change" a String point the handle at a new body,
/// so other holders never see a change. A text never contains a NUL byte.
class ZR_API String : public RefersTo<IRefCounted> {
public:
    /// Base of integer texts: Dec, or Hex with the "0x" prefix; every non-zero value is Hex.
    enum Radix : int { Dec = 0, Hex = 1 };

    /// Shared buffer of UTF-16 code units, writable through buf() (for system calls).
    class ZR_API Utf16 : public RefersTo<IRefCounted> {
    public:
        /// The UTF-16 form of `text` followed by one 0 unit.
        Utf16(String text);
        /// `n` zero units with capacity `n`; no storage when `n` is 0.
        explicit Utf16(uint64_t n);
        ///@{
        /// The units, for a system call to fill or read; null when the buffer has no storage.
        unsigned short* buf();
        const unsigned short* buf() const;
        ///@}
        /// The number of units, the terminating 0 included for buffers made from a String.
        uint64_t len() const;
        /// The unit at `i`, unchecked.
        unsigned short operator[](uint64_t i) const { return buf()[i]; }

    private:
        impl::UnitBuffer<unsigned short>* body() const;
    };

    /// Shared buffer of UTF-32 code points, writable through buf().
    class ZR_API Utf32 : public RefersTo<IRefCounted> {
    public:
        /// The code points of `text` followed by one 0.
        Utf32(String text);
        /// `n` zeros with capacity `n`; no storage when `n` is 0.
        explicit Utf32(uint64_t n);
        ///@{
        /// The code points, writable; null when the buffer has no storage.
        unsigned int* buf();
        const unsigned int* buf() const;
        ///@}
        /// The number of code points, the terminating 0 included for buffers made from a String.
        uint64_t len() const;
        /// The code point at `i`, unchecked.
        unsigned int operator[](uint64_t i) const { return buf()[i]; }

    private:
        impl::UnitBuffer<unsigned int>* body() const;
    };

    // ---- Construction: every constructor builds a new body. ----

    /// The empty text.
    String();
    /// The bytes of `text` up to its first NUL, at most `n` of them (0: no limit).
    String(const char* text, uint64_t n = 0);
    /// The one byte `c`; empty for NUL.
    String(char c);
    /// `n` copies of `c`; empty when `n` is 0 or `c` is NUL.
    String(char c, uint64_t n);
    ///@{
    /// Decimal numbers; only `char` is a character, `signed char` and `unsigned char` are numbers.
    String(signed char value);
    String(unsigned char value);
    String(short value);
    String(unsigned short value);
    String(int value);
    String(unsigned int value);
    String(int64_t value);
    String(uint64_t value);
    ///@}
    ///@{
    /// The text of format(value): fixed decimals, trailing zeros removed.
    String(float value);
    String(double value);
    ///@}
    /// "true" or "false".
    String(bool value);
    /// UTF-16 text up to its first 0 unit; unpaired surrogates become U+FFFD.
    String(const unsigned short* utf16);
    /// UTF-32 text up to its first 0; values above U+10FFFF become U+FFFD.
    String(const unsigned int* utf32);
    /// The text of a UTF-16 buffer, read as String(const unsigned short*) reads.
    String(Utf16 utf16);
    /// The text of a UTF-32 buffer, read as String(const unsigned int*) reads.
    String(Utf32 utf32);

    ///@{
    /// Copies and moves share the body: no text is copied.
    String(const String& other) = default;
    String(String&& other) = default;
    String& operator=(const String& other) = default;
    String& operator=(String&& other) = default;
    ///@}
    /// Points this handle at a new body with the bytes of `text` up to its first NUL.
    String& operator=(const char* text);
    /// Points this handle at a new body with the one byte `c`; empty for NUL.
    String& operator=(char c);

    // ---- Concatenation and appending. ----

    ///@{
    /// The concatenation; shares the other operand's body when one side is empty.
    String operator+(const String& other) const;
    String operator+(const char* text) const;
    String operator+(char c) const;
    ///@}
    ///@{
    /// Points this handle at the concatenation; other holders of the old body see no change.
    String& operator+=(const String& other);
    String& operator+=(const char* text);
    String& operator+=(char c);
    ///@}
    ///@{
    /// Appends as += does, so that appends can be chained.
    String& operator<<(const String& other) { return *this += other; }
    String& operator<<(const char* text) { return *this += text; }
    String& operator<<(char c) { return *this += c; }
    ///@}
    ///@{
    /// Appends numbers as decimal text and booleans as "true" or "false".
    String& operator<<(signed char value);
    String& operator<<(unsigned char value);
    String& operator<<(short value);
    String& operator<<(unsigned short value);
    String& operator<<(int value);
    String& operator<<(unsigned int value);
    String& operator<<(int64_t value);
    String& operator<<(uint64_t value);
    String& operator<<(float value);
    String& operator<<(double value);
    String& operator<<(bool value);
    ///@}

    ///@{
    /// Parses the text into `value` (decimal for integers), ignoring whether that succeeded.
    String& operator>>(signed char& value);
    String& operator>>(char& value);
    String& operator>>(unsigned char& value);
    String& operator>>(short& value);
    String& operator>>(unsigned short& value);
    String& operator>>(int& value);
    String& operator>>(unsigned int& value);
    String& operator>>(int64_t& value);
    String& operator>>(uint64_t& value);
    String& operator>>(float& value);
    String& operator>>(double& value);
    String& operator>>(bool& value);
    ///@}
    /// `out` shares this String's body.
    String& operator>>(String& out);

    // ---- Equality and order. ----

    ///@{
    /// True when both texts hold the same bytes (a `const char*` or `char` is made a String first).
    bool operator==(const String& other) const;
    bool operator==(const char* text) const;
    bool operator==(char c) const;
    ///@}
    ///@{
    /// The negation of ==.
    bool operator!=(const String& other) const { return !(*this == other); }
    bool operator!=(const char* text) const { return !(*this == text); }
    bool operator!=(char c) const { return !(*this == c); }
    ///@}
    ///@{
    /// Byte order with bytes taken as signed values.
    bool operator<(const String& other) const { return compare(other, false) < 0; }
    bool operator>(const String& other) const { return compare(other, false) > 0; }
    ///@}

    // ---- Queries. ----

    /// Length in bytes, terminator not counted.
    uint64_t len() const { return body()->len; }
    /// True for the empty text, whose len() is 0.
    bool isEmpty() const { return body()->len == 0; }
    /// True when the text is not empty.
    explicit operator bool() const { return !isEmpty(); }
    /// The NUL-terminated text; never null.
    const char* buf() const;
    /// The stored hash of the text; 0 for the empty text.
    uint64_t hash() const { return body()->hash; }
    /// The byte at `i`; NUL at and past len().
    char operator[](uint64_t i) const { return i < len() ? body()->data[i] : '\0'; }
    /// This String when it is not empty, else `other`.
    String orElse(const String& other) const { return isEmpty() ? other : *this; }

    /// True for a null pointer only: the empty text is not null.
    static bool isNull(const char* p) { return p == nullptr; }
    /// A null pointer is not empty.
    static bool isEmpty(const char* p) { return p != nullptr && *p == '\0'; }
    /// True for a null pointer and for the empty text.
    static bool isNullOrEmpty(const char* p) { return p == nullptr || *p == '\0'; }
    /// True for the NUL byte.
    static bool isNull(char c) { return c == '\0'; }
    /// The hash a String built from `text` stores: 0 for null or empty text.
    static uint64_t hash(const char* text);

    // ---- UTF-16 and UTF-32. ----

    /// The UTF-16 form with its terminating 0, in a new buffer.
    Utf16 toUtf16() const;
    /// The code points with their terminating 0, in a new buffer.
    Utf32 toUtf32() const;
    /// Copies the UTF-16 form with its terminating 0 to `out` (when not null); returns the
    /// number of units. Call with null first to learn the size.
    uint64_t toUtf16(unsigned short* out) const;
    /// As toUtf16(unsigned short*), in code points.
    uint64_t toUtf32(unsigned int* out) const;

    // ---- Number text: formatting. ----

    ///@{
    /// Decimal, or "0x" + hexadecimal (lower case, "0x-" for negatives, for signed types;
    /// upper case for unsigned types).
    static String format(signed char value, Radix radix = Dec);
    static String format(unsigned char value, Radix radix = Dec);
    static String format(short value, Radix radix = Dec);
    static String format(unsigned short value, Radix radix = Dec);
    static String format(int value, Radix radix = Dec);
    static String format(unsigned int value, Radix radix = Dec);
    static String format(int64_t value, Radix radix = Dec);
    static String format(uint64_t value, Radix radix = Dec);
    ///@}
    /// The one byte `c` as text; empty for NUL.
    static String format(char c);
    /// "true" or "false".
    static String format(bool b);
    ///@{
    /// Fixed-point text with 6 (float) or 12 (double) decimals, trailing zeros removed.
    static String format(float x);
    static String format(double x);
    ///@}
    ///@{
    /// Fixed-point text with `precision` (0-24) decimals, trailing zeros removed.
    static String format(float x, int precision);
    static String format(double x, int precision);
    ///@}
    /// `s` itself, so that generic code can format any value.
    static String format(const String& s) { return s; }
    ///@{
    /// The packed 32-bit value as format(unsigned int, Hex): "0xFF8000".
    static String format(math::Argb8 color);
    static String format(math::ColorRef color);
    ///@}
    ///@{
    /// printf-style text (the C library's rules and current locale); empty for a null or
    /// empty format and for an encoding error.
    static String format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    static String formatv(const char* fmt, va_list args) __attribute__((format(printf, 1, 0)));
    ///@}
    /// A duration as "1:2:3:4:5" (`colons`) or "1h 2m 3s 4.5ms", starting at its first
    /// non-zero unit; "0" / "0μs" for zero.
    static String formatMicroSeconds(uint64_t us, bool colons);
    /// As formatMicroSeconds: "1:2:3:4" or "1h 2m 3s 4ms"; "0" / "0ms" for zero.
    static String formatMilliSeconds(uint64_t ms, bool colons);
    /// As formatMicroSeconds: "1:2:3" or "1h 2m 3s"; "0" / "0s" for zero.
    static String formatSeconds(uint64_t s, bool colons);
    /// Local calendar time of `seconds` since 1970 UTC (0: now) as "Sun Sep 16 01:03:52 1973";
    /// empty when the time cannot be represented.
    static String formatTime(uint64_t seconds);

    // ---- Number text: parsing. All give false on a null, empty or malformed text. ----

    ///@{
    /// Decimal (an optional '-', digits, trailing 'L'/'U'/'l'/'u'; a "0x" literal of the
    /// type's full width is read as hexadecimal) or hexadecimal ("0x" optional). Malformed
    /// text leaves 0. Text that does not fit the target logs "Narrowed ..." and gives false,
    /// leaving the value wrapped to the target's width. Hexadecimal digits are a bit pattern:
    /// "0xFF" fits `signed char` (-1). Negative text fits no unsigned target (except "-0").
    static bool parse(const String& text, signed char& value, Radix radix = Dec);
    static bool parse(const String& text, unsigned char& value, Radix radix = Dec);
    static bool parse(const String& text, short& value, Radix radix = Dec);
    static bool parse(const String& text, unsigned short& value, Radix radix = Dec);
    static bool parse(const String& text, int& value, Radix radix = Dec);
    static bool parse(const String& text, unsigned int& value, Radix radix = Dec);
    static bool parse(const String& text, int64_t& value, Radix radix = Dec);
    static bool parse(const String& text, uint64_t& value, Radix radix = Dec);
    ///@}
    /// True, storing the byte, when the text is exactly one byte; otherwise `value` is unchanged.
    static bool parse(const String& text, char& value);
    /// "true", "yes", "on", "1" / "false", "no", "off", "0", any ASCII case, blanks around
    /// ignored; otherwise false with `value` unchanged.
    static bool parse(const String& text, bool& value);
    ///@{
    /// The whole text as one decimal real ("1.5", "-2e-3", ".5", "inf", "-nan"; one trailing
    /// 'f' allowed); anything else gives false with `value` unchanged. Out-of-range numbers
    /// give an infinity or a zero and true. A float is rounded from the double.
    static bool parse(const String& text, float& value);
    static bool parse(const String& text, double& value);
    ///@}
    ///@{
    /// The packed 32-bit value read as hexadecimal ("0x" optional), as parse(unsigned int&, Hex).
    static bool parse(const String& text, math::Argb8& value);
    static bool parse(const String& text, math::ColorRef& value);
    ///@}
    ///@{
    /// The static parse() applied to this text: false on a null, empty or malformed text.
    bool parse(signed char& value, Radix radix = Dec) const { return parse(*this, value, radix); }
    bool parse(unsigned char& value, Radix radix = Dec) const { return parse(*this, value, radix); }
    bool parse(short& value, Radix radix = Dec) const { return parse(*this, value, radix); }
    bool parse(unsigned short& value, Radix radix = Dec) const { return parse(*this, value, radix); }
    bool parse(int& value, Radix radix = Dec) const { return parse(*this, value, radix); }
    bool parse(unsigned int& value, Radix radix = Dec) const { return parse(*this, value, radix); }
    bool parse(int64_t& value, Radix radix = Dec) const { return parse(*this, value, radix); }
    bool parse(uint64_t& value, Radix radix = Dec) const { return parse(*this, value, radix); }
    bool parse(char& value) const { return parse(*this, value); }
    bool parse(bool& value) const { return parse(*this, value); }
    bool parse(float& value) const { return parse(*this, value); }
    bool parse(double& value) const { return parse(*this, value); }
    bool parse(math::Argb8& value) const { return parse(*this, value); }
    bool parse(math::ColorRef& value) const { return parse(*this, value); }
    ///@}

    // ---- Comparison (results are -1, 0 or 1; ignoreCase folds 'A'-'Z' only). ----

    /// Byte order with bytes as signed values (so UTF-8 sorts before ASCII); shorter first.
    int compare(const String& other, bool ignoreCase = false) const;
    /// The same on NUL-terminated texts; a null pointer counts as "".
    static int compare(const char* a, const char* b, bool ignoreCase = false);
    /// The order of two bytes as signed values.
    static int compare(char a, char b, bool ignoreCase);
    ///@{
    /// compare() ignoring ASCII case.
    int compareNoCase(const String& other) const { return compare(other, true); }
    static int compareNoCase(const char* a, const char* b) { return compare(a, b, true); }
    ///@}

    // ---- Search (byte positions; -1 when there is no match). ----

    /// The first position at or after `start` holding `c`; -1 for NUL.
    int find(char c, bool ignoreCase = false, uint64_t start = 0) const;
    /// The first position at or after `start` where `needle` begins; -1 for an empty needle.
    int find(const String& needle, bool ignoreCase = false, uint64_t start = 0) const;
    /// The last position holding `c`, not searching the last `offset` bytes.
    int rfind(char c, bool ignoreCase = false, uint64_t offset = 0) const;
    /// The last position where `needle` lies wholly before the last `offset` bytes.
    int rfind(const String& needle, bool ignoreCase = false, uint64_t offset = 0) const;
    ///@{
    /// True when find() succeeds; false for NUL or an empty needle.
    bool contains(char c, bool ignoreCase = false) const;
    bool contains(const String& needle, bool ignoreCase = false) const;
    ///@}
    /// True when the text begins with `prefix`; false for an empty prefix.
    bool startsWith(const String& prefix, bool ignoreCase = false) const;
    /// True when the text ends with `suffix`; false for an empty suffix.
    bool endsWith(const String& suffix, bool ignoreCase = false) const;

    // ---- Cutting. ----

    /// The count that means "up to the end of the text".
    static constexpr uint64_t npos = ~uint64_t(0);
    /// Up to `count` bytes from `start` (npos: to the end); both clamped to the text.
    String substring(uint64_t start, uint64_t count = npos) const;
    /// The first min(`n`, len()) bytes.
    String left(uint64_t n) const;
    /// The last min(`n`, len()) bytes.
    String right(uint64_t n) const;
    /// From the first `c` to the end (`c` included when `inclusive`); empty when `c` is absent.
    String fromFirst(char c, bool inclusive = false) const;
    /// From the last `c` to the end (`c` included when `inclusive`); empty when absent.
    String fromLast(char c, bool inclusive = false) const;
    /// From the start up to the first `c` (`c` included when `inclusive`); empty when absent.
    String toFirst(char c, bool inclusive = false) const;
    /// From the start up to the last `c` (`c` included when `inclusive`); empty when absent.
    String toLast(char c, bool inclusive = false) const;

    // ---- Trimming (blanks: space, tab, line feed, carriage return). ----

    ///@{
    /// Without the blanks at the start (when `start`) and at the end (when `end`).
    String trim(bool start = true, bool end = true) const;
    String trimStart() const { return trim(true, false); }
    String trimEnd() const { return trim(false, true); }
    ///@}
    /// Without leading bytes of `startSet` and trailing bytes of `endSet` (`startSet` when empty).
    String trimChars(const String& startSet, const String& endSet = String()) const;
    /// Without the leading bytes that occur in `set`.
    String trimCharsStart(const String& set) const;
    /// Without the trailing bytes that occur in `set`.
    String trimCharsEnd(const String& set) const;

    // ---- Splitting, replacing, removing. ----

    /// The non-empty pieces between separators; the empty text gives one empty piece, or none
    /// with `skipEmpty`; a NUL separator gives one piece per byte.
    StringVector split(char separator, bool skipEmpty = false, bool ignoreCase = false) const;
    /// Every occurrence of `pattern`, left to right without overlaps, replaced. With `repeat`,
    /// passes go on while the pattern occurs, unless the replacement holds the pattern or a
    /// pass lengthened the text. The same body when nothing can match.
    String replace(const String& pattern, const String& replacement, bool repeat = false,
                   bool ignoreCase = false) const;
    /// Every `from` becomes `to`, or is dropped when `to` is NUL.
    String replace(char from, char to, bool repeat = false, bool ignoreCase = false) const;
    /// replace(pattern, "", repeat, ignoreCase).
    String remove(const String& pattern, bool repeat = false, bool ignoreCase = false) const;
    /// Without any byte `c`.
    String remove(char c, bool ignoreCase = false) const;
    /// Without any byte that occurs in `chars`.
    String removeAny(const String& chars, bool ignoreCase = false) const;
    /// Without the first occurrence of `pattern`; the same body when there is none.
    String removeFirst(const String& pattern, bool ignoreCase = false) const;
    /// Without the last occurrence of `pattern`; the same body when there is none.
    String removeLast(const String& pattern, bool ignoreCase = false) const;

    // ---- Case. ----

    ///@{
    /// ASCII letters only when `asciiOnly`, else every code point by the Unicode simple maps.
    String toLower(bool asciiOnly) const;
    String toUpper(bool asciiOnly) const;
    ///@}
    ///@{
    /// The byte with 'A'-'Z' (toLower) or 'a'-'z' (toUpper) mapped; other bytes unchanged.
    static char toLower(char c);
    static char toUpper(char c);
    ///@}
    ///@{
    /// The simple Unicode case map of one code point; itself when it has none.
    static unsigned int toLower(unsigned int codePoint);
    static unsigned int toUpper(unsigned int codePoint);
    ///@}

    // ---- Character classes (byte values only). ----

    /// True for '0'-'9'.
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    /// True for '0'-'9', 'a'-'f' and 'A'-'F'.
    static bool isHexDigit(char c) {
        return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }
    /// True for the ASCII letters.
    static bool isLetter(char c) { return isLower(c) || isUpper(c); }
    /// True for 'a'-'z'.
    static bool isLower(char c) { return c >= 'a' && c <= 'z'; }
    /// True for 'A'-'Z'.
    static bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
    ///@{
    /// True for code points without case.
    static bool isLower(unsigned int codePoint);
    static bool isUpper(unsigned int codePoint);
    ///@}
    /// True for the printable ASCII bytes 0x20-0x7E.
    static bool isPrintable(char c) { return c >= 0x20 && c <= 0x7E; }
    /// Only the space 0x20.
    static bool isSpace(char c) { return c == ' '; }
    /// True for the blanks trim() removes: space, tab, line feed and carriage return.
    static bool isWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    /// `c` - '0', unchecked.
    static int toDigit(char c) { return c - '0'; }
    /// 0-15 for hexadecimal digits, 0 for any other byte.
    static unsigned char toHexDigit(char c);
    /// Two lower-case hexadecimal digits.
    static String toHex(unsigned char b);

    // ---- Escapes, comments and UTF-8 hygiene. ----

    /// A backslash before every double quote and backslash.
    String escape() const;
    /// Drops the backslash of every \\ and \" pair; other backslashes stay.
    String unescape() const;
    /// Line feed, carriage return, double quote and backslash (and with `nonPrintable` every
    /// byte outside 0x20-0x7E) as "\xHH"; the second flag has no effect.
    String escapeHex(bool nonPrintable, bool unused = false) const;
    /// Every "\xHH" as its byte (a decoded 0 ends the text); a malformed "\x" becomes "Xx".
    String unescapeHex() const;
    /// Drops // and /* */ comments outside double-quoted parts (JSON with comments). Inside
    /// them \" and \\ are escapes, raw line breaks become "\n" and UTF-8 is kept.
    String stripComments() const;
    /// The bytes (`asciiOnly`) or the code points in reverse order.
    String reverse(bool asciiOnly) const;
    /// True when the whole text decodes as UTF-8 (no surrogates, overlongs or values past U+10FFFF).
    bool isValidUtf8() const;
    /// Every byte at which UTF-8 decoding fails becomes U+FFFD.
    String cleanUtf8() const;
    /// The number of code points, each invalid byte counting as one.
    uint64_t ulen() const;
    /// Without leading byte-order marks: whole EF BB BF sequences only, never part of a character.
    String removeUtf8Bom() const;

    // ---- Word case. ----

    /// The first byte (`asciiOnly`) or code point in upper case; without `asciiOnly` the
    /// text is re-encoded, invalid bytes becoming U+FFFD.
    String capitalized(bool asciiOnly) const;
    /// The same with the lower-case maps.
    String uncapitalized(bool asciiOnly) const;
    /// "fooBar baz" -> "Foo Bar Baz".
    String titleCased(bool unused = false) const;
    /// "fooBar baz" -> "Foo Bar baz".
    String sentenceCased(bool unused = false) const;

    // ---- Natural order and sequence numbers. ----

    /// Orders "file2" before "file10" and "file" before both, ignoring ASCII case and outer
    /// blanks; -1, 0 or 1, 0 only for texts equal ignoring case. A strict weak order.
    int compareNatural(const String& other) const;
    /// The same on NUL-terminated texts; null counts as "".
    static int compareNatural(const char* a, const char* b);
    /// Splits a trailing decimal number off: "name012" -> "name", 12. False without digits.
    /// The number wraps modulo 2^64; without digits `base` is the text and `value` all ones.
    bool splitSeq(String& base, uint64_t& value) const;
    /// The text without its trailing number (the same body when there is none).
    String seqBase() const;
    /// The trailing number, or all ones when there is none.
    uint64_t seqValue() const;

    // ---- Identifiers and plurals. ----

    /// A letter or '_' followed by letters, digits and '_'.
    bool isSimpleCID() const;
    /// The same test on a NUL-terminated text; false for null.
    static bool isSimpleCID(const char* text);
    /// The length of a NUL-terminated text that is a simple identifier, found in the same pass
    /// as the test; 0 for any other text and for null.
    static uint64_t simpleCIDLength(const char* text) {
        if (isNullOrEmpty(text) || !(isLetter(*text) || *text == '_')) return 0;
        const char* end = text + 1;
        while (isLetter(*end) || isDigit(*end) || *end == '_') ++end;
        return *end ? 0 : uint64_t(end - text);
    }
    /// This text made into a simple identifier; `fallback` (or "unnamed") for the empty text.
    String toSimpleCID(const String& fallback = String()) const;
    ///@{
    /// `word` when `count` is 1, else `word` + "s"; empty for a null or empty `word`.
    static String pluralize(const char* word, int64_t count);
    static String pluralize(const char* word, signed char count) { return pluralize(word, int64_t(count)); }
    static String pluralize(const char* word, unsigned char count) { return pluralize(word, int64_t(count)); }
    static String pluralize(const char* word, int count) { return pluralize(word, int64_t(count)); }
    static String pluralize(const char* word, unsigned int count) { return pluralize(word, int64_t(count)); }
    static String pluralize(const char* word, uint64_t count) { return pluralize(word, int64_t(count)); }
    static String pluralize(const char* word, float count) { return pluralize(word, double(count)); }
    ///@}
    /// Real counts round to the nearest integer, halves away from zero.
    static String pluralize(const char* word, double count);
    /// pluralize(buf(), count): this text is the word.
    template <class T>
    String pluralize(T count) const {
        return pluralize(buf(), count);
    }

private:
    explicit String(impl::String* body);
    impl::String* body() const { return static_cast<impl::String*>(m_ptr); }
    friend class impl::String;
};

}  // namespace zr

// split() hands back a StringVector: callers of String get its definition too.
#include "core/values/StringVector.h"
