#pragma once

#include <atomic>
#include <cstdint>

namespace zr {

/// A count of changes of one kind. A cache remembers the count it was made at and is stale once
/// the count has moved.
class ChangeCount {
public:
    /// Starts at `first`: a count a fresh cache can never hold (say 1, against a cache's 0).
    constexpr explicit ChangeCount(uint64_t first = 0) : m_count(first) {}

    /// Counts one change. Release: a reader that sees the new count sees the change too.
    void bump() { m_count.fetch_add(1, std::memory_order_acq_rel); }
    /// The count so far.
    uint64_t now() const { return m_count.load(std::memory_order_acquire); }

private:
    std::atomic<uint64_t> m_count;
};

}  // namespace zr
