/*
 * Checks String::parse for integers of several widths, packed colours, characters, booleans,
 * doubles and floats, and the >> extraction form. Integer reads go through parseAs. It starts the
 * target at 99, captures both console streams during the call, and returns the flag, the stored
 * value as decimal text and whatever was printed. A table row can thus state the expected value
 * and the expected narrowing warning together. Real reads are also compared bit for bit with
 * zr::impl::parseRealText over a bounded range, and repeated from four threads while a
 * kesto_test::ForeignLocale object is alive.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "core/values/ForeignLocale.h"
#include "core/values/MathColor.h"
#include "core/values/String.h"
#include "core/values/internal/NumberText.h"

using zr::String;

namespace {

// The outcome of one integer read: the result, the stored value as decimal text, and what
// was printed meanwhile (warnings reach the console, on stdout or stderr).
struct Outcome {
    bool ok;
    std::string value;
    std::string printed;
};

// The start value 99 makes the stored 0 in failing rows visible: parse must have written it rather
// than left the target alone.
template <class T>
Outcome parseAs(const char* text, String::Radix radix) {
    T value = T(99);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    bool ok = String::parse(String(text), value, radix);
    std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    // Unary + promotes the narrow integer types to int before std::to_string formats them.
    return {ok, std::to_string(+value), printed};
}

// One table row binds a type's spelling to the parseAs instantiation for that type, so a single
// array can mix integer widths.
struct IntegerCase {
    const char* type;
    Outcome (*parse)(const char*, String::Radix);
    const char* text;
    String::Radix radix;
    bool ok;
    const char* value;
    const char* warning;  // "" when none is expected
};

// Expands to the stringized type and the address of parseAs<T>, which fill the first two
// IntegerCase fields in that order.
#define AS(T) #T, &parseAs<T>

// The rows fix these rules. Decimal mode rejects '+', spaces, commas and stray letters, but
// accepts U/L suffixes. It takes "0x" hexadecimal only when the digits fill the type's width:
// "0x00FF" fills 16 bits, while "0xFF" for short is refused. Hex mode reads the digits as a bit
// pattern of the full width, so 0xFF gives -1 as signed char. Out-of-range text returns false,
// stores the value wrapped modulo 2^bits and prints "Narrowed". For example, 1000 as UInt8 is 1000
// - 3*256 = 232, and as Int8 it becomes 232 - 256 = -24.
TEST(StringParse, Integers) {
    const String::Radix Dec = String::Dec, Hex = String::Hex;
    const IntegerCase table[] = {
        // Malformed text: false, and the target holds 0.
        {AS(signed char), "", Dec, false, "0", ""},
        {AS(uint64_t), "", Hex, false, "0", ""},
        {AS(int), "-", Dec, false, "0", ""},
        {AS(int), "UL", Dec, false, "0", ""},
        {AS(int), "+5", Dec, false, "0", ""},
        {AS(int), " 5", Dec, false, "0", ""},
        {AS(int), "5 ", Dec, false, "0", ""},
        {AS(int), "1,5", Dec, false, "0", ""},
        {AS(int), "12a", Dec, false, "0", ""},
        {AS(int), "0x", Hex, false, "0", ""},
        {AS(int), "-0x", Hex, false, "0", ""},
        {AS(int), "0xg", Hex, false, "0", ""},
        {AS(short), "0xFF", Dec, false, "0", ""},  // hexadecimal in Dec only at full width
        // Suffix letters.
        {AS(int), "10UL", Dec, true, "10", ""},
        {AS(int), "7ull", Dec, true, "7", ""},
        {AS(signed char), "0x7FUL", Dec, true, "127", ""},
        // Full-width hexadecimal in decimal mode.
        {AS(short), "0x00FF", Dec, true, "255", ""},
        {AS(short), "-0x000A", Dec, true, "-10", ""},
        {AS(unsigned int), "0XFFFFFFFF", Dec, true, "4294967295", ""},
        // Hexadecimal mode.
        {AS(short), "FF", Hex, true, "255", ""},
        {AS(short), "0xff", Hex, true, "255", ""},
        {AS(short), "-0x10", Hex, true, "-16", ""},
        {AS(int), "0x7", Hex, true, "7", ""},
        {AS(unsigned short), "0x123", Hex, true, "291", ""},
        {AS(signed char), "0xFF", Hex, true, "-1", ""},  // a bit pattern of the full width
        {AS(signed char), "-0x80", Hex, true, "-128", ""},
        {AS(uint64_t), "0x0000000000000000000001", Hex, true, "1", ""},
        {AS(int64_t), "0x-8000000000000000", Hex, false, "0", ""},  // the sign goes before "0x"
        // Limits.
        {AS(signed char), "100", Dec, true, "100", ""},
        {AS(signed char), "0127", Dec, true, "127", ""},
        {AS(signed char), "-128", Dec, true, "-128", ""},
        {AS(unsigned char), "255", Dec, true, "255", ""},
        {AS(unsigned int), "-0", Dec, true, "0", ""},
        {AS(int64_t), "-9223372036854775808", Dec, true, "-9223372036854775808", ""},
        {AS(int64_t), "9223372036854775807", Dec, true, "9223372036854775807", ""},
        {AS(uint64_t), "18446744073709551615", Dec, true, "18446744073709551615", ""},
        {AS(uint64_t), "0xFFFFFFFFFFFFFFFF", Hex, true, "18446744073709551615", ""},
        // Texts that do not fit: the warning, false, and the value wrapped to the width.
        {AS(unsigned char), "1000", Dec, false, "232", "Narrowed 1000 to UInt8 (232)."},
        {AS(unsigned char), "300", Dec, false, "44", "Narrowed 300 to UInt8 (44)."},
        {AS(signed char), "1000", Dec, false, "-24", "Narrowed 1000 to Int8 (-24)."},
        {AS(signed char), "128", Dec, false, "-128", "Narrowed 128 to Int8 (-128)."},
        {AS(signed char), "-129", Dec, false, "127", "Narrowed -129 to Int8 (127)."},
        {AS(unsigned char), "0x1FF", Hex, false, "255", "Narrowed 0x1FF to UInt8 (0xFF)."},
        {AS(signed char), "0x1FF", Hex, false, "-1", "Narrowed 0x1FF to Int8 (0x-1)."},
        {AS(signed char), "-0x81", Hex, false, "127", "Narrowed -0x81 to Int8 (0x7f)."},
        {AS(unsigned int), "-1", Dec, false, "4294967295", "Narrowed -1 to UInt32 (4294967295)."},
        {AS(unsigned short), "-0x1", Hex, false, "65535", "Narrowed -0x1 to UInt16 (0xFFFF)."},
        {AS(short), "40000UL", Dec, false, "-25536", "Narrowed 40000UL to Int16 (-25536)."},
        {AS(int), "2147483648", Dec, false, "-2147483648", "Narrowed 2147483648 to Int32 (-2147483648)."},
        {AS(int64_t), "9223372036854775808", Dec, false, "-9223372036854775808",
         "Narrowed 9223372036854775808 to Int64 (-9223372036854775808)."},
        {AS(uint64_t), "18446744073709551616", Dec, false, "0", "Narrowed 18446744073709551616 to UInt64 (0)."},
        {AS(uint64_t), "100000000000000000000000000001", Dec, false, "7886392056514347009",
         "Narrowed 100000000000000000000000000001 to UInt64 (7886392056514347009)."},
        {AS(uint64_t), "0x10000000000000001", Hex, false, "1", "Narrowed 0x10000000000000001 to UInt64 (0x1)."},
    };
    for (const IntegerCase& row : table) {
        Outcome got = row.parse(row.text, row.radix);
        SCOPED_TRACE(std::string(row.type) + " \"" + row.text + "\" radix " + std::to_string(int(row.radix)));
        EXPECT_EQ(got.ok, row.ok);
        EXPECT_EQ(got.value, row.value);
        // When a row expects no warning, any "Narrowed" in the captured output fails it, so a
        // warning printed for an in-range read is caught.
        if (*row.warning)
            EXPECT_NE(got.printed.find(row.warning), std::string::npos) << got.printed;
        else
            EXPECT_EQ(got.printed.find("Narrowed"), std::string::npos) << got.printed;
    }
}

// Argb8 and ColorRef are always read as hexadecimal, with or without "0x". A failed read stores 0.
// A value wider than 32 bits wraps: 0x1FFFFFFFF keeps its low 32 bits, 0xFFFFFFFF, and warns as
// UInt32.
TEST(StringParse, PackedColoursAreHexadecimal) {
    zr::math::Argb8 argb{1};
    EXPECT_TRUE(String::parse("0xFF8000", argb));
    EXPECT_EQ(argb.value, 0xFF8000u);
    EXPECT_TRUE(String("80ff0102").parse(argb));
    EXPECT_EQ(argb.value, 0x80FF0102u);
    zr::math::ColorRef ref{1};
    EXPECT_TRUE(String::parse("0x0", ref));
    EXPECT_EQ(ref.value, 0u);
    // The value is reset to 5 before each failing read, so the 0 that follows proves the failure
    // wrote it.
    ref.value = 5;
    EXPECT_FALSE(String::parse("12z", ref));
    EXPECT_EQ(ref.value, 0u);
    ref.value = 5;
    EXPECT_FALSE(String::parse("", ref));
    EXPECT_EQ(ref.value, 0u);

    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(String::parse("0x1FFFFFFFF", ref));
    std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(ref.value, 0xFFFFFFFFu);
    EXPECT_NE(printed.find("Narrowed 0x1FFFFFFFF to UInt32 (0xFFFFFFFF)."), std::string::npos) << printed;
}

// Each >> reads the same text again into the next target, so "12" lands in an int, a short and a
// double alike. A failed extraction stores 0, as the String::parse integer form does. Extracting
// into a String copies the text.
TEST(StringParse, MemberFormsAndStreamOperator) {
    int i = 5;
    EXPECT_TRUE(String("0x10").parse(i, String::Hex));
    EXPECT_EQ(i, 16);
    uint64_t u = 0;
    EXPECT_TRUE(String("42").parse(u));
    EXPECT_EQ(u, 42u);

    String text("12");
    int a = 0;
    short b = 0;
    double c = 0;
    text >> a >> b >> c;
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 12);
    EXPECT_EQ(c, 12.0);
    String("x") >> a;
    EXPECT_EQ(a, 0);
    String out;
    text >> out;
    EXPECT_TRUE(out == text);
}

// A char reads only a text of exactly one byte, so a multi-byte UTF-8 sequence is refused. Unlike
// integers, a failed read leaves the char unchanged.
TEST(StringParse, Characters) {
    char c = 'z';
    EXPECT_TRUE(String::parse("a", c));
    EXPECT_EQ(c, 'a');
    for (const char* text : {"", "ab", "\xC3\xA9"}) {
        c = 'z';
        EXPECT_FALSE(String::parse(text, c)) << text;
        EXPECT_EQ(c, 'z') << text;
    }
}

// Surrounding whitespace and letter case are ignored, and only whole words match. Each row starts
// from both false and true, which proves that a failed read leaves the target as it was.
TEST(StringParse, Booleans) {
    const struct {
        const char* text;
        bool ok;
        bool value;
    } table[] = {
        {"true", true, true},   {" Yes ", true, true},  {"TRUE", true, true},   {"on", true, true},
        {"1", true, true},      {"false", true, false}, {"\tNo\r\n", true, false}, {"OFF", true, false},
        {"0", true, false},     {"y", false, false},    {"2", false, false},    {"", false, false},
        {"truee", false, false}, {"yes no", false, false}, {"   ", false, false},
    };
    for (const auto& row : table) {
        for (bool start : {false, true}) {
            bool value = start;
            EXPECT_EQ(String::parse(row.text, value), row.ok) << '"' << row.text << '"';
            EXPECT_EQ(value, row.ok ? row.value : start) << '"' << row.text << '"';
        }
    }
}

// Accepted: a leading '+', a single trailing 'f' or 'F', "inf" and "nan" in any case, and values
// out of range, which become infinity or zero and still return true. Refused: spaces, commas, hex
// floats, "infinity", a second sign and a second 'f'. Unlike integers, a failed real read leaves
// the target unchanged, here 42.25.
TEST(StringParse, Reals) {
    const double inf = std::numeric_limits<double>::infinity();
    const double unchanged = 42.25;
    const struct {
        const char* text;
        bool ok;
        double value;
    } table[] = {
        {"1.5", true, 1.5},
        {"+5", true, 5},
        {"-2e-3", true, -0.002},
        {"1e+5", true, 1e5},
        {"1.", true, 1},
        {".5", true, 0.5},
        {"000.25", true, 0.25},
        {"0.1", true, 0.1},
        {"1.5f", true, 1.5},
        {"2F", true, 2},
        {"4e-320", true, 4e-320},
        {"inf", true, inf},
        {"-INF", true, -inf},
        {"1e400", true, inf},
        {"-1e400", true, -inf},
        {"1e-400", true, 0},
        {"1.7976931348623157e308", true, DBL_MAX},
        // Not one whole number: false, the value unchanged.
        {"", false, unchanged},
        {"1-2", false, unchanged},
        {"2e", false, unchanged},
        {"e5", false, unchanged},
        {".", false, unchanged},
        {"-", false, unchanged},
        {"+", false, unchanged},
        {"+-5", false, unchanged},
        {"++5", false, unchanged},
        {"inff", false, unchanged},
        {"nanf", false, unchanged},
        {"1.5ff", false, unchanged},
        {"infinity", false, unchanged},
        {"0x1p3", false, unchanged},
        {" 5", false, unchanged},
        {"5 ", false, unchanged},
        {"1,5", false, unchanged},
        {"1.2.3", false, unchanged},
    };
    for (const auto& row : table) {
        double value = unchanged;
        EXPECT_EQ(String::parse(row.text, value), row.ok) << '"' << row.text << '"';
        EXPECT_EQ(value, row.value) << '"' << row.text << '"';
    }

    // The sign of zero is kept, even when -1e-400 underflows.
    double z = 1;
    EXPECT_TRUE(String::parse("-0", z));
    EXPECT_TRUE(z == 0 && std::signbit(z));
    z = 1;
    EXPECT_TRUE(String::parse("-1e-400", z));
    EXPECT_TRUE(z == 0 && std::signbit(z));

    // The sign bit of a NaN follows the text.
    double n = 0;
    EXPECT_TRUE(String::parse("nan", n));
    EXPECT_TRUE(std::isnan(n) && !std::signbit(n));
    EXPECT_TRUE(String::parse("-nan", n));
    EXPECT_TRUE(std::isnan(n) && std::signbit(n));
}

// A real read in place answers as String::parse does, and reads nothing past its end.
TEST(StringParse, RealsInPlaceAnswerAsStrings) {
    const char* const texts[] = {"0", "-0", "2.002f", "1.5F", "+3", "+-3", "++1", "1e999", "-1e999", "1e-999",
                                 "+inf", "-nan", "inf", "nan", "infinity", "0x10", "1.f", "1f", ".5", "5.",
                                 "1.5ff", "", "-", "+", "1 ", " 1", "12.25", "0.1", "4.9406564584124654e-324"};
    for (const char* text : texts) {
        SCOPED_TRACE(std::string("text: '") + text + "'");
        double viaString = 7.0, inPlace = 7.0;
        const bool stringOk = String::parse(String(text), viaString);
        // The text followed by digits that are not part of it: only [first, last) is read.
        const std::string padded = std::string(text) + "99";
        const bool inPlaceOk = zr::impl::parseRealText(padded.data(), padded.data() + std::strlen(text), inPlace);
        EXPECT_EQ(inPlaceOk, stringOk);
        // memcmp compares bit patterns, so NaNs, which never compare equal, and the sign of zero
        // are checked as well.
        EXPECT_EQ(std::memcmp(&inPlace, &viaString, sizeof(double)), 0) << inPlace << " vs " << viaString;
    }
}

// "3.4028235e38" rounds to FLT_MAX, while "1e39" overflows float to infinity and still succeeds. A
// failed read leaves f at 7.
TEST(StringParse, Floats) {
    float f = 7;
    EXPECT_TRUE(String::parse("0.1", f));
    EXPECT_EQ(f, 0.1f);
    EXPECT_TRUE(String::parse("3.4028235e38", f));
    EXPECT_EQ(f, FLT_MAX);
    EXPECT_TRUE(String::parse("1e39", f));
    EXPECT_EQ(f, std::numeric_limits<float>::infinity());
    f = 7;
    EXPECT_FALSE(String::parse("1-2", f));
    EXPECT_EQ(f, 7.0f);
}

// Four threads each run 20000 reads of "1234.5", which must succeed, and "1234,5", which must
// fail, while the ForeignLocale object is alive. Each thread counts its failures in its own slot
// of `wrong`, so no two threads write the same int. After the joins, stillInForce() must still
// hold.
TEST(StringParse, RealsUnderForeignLocaleOnFourThreads) {
    kesto_test::ForeignLocale host;
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop variable changes while the thread runs. `wrong`
        // is shared by reference, and each thread touches only its own slot.
        threads.emplace_back([&wrong, t] {
            for (int i = 0; i < 20000; ++i) {
                double value = 0;
                if (!String::parse("1234.5", value) || value != 1234.5) ++wrong[t];
                if (String::parse("1234,5", value)) ++wrong[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
    EXPECT_TRUE(host.stillInForce());
}

}  // namespace
