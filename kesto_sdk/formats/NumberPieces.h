#pragma once

// The numbers of a list in scene text ("1 0 0.5", the inside of a constructor or a buffer), read
// in place: one String per number would cost more than the number itself.

#include <cstdint>

#include "core/values/internal/NumberText.h"

namespace zr::kesto_sdk::impl {

/// Calls `visit(piece, length)` for each piece between single spaces of [first, last), empty
/// ones skipped, until it answers false.
template <class Visit>
void forEachPiece(const char* first, const char* last, Visit&& visit) {
    const char* p = first;
    while (p < last) {
        while (p < last && *p == ' ') ++p;
        const char* start = p;
        while (p < last && *p != ' ') ++p;
        if (p > start && !visit(start, uint64_t(p - start))) return;
    }
}

/// Reads the plain decimal of at most 15 digits ("-3.25", "7", "2.002f") that starts at `p`
/// and stops at `end` or before a byte that cannot continue it; the byte it stopped at, or null
/// when `p` starts no such decimal. An "f" is read only as the decimal's last byte before `end`
/// or a blank. Its digits and the power of ten are exact doubles, so their quotient is the
/// correctly rounded value, as the general reader gives it.
inline const char* scanPlainDecimal(const char* p, const char* end, double& value) {
    constexpr long kMaxDigits = 15;
    static constexpr double kPowersOfTen[kMaxDigits + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    // Too many digits wrap the sum, which the count then refuses.
    uint64_t digits = 0;
    const auto readDigits = [&p, end, &digits]() {
        const char* start = p;
        for (; p < end && static_cast<unsigned char>(*p - '0') < 10; ++p) digits = digits * 10 + uint64_t(*p - '0');
        return long(p - start);
    };
    const long whole = readDigits();
    if (whole == 0) return nullptr;
    long decimals = 0;
    if (p < end && *p == '.') {
        ++p;
        decimals = readDigits();
        if (decimals == 0) return nullptr;
    }
    if (whole + decimals > kMaxDigits) return nullptr;
    if (p < end && (*p == 'f' || *p == 'F') && (p + 1 == end || p[1] == ' ')) ++p;
    const double magnitude = double(digits) / kPowersOfTen[decimals];
    value = negative ? -magnitude : magnitude;
    return p;
}

/// Reads a plain decimal that is the whole of [p, end); false for any other text.
inline bool parsePlainDecimal(const char* p, const char* end, double& value) {
    double read = 0.0;
    if (scanPlainDecimal(p, end, read) != end) return false;
    value = read;
    return true;
}

/// Reads `n` bytes at `text` as String::parse reads a real ("1.5f", "+inf" and "nan" too).
inline bool parseRealPiece(const char* text, uint64_t n, double& value) {
    return parsePlainDecimal(text, text + n, value) || zr::impl::parseRealText(text, text + n, value);
}

/// Reads the numbers between single spaces of [first, last) into `values` as forEachPiece()
/// and parseRealPiece() would, in order, until `most` are read or one does not convert; how
/// many were read.
inline int readReals(const char* first, const char* last, double* values, int most) {
    int read = 0;
    const char* p = first;
    while (read < most) {
        while (p < last && *p == ' ') ++p;
        if (p == last) break;
        // Most numbers are plain decimals, read as they are found; a lone digit (the zeros and
        // ones of a transform) at once.
        const unsigned digit = static_cast<unsigned char>(*p - '0');
        if (digit < 10 && (p + 1 == last || p[1] == ' ')) {
            values[read++] = double(digit);
            ++p;
            continue;
        }
        const char* stop = scanPlainDecimal(p, last, values[read]);
        if (stop && (stop == last || *stop == ' ')) {
            p = stop;
        } else {
            const char* start = p;
            while (p < last && *p != ' ') ++p;
            if (!parseRealPiece(start, uint64_t(p - start), values[read])) break;
        }
        ++read;
    }
    return read;
}

}  // namespace zr::kesto_sdk::impl
