#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "core/values/String.h"

namespace zr::impl {

/// A String of exactly the `n` bytes at `p`. A zero count gives the empty text: the String
/// constructor reads a zero limit as "up to the NUL", which a cut must never mean.
inline zr::String textOf(const char* p, uint64_t n) { return n ? zr::String(p, n) : zr::String(); }

/// A String of the bytes built in `bytes` (up to a NUL among them, if any).
inline zr::String textOf(const std::string& bytes) { return textOf(bytes.data(), bytes.size()); }

/// A String of the bytes `bytes` points at (up to a NUL among them, if any).
inline zr::String textOf(std::string_view bytes) { return textOf(bytes.data(), bytes.size()); }

/// ASCII folding: 'A'-'Z' to lower case, every other byte unchanged.
inline char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

/// The byte, folded when `ignoreCase`.
inline char foldIf(char c, bool ignoreCase) { return ignoreCase ? foldAscii(c) : c; }

/// -1, 0 or 1: the order of two bytes (folded when `ignoreCase`) taken as signed values.
inline int compareByte(char a, char b, bool ignoreCase) {
    auto x = static_cast<signed char>(foldIf(a, ignoreCase));
    auto y = static_cast<signed char>(foldIf(b, ignoreCase));
    return x < y ? -1 : x > y ? 1 : 0;
}

/// -1, 0 or 1: byte order of two byte ranges, a range that ends first ordering first.
inline int compareBytes(const char* a, uint64_t aLen, const char* b, uint64_t bLen, bool ignoreCase) {
    uint64_t n = aLen < bLen ? aLen : bLen;
    for (uint64_t i = 0; i < n; ++i)
        if (int order = compareByte(a[i], b[i], ignoreCase)) return order;
    return aLen < bLen ? -1 : aLen > bLen ? 1 : 0;
}

/// Hands the printf-style text of `fmt` to `sink(bytes, n)`: "" and 0 for a null or empty
/// format and for an encoding error. The list is walked on copies, so `args` stays usable;
/// most texts fit the stack buffer and take one pass.
template <class Sink>
void formatWith(const char* fmt, va_list args, Sink sink) {
    if (!fmt || !*fmt) return sink("", 0);
    char small[256];
    va_list measure;
    va_copy(measure, args);
    int n = std::vsnprintf(small, sizeof small, fmt, measure);
    va_end(measure);
    if (n <= 0) return sink("", 0);
    if (static_cast<size_t>(n) < sizeof small) return sink(small, static_cast<uint64_t>(n));
    std::unique_ptr<char[]> big(new char[static_cast<size_t>(n) + 1]);
    va_list print;
    va_copy(print, args);
    std::vsnprintf(big.get(), static_cast<size_t>(n) + 1, fmt, print);
    va_end(print);
    sink(big.get(), static_cast<uint64_t>(n));
}

}  // namespace zr::impl
