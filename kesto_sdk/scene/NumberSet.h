#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

namespace zr::kesto_sdk::impl {

/// A set of unsigned numbers kept as bits while they are dense (the numbered names of a scene
/// mostly run 1, 2, 3...), so that each costs a bit instead of a hashed entry. Numbers far past
/// the others go to a hashed set; they move to the bits when the bits grow over them. The
/// largest number, which a name without digits stands for, is one flag: a scene holds one such
/// set per distinct name, and most of them hold that number alone, without an allocation.
class NumberSet {
public:
    NumberSet() = default;
    NumberSet(const NumberSet& other)
        : m_bits(other.m_bits),
          m_sparse(other.m_sparse ? std::make_unique<std::unordered_set<uint64_t>>(*other.m_sparse) : nullptr),
          m_count(other.m_count),
          m_hasLargest(other.m_hasLargest) {}
    NumberSet(NumberSet&&) noexcept = default;
    NumberSet& operator=(const NumberSet& other) {
        if (this != &other) *this = NumberSet(other);
        return *this;
    }
    NumberSet& operator=(NumberSet&&) noexcept = default;

    bool contains(uint64_t n) const {
        if (n == kLargest) return m_hasLargest;
        if (n < bitCount()) return (m_bits[n >> 6] >> (n & 63)) & 1;
        return m_sparse && m_sparse->count(n) != 0;
    }

    void insert(uint64_t n) {
        if (contains(n)) return;
        ++m_count;
        if (n == kLargest) {
            m_hasLargest = true;
            return;
        }
        if (n >= bitCount() && n < denseLimit()) growBitsOver(n);
        if (n < bitCount()) {
            m_bits[n >> 6] |= uint64_t(1) << (n & 63);
        } else {
            if (!m_sparse) m_sparse = std::make_unique<std::unordered_set<uint64_t>>();
            m_sparse->insert(n);
        }
    }

    void erase(uint64_t n) {
        if (!contains(n)) return;
        --m_count;
        if (n == kLargest) {
            m_hasLargest = false;
        } else if (n < bitCount()) {
            m_bits[n >> 6] &= ~(uint64_t(1) << (n & 63));
        } else {
            m_sparse->erase(n);
        }
    }

    uint64_t size() const { return m_count; }

private:
    static constexpr uint64_t kLargest = ~uint64_t(0);

    uint64_t bitCount() const { return uint64_t(m_bits.size()) * 64; }
    // The bits may reach this far: at most about 64 bits (8 bytes) per number held.
    uint64_t denseLimit() const { return std::max<uint64_t>(4096, 64 * m_count); }

    void growBitsOver(uint64_t n) {
        const uint64_t words = std::max<uint64_t>(n / 64 + 1, 2 * uint64_t(m_bits.size()));
        m_bits.resize(words, 0);
        if (!m_sparse) return;
        for (auto at = m_sparse->begin(); at != m_sparse->end();) {
            if (*at < bitCount()) {
                m_bits[*at >> 6] |= uint64_t(1) << (*at & 63);
                at = m_sparse->erase(at);
            } else {
                ++at;
            }
        }
    }

    std::vector<uint64_t> m_bits;
    std::unique_ptr<std::unordered_set<uint64_t>> m_sparse;  // made for the first far number
    uint64_t m_count = 0;
    bool m_hasLargest = false;
};

}  // namespace zr::kesto_sdk::impl
