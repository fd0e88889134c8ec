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

/// Reads `n` bytes at `text` as String::parse reads a real ("1.5f", "+inf" and "nan" too).
inline bool parseRealPiece(const char* text, uint64_t n, double& value) {
    return zr::impl::parseRealText(text, text + n, value);
}

}  // namespace zr::kesto_sdk::impl
