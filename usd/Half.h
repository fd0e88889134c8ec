#pragma once

#include <cstdint>
#include <cstring>

namespace zr::usd {

/// A 16-bit IEEE half-precision real, kept as its bits; converts to and from float.
struct Half {
    uint16_t bits = 0;

    /// The nearest half to `value` (ties to even); overflow gives an infinity, NaN stays NaN.
    static Half fromFloat(float value) {
        uint32_t f;
        std::memcpy(&f, &value, 4);
        uint32_t sign = (f >> 16) & 0x8000u;
        uint32_t exp = (f >> 23) & 0xffu;
        uint32_t mant = f & 0x7fffffu;
        if (exp == 0xff) return {uint16_t(sign | 0x7c00u | (mant ? 0x200u : 0u))};
        int e = int(exp) - 127 + 15;
        if (e >= 31) return {uint16_t(sign | 0x7c00u)};
        if (e <= 0) {
            if (e < -10) return {uint16_t(sign)};
            mant |= 0x800000u;
            int shift = 14 - e;
            uint32_t half = mant >> shift;
            uint32_t rest = mant & ((1u << shift) - 1), mid = 1u << (shift - 1);
            if (rest > mid || (rest == mid && (half & 1u))) ++half;
            return {uint16_t(sign | half)};
        }
        uint32_t half = sign | (uint32_t(e) << 10) | (mant >> 13);
        uint32_t rest = mant & 0x1fffu;
        if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half;  // may carry into the exponent: right
        return {uint16_t(half)};
    }

    /// The exact float of this half.
    float toFloat() const {
        uint32_t sign = uint32_t(bits & 0x8000u) << 16;
        uint32_t exp = (bits >> 10) & 0x1fu;
        uint32_t mant = bits & 0x3ffu;
        uint32_t f;
        if (exp == 0) {
            if (mant == 0) {
                f = sign;
            } else {
                int e = -1;
                do {
                    ++e;
                    mant <<= 1;
                } while (!(mant & 0x400u));
                f = sign | (uint32_t(127 - 15 - e) << 23) | ((mant & 0x3ffu) << 13);
            }
        } else if (exp == 31) {
            f = sign | 0x7f800000u | (mant << 13);
        } else {
            f = sign | ((exp - 15 + 127) << 23) | (mant << 13);
        }
        float out;
        std::memcpy(&out, &f, 4);
        return out;
    }

    bool operator==(const Half& other) const { return bits == other.bits; }
};

}  // namespace zr::usd
