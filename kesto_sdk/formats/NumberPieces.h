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

/// Reads a plain decimal of at most 15 digits ("-3.25", "7", "2.002f"); false for any other
/// text. Its digits and the power of ten are exact doubles, so their quotient is the correctly
/// rounded value, as the general reader gives it.
inline bool parsePlainDecimal(const char* p, const char* end, double& value) {
    constexpr int kMaxDigits = 15;
    static constexpr double kPowersOfTen[kMaxDigits + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    uint64_t digits = 0;
    int count = 0;
    int decimals = 0;
    const auto readDigits = [&](int& counted) {
        const char* start = p;
        for (; p < end && *p >= '0' && *p <= '9'; ++p) {
            if (++count > kMaxDigits) return false;
            digits = digits * 10 + uint64_t(*p - '0');
            ++counted;
        }
        return p > start;
    };
    int whole = 0;
    if (!readDigits(whole)) return false;
    if (p < end && *p == '.') {
        ++p;
        if (!readDigits(decimals)) return false;
    }
    if (p + 1 == end && (*p == 'f' || *p == 'F')) ++p;
    if (p != end) return false;
    const double magnitude = double(digits) / kPowersOfTen[decimals];
    value = negative ? -magnitude : magnitude;
    return true;
}

/// Reads `n` bytes at `text` as String::parse reads a real ("1.5f", "+inf" and "nan" too).
inline bool parseRealPiece(const char* text, uint64_t n, double& value) {
    return parsePlainDecimal(text, text + n, value) || zr::impl::parseRealText(text, text + n, value);
}

}  // namespace zr::kesto_sdk::impl
