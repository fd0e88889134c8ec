#pragma once

#include <cstdint>
#include <string>

#include "core/values/String.h"

namespace zr::impl {

/// A String of exactly the `n` bytes at `p`. A zero count gives the empty text: the String
/// constructor reads a zero limit as "up to the NUL", which a cut must never mean.
inline zr::String textOf(const char* p, uint64_t n) { return n ? zr::String(p, n) : zr::String(); }

/// A String of the bytes built in `bytes` (up to a NUL among them, if any).
inline zr::String textOf(const std::string& bytes) { return textOf(bytes.data(), bytes.size()); }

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

}  // namespace zr::impl
