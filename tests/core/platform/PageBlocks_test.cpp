#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "core/platform/PageBlocks.h"

namespace zr::os {
namespace {

constexpr size_t kBlock = 64 * 1024;
constexpr size_t kPerRegion = PageBlocks::kRegionBytes / kBlock;

uintptr_t regionOf(const void* block) {
    return reinterpret_cast<uintptr_t>(block) & ~uintptr_t(PageBlocks::kRegionBytes - 1);
}

// Blocks are whole, apart and aligned; a region holds kPerRegion of them, and the regions come
// back for the next blocks once all their blocks are given back.
TEST(PageBlocks, BlocksFillRegionsAndEmptyRegionsAreTakenAgain) {
    PageBlocks blocks(kBlock);
    std::vector<unsigned char*> taken;
    for (size_t i = 0; i < kPerRegion + 1; ++i) {
        auto* block = static_cast<unsigned char*>(blocks.take());
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kBlock, 0u) << "block " << i;
        std::memset(block, int(i), kBlock);
        taken.push_back(block);
    }
    EXPECT_EQ(blocks.regionCount(), 2u);
    for (size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(taken[i][0], static_cast<unsigned char>(i));
        EXPECT_EQ(taken[i][kBlock - 1], static_cast<unsigned char>(i)) << "block " << i << " was written over";
    }
    std::set<uintptr_t> regions;
    for (const unsigned char* block : taken) regions.insert(regionOf(block));
    EXPECT_EQ(regions.size(), 2u);

    for (unsigned char* block : taken) blocks.give(block);
    EXPECT_EQ(blocks.regionCount(), 2u) << "empty regions are kept for the next blocks";
    std::vector<void*> again;
    for (size_t i = 0; i < 2 * kPerRegion; ++i) again.push_back(blocks.take());
    EXPECT_EQ(blocks.regionCount(), 2u);
    for (const void* block : again) EXPECT_TRUE(regions.count(regionOf(block))) << "a kept region was passed over";
    for (void* block : again) blocks.give(block);
}

// Regions of one block each: beyond the empty regions kept, the rest are unmapped.
TEST(PageBlocks, OnlySoManyEmptyRegionsStayMapped) {
    PageBlocks blocks(PageBlocks::kRegionBytes);
    std::vector<void*> taken;
    for (size_t i = 0; i < PageBlocks::kEmptyRegionsKept + 3; ++i) taken.push_back(blocks.take());
    ASSERT_EQ(std::count(taken.begin(), taken.end(), nullptr), 0);
    EXPECT_EQ(blocks.regionCount(), PageBlocks::kEmptyRegionsKept + 3);
    for (void* block : taken) blocks.give(block);
    EXPECT_EQ(blocks.regionCount(), PageBlocks::kEmptyRegionsKept);
    void* block = blocks.take();
    EXPECT_EQ(blocks.regionCount(), PageBlocks::kEmptyRegionsKept) << "an empty region serves before a new one is mapped";
    blocks.give(block);
}

// Blocks taken on one thread go back on others, all at once: every block is still handed out
// once only.
TEST(PageBlocks, BlocksGoBackFromOtherThreads) {
    PageBlocks blocks(kBlock);
    constexpr int kThreads = 4;
    constexpr size_t kEach = 3 * kPerRegion;
    std::vector<std::vector<void*>> perThread(kThreads);
    for (auto& list : perThread)
        for (size_t i = 0; i < kEach; ++i) list.push_back(blocks.take());
    std::set<void*> distinct;
    for (const auto& list : perThread) distinct.insert(list.begin(), list.end());
    ASSERT_EQ(distinct.size(), kThreads * kEach);

    std::vector<std::thread> threads;
    for (auto& list : perThread)
        threads.emplace_back([&blocks, &list] {
            for (size_t i = 0; i < list.size(); ++i) {
                blocks.give(list[i]);
                list[i] = blocks.take();  // taken again at once: another thread's gift, maybe
            }
        });
    for (std::thread& thread : threads) thread.join();
    distinct.clear();
    for (const auto& list : perThread) distinct.insert(list.begin(), list.end());
    EXPECT_EQ(distinct.size(), kThreads * kEach) << "a block was handed out twice";
    for (const auto& list : perThread)
        for (void* block : list) blocks.give(block);
    EXPECT_EQ(blocks.regionCount(), size_t(kThreads * 3)) << "a region was mapped while others had room";
}

}  // namespace
}  // namespace zr::os
