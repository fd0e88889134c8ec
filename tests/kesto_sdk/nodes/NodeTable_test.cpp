#include "kesto_sdk/nodes/NodeTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace zr::kesto_sdk {
namespace {

using impl::NodeTable;

// Addresses as a walk meets them: heap blocks of a node's size, so that neighbours share
// their low bits and the home slots must come from the high bits of the product.
std::vector<std::unique_ptr<char[]>> blocks(size_t count) {
    std::vector<std::unique_ptr<char[]>> out;
    for (size_t i = 0; i < count; ++i) out.push_back(std::make_unique<char[]>(1024));
    return out;
}

TEST(NodeTable, KeepsEveryValueThroughGrowth) {
    const auto keys = blocks(5000);
    NodeTable<uint64_t> table;
    EXPECT_EQ(table.find(keys[0].get()), nullptr);
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto [value, made] = table.insert(keys[i].get(), i * 7);
        ASSERT_TRUE(made) << i;
        EXPECT_EQ(*value, i * 7);
    }
    EXPECT_EQ(table.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        const uint64_t* value = table.find(keys[i].get());
        ASSERT_NE(value, nullptr) << i;
        EXPECT_EQ(*value, i * 7) << i;
    }
    const auto others = blocks(64);
    for (const auto& other : others) EXPECT_FALSE(table.contains(other.get()));
}

TEST(NodeTable, InsertOfAKnownKeyAnswersTheKeptValue) {
    const auto keys = blocks(3);
    NodeTable<int> table(2);
    table.insert(keys[0].get(), 1);
    const auto [value, made] = table.insert(keys[0].get(), 2);
    EXPECT_FALSE(made);
    EXPECT_EQ(*value, 1);
    *value = 5;  // values are changed in place
    EXPECT_EQ(*table.find(keys[0].get()), 5);
    EXPECT_EQ(table.size(), 1u);
    table.reserve(1000);  // regrowth keeps what is there
    EXPECT_EQ(*table.find(keys[0].get()), 5);
    EXPECT_FALSE(table.contains(keys[1].get()));
}

// Erasing moves later entries of a run back: checked against a plain map over many random
// inserts and erases in tables kept small, so that runs wrap around the table's end.
TEST(NodeTable, EraseKeepsEveryOtherEntryFindable) {
    const auto keys = blocks(40);
    std::mt19937 random(57);
    for (int round = 0; round < 200; ++round) {
        NodeTable<uint64_t> table;
        std::map<const void*, uint64_t> model;
        for (int step = 0; step < 60; ++step) {
            const void* key = keys[random() % keys.size()].get();
            if (random() % 3 == 0) {
                EXPECT_EQ(table.erase(key), model.erase(key) == 1) << round << " " << step;
            } else {
                const uint64_t value = random();
                table.insert(key, value);
                model.emplace(key, value);
            }
            ASSERT_EQ(table.size(), model.size()) << round << " " << step;
            for (const auto& held : keys) {
                const auto expected = model.find(held.get());
                const uint64_t* found = table.find(held.get());
                ASSERT_EQ(found != nullptr, expected != model.end()) << round << " " << step;
                if (found) {
                    EXPECT_EQ(*found, expected->second);
                }
            }
        }
    }
    NodeTable<int> empty;
    EXPECT_FALSE(empty.erase(keys[0].get()));
}

}  // namespace
}  // namespace zr::kesto_sdk
