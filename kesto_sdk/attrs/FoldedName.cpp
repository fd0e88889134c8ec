/*
 * Hashes a text eight bytes at a time, folding each word before mixing it into a hash seeded by
 * the length.
 */
#include "kesto_sdk/attrs/internal/FoldedName.h"

namespace zr::kesto_sdk::impl::folded {

uint64_t longHash(const char* text, uint64_t len) {
    uint64_t h = len;
    uint64_t i = 0;
    // For length 12, the loop mixes bytes 0-7, then the last word is bytes 4-11.
    for (; i + 8 < len; i += 8) h = mix(foldForHash(loadWord(text + i)) ^ kKey0, h ^ kKey1);
    return mix(foldForHash(loadWord(text + len - 8)) ^ kKey0, h ^ kKey1);  // the last word may overlap
}

}  // namespace zr::kesto_sdk::impl::folded
