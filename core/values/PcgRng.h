#pragma once

#include <cstdint>

#include "core/Api.h"

namespace zr {

/// PCG32 random numbers (64-bit linear congruential state, XSH-RR output): small, copyable
/// and deterministic for given seeds. Not synchronised: one generator per thread.
class ZR_API PcgRng {
public:
    /// The multiplier of the linear congruential step.
    static constexpr uint64_t Multiplier = 6364136223846793005ULL;
    /// The published PCG32 default initial state and stream.
    static constexpr uint64_t DefaultState = 0x853c49e6748fea9bULL;
    /// The published PCG32 default stream.
    static constexpr uint64_t DefaultSequence = 0xda3e39cb94b95bdbULL;

    /// The generator of PcgRng(DefaultSequence, DefaultState).
    PcgRng();
    /// Stream `sequence` started from initial state `seed`.
    PcgRng(uint64_t sequence, uint64_t seed);
    /// Stream `sequence` started from DefaultState.
    explicit PcgRng(uint64_t sequence);

    /// The next 32-bit output.
    uint32_t uniformUInt() {
        uint64_t old = state;
        state = old * Multiplier + increment;
        uint32_t x = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
        uint32_t r = static_cast<uint32_t>(old >> 59);
        return (x >> r) | (x << ((32 - r) & 31));
    }
    /// A uniform value in [0, bound); a bound of 0 stands for 2^32 (any 32-bit output).
    uint32_t uniformUInt(uint32_t bound);
    /// A uniform value in [0, 1).
    float uniformFloat() { return static_cast<float>(uniformUInt()) * 0x1.fffffep-33f; }
    /// A uniform value in [0, 1), 2^32 steps apart.
    double uniformDouble() { return static_cast<double>(uniformUInt()) * 0x1.00000000fffffp-32; }

    /// The 64-bit state that the next output is taken from.
    uint64_t state = 0;
    /// The stream constant; always odd.
    uint64_t increment = 0;
};

}  // namespace zr
