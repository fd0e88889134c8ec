#pragma once

#include <atomic>
#include <thread>

namespace zr::os {

/// A lock for critical sections of a few dozen instructions that are seldom contended. Taking it
/// is one atomic exchange and releasing it a plain store, where a mutex pays an atomic operation
/// for each. A thread that finds it taken spins a little, then yields until it is free, so a
/// holder that was preempted only costs the waiters their turns. Not recursive: a section must
/// not call anything that takes the same lock. Meets the Lockable requirements
/// (std::lock_guard, std::unique_lock).
class ShortLock {
public:
    ShortLock() = default;
    ShortLock(const ShortLock&) = delete;
    ShortLock& operator=(const ShortLock&) = delete;

    /// Takes the lock, waiting while another thread holds it.
    void lock() {
        while (m_taken.exchange(true, std::memory_order_acquire)) waitUntilFree();
    }
    /// True when the lock was free and is now taken.
    bool try_lock() {
        return !m_taken.load(std::memory_order_relaxed) && !m_taken.exchange(true, std::memory_order_acquire);
    }
    /// Releases the lock, which the calling thread holds.
    void unlock() { m_taken.store(false, std::memory_order_release); }

private:
    // Reads only, so that waiters do not take the line from the holder.
    void waitUntilFree() const {
        for (int spins = 0; m_taken.load(std::memory_order_relaxed); ++spins) {
            if (spins < kSpins) {
#if defined(__x86_64__) || defined(__i386__)
                __builtin_ia32_pause();
#endif
            } else {
                std::this_thread::yield();
            }
        }
    }

    static constexpr int kSpins = 64;
    std::atomic<bool> m_taken{false};
};

}  // namespace zr::os
