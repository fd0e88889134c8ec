#pragma once

// Live-object counts of the implementation classes whose counts no public call reports (values,
// descriptions, enumeration items, libraries, layouts, iterators, undo records). Tests and fuzz
// targets check that every object they make is gone at the end, so builds with
// KESTO_LIVE_COUNTS (Debug, test and fuzz builds) keep them; other builds keep nothing and pay
// nothing per object. Counts that a public call reports (scenes, nodes, inputs, outputs, paths,
// iterators, images, handle vectors) stay plain atomics, exact in every build.

#include <atomic>
#include <cstdint>

namespace zr::kesto_sdk::impl {

#if defined(KESTO_LIVE_COUNTS) && KESTO_LIVE_COUNTS
inline constexpr bool kLiveCountsKept = true;
#else
inline constexpr bool kLiveCountsKept = false;
#endif

/// A live count with the face of the std::atomic it replaces: exact where kLiveCountsKept,
/// else it ignores every change and reads 0.
template <class T>
class LiveCount {
public:
    constexpr LiveCount(T start) : m_count(start) {}
    T fetch_add(T delta, std::memory_order order = std::memory_order_seq_cst) {
        if constexpr (kLiveCountsKept) return m_count.fetch_add(delta, order);
        return 0;
    }
    T fetch_sub(T delta, std::memory_order order = std::memory_order_seq_cst) {
        if constexpr (kLiveCountsKept) return m_count.fetch_sub(delta, order);
        return 0;
    }
    T load(std::memory_order order = std::memory_order_seq_cst) const {
        if constexpr (kLiveCountsKept) return m_count.load(order);
        return 0;
    }

private:
    std::atomic<T> m_count;
};

}  // namespace zr::kesto_sdk::impl
