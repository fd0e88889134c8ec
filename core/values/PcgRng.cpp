#include "core/values/PcgRng.h"

namespace zr {

PcgRng::PcgRng() : PcgRng(DefaultSequence, DefaultState) {}

// The published seeding (state 0, step, add the seed, step) folded into one expression.
PcgRng::PcgRng(uint64_t sequence, uint64_t seed)
    : state((2 * sequence + 1 + seed) * Multiplier + (2 * sequence + 1)), increment(2 * sequence + 1) {}

PcgRng::PcgRng(uint64_t sequence) : PcgRng(sequence, DefaultState) {}

uint32_t PcgRng::uniformUInt(uint32_t bound) {
    if (bound == 0) return uniformUInt();
    // Rejecting outputs below 2^32 mod bound leaves a range that bound divides evenly.
    uint32_t threshold = (0u - bound) % bound;
    for (;;) {
        uint32_t r = uniformUInt();
        if (r >= threshold) return r % bound;
    }
}

}  // namespace zr
