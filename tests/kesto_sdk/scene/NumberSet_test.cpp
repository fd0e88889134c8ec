#include "kesto_sdk/scene/NumberSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace {

using zr::kesto_sdk::impl::NumberSet;

// Every step checked against std::set: dense runs, far numbers, the largest number, erasures
// and far numbers that the bits later grow over.
TEST(NumberSetTest, AnswersAsAnOrderedSetThroughDenseAndFarNumbers) {
    NumberSet set;
    std::set<uint64_t> expected;
    const auto insert = [&](uint64_t n) {
        set.insert(n);
        expected.insert(n);
    };
    const auto erase = [&](uint64_t n) {
        set.erase(n);
        expected.erase(n);
    };
    const auto check = [&](const char* step) {
        EXPECT_EQ(set.size(), expected.size()) << step;
        for (uint64_t n : {uint64_t(0), uint64_t(1), uint64_t(63), uint64_t(64), uint64_t(4095), uint64_t(4096),
                           uint64_t(100000), uint64_t(250000), uint64_t(1) << 40, ~uint64_t(0)})
            EXPECT_EQ(set.contains(n), expected.count(n) != 0) << step << ": " << n;
        for (uint64_t n : expected) EXPECT_TRUE(set.contains(n)) << step << ": " << n;
    };

    check("empty");
    insert(~uint64_t(0));  // a name without digits
    insert(uint64_t(1) << 40);
    insert(250000);  // far past the others: hashed for now
    insert(100000);
    check("far numbers");
    for (uint64_t n = 0; n < 9000; ++n) insert(n);
    insert(5);  // again: no second count
    check("dense run");
    for (uint64_t n = 9000; n < 300000; n += 3) insert(n);  // the bits grow over 100000 and 250000
    check("grown over the far numbers");
    erase(250000);
    erase(63);
    erase(~uint64_t(0));
    erase(77777777);  // never held
    check("erased");
    insert(63);
    insert(~uint64_t(0));
    check("re-inserted");
}

// A copy holds the same numbers (the flag, the bits and the hashed ones) and no longer shares
// them with its source.
TEST(NumberSetTest, CopiesHoldTheirOwnNumbers) {
    NumberSet set;
    for (uint64_t n : {~uint64_t(0), uint64_t(3), uint64_t(1) << 40}) set.insert(n);
    NumberSet copy(set);
    NumberSet assigned;
    assigned.insert(7);
    assigned = set;
    set.erase(uint64_t(1) << 40);
    set.erase(~uint64_t(0));
    for (const NumberSet* held : {&copy, &assigned}) {
        EXPECT_EQ(held->size(), 3u);
        for (uint64_t n : {~uint64_t(0), uint64_t(3), uint64_t(1) << 40}) EXPECT_TRUE(held->contains(n)) << n;
        EXPECT_FALSE(held->contains(7));
    }
    EXPECT_EQ(set.size(), 1u);
    EXPECT_FALSE(set.contains(~uint64_t(0)));
}

}  // namespace
