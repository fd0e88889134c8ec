#pragma once

#include <cstddef>
#include <cstdint>

namespace zr::impl {

/// Room for any fixed-point text of a double: 309 integer digits, sign, '.', 24 decimals.
constexpr size_t kFixedTextMax = 352;
/// The largest number of decimals of a fixed-point text.
constexpr int kMaxPrecision = 24;

/// Writes the fixed-point text of `x` with `precision` decimals (clamped to 0-24), trailing
/// zeros and a bare '.' removed, into `out` (kFixedTextMax bytes); returns its length.
/// Locale-independent: always '.', never grouping.
size_t fixedText(double x, int precision, char* out);

/// Room for any decimal text of a 64-bit integer, sign included.
constexpr size_t kIntegerTextMax = 24;

}  // namespace zr::impl
