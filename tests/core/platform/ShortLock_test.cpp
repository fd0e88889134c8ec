#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "core/platform/ShortLock.h"

namespace zr::os {
namespace {

TEST(ShortLock, TryLockFailsWhileTakenAndSucceedsOnceReleased) {
    ShortLock lock;
    ASSERT_TRUE(lock.try_lock());
    EXPECT_FALSE(lock.try_lock());
    bool otherThreadTook = true;
    std::thread([&] { otherThreadTook = lock.try_lock(); }).join();
    EXPECT_FALSE(otherThreadTook);
    lock.unlock();
    std::thread([&] {
        otherThreadTook = lock.try_lock();
        if (otherThreadTook) lock.unlock();
    }).join();
    EXPECT_TRUE(otherThreadTook);
}

// More threads than cores contend for it, so some holders are preempted inside: every plain
// update made under the lock must still be seen whole by the next holder.
TEST(ShortLock, ContendedSectionsExcludeEachOther) {
    constexpr int kThreads = 12;
    constexpr int kRounds = 20000;
    ShortLock lock;
    uint64_t count = 0;
    uint64_t mirror = 0;  // always equal to count outside the lock
    bool torn = false;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                std::lock_guard<ShortLock> guard(lock);
                if (count != mirror) torn = true;
                ++count;
                ++mirror;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_FALSE(torn);
    EXPECT_EQ(count, uint64_t(kThreads) * kRounds);
}

}  // namespace
}  // namespace zr::os
