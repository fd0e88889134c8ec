#include "kesto_sdk/scene/ShortNameIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/values/PcgRng.h"

namespace zr::kesto_sdk {
namespace {

using impl::ShortNameIndex;
using interfaces::INode;

// Stand-ins for nodes: distinct addresses the index stores and never follows.
std::vector<INode*> nodes(size_t count) {
    static char places[4096];
    std::vector<INode*> out;
    for (size_t i = 0; i < count; ++i) out.push_back(reinterpret_cast<INode*>(places + i));
    return out;
}

TEST(ShortNameIndex, KeepsShortNamesOnly) {
    const auto n = nodes(3);
    ShortNameIndex index;
    index.set("ball", n[0]);
    index.set("a_name_of_sixteen", n[1]);  // too long: the name map answers for it
    index.set("", n[2]);
    EXPECT_EQ(index.find("ball"), n[0]);
    EXPECT_EQ(index.find("a_name_of_sixteen"), nullptr);
    EXPECT_EQ(index.find(""), nullptr);
    EXPECT_EQ(index.find("bal"), nullptr);
    EXPECT_EQ(index.find("balls"), nullptr);
    EXPECT_TRUE(ShortNameIndex::keeps("fifteen_bytes_x"));
    EXPECT_FALSE(ShortNameIndex::keeps("sixteen_bytes_xy"));
    index.set("ball", n[1]);  // a name given again names the new node
    EXPECT_EQ(index.find("ball"), n[1]);
}

// Random names set and erased against a plain map: every erase must leave the other names
// reachable (the slots after a freed one move back).
TEST(ShortNameIndex, AgreesWithAMapThroughSetsAndErases) {
    const auto n = nodes(2000);
    ShortNameIndex index;
    std::vector<INode*> expected(2000, nullptr);
    PcgRng rng(7, 31);
    for (int step = 0; step < 20000; ++step) {
        const uint32_t k = rng.uniformUInt(2000);
        const String name(("n" + std::to_string(k)).c_str());
        if (rng.uniformUInt(3) == 0) {
            index.erase(name);
            expected[k] = nullptr;
        } else {
            index.set(name, n[k]);
            expected[k] = n[k];
        }
        if (step % 1000 == 999) {
            for (uint32_t i = 0; i < 2000; ++i)
                ASSERT_EQ(index.find(String(("n" + std::to_string(i)).c_str())), expected[i]) << step << " " << i;
        }
    }
    index.clear();
    EXPECT_EQ(index.find("n1"), nullptr);
}

// Tables at their fullest (each size just before it grows): names present are found, names
// missing are not, before and after erasing every other name.
TEST(ShortNameIndex, FullTablesFindEveryNameAndNoOther) {
    const auto n = nodes(3600);
    for (size_t count : {size_t(56), size_t(112), size_t(3584)}) {
        ShortNameIndex index;
        const auto name = [](size_t i) { return String(("k" + std::to_string(i)).c_str()); };
        for (size_t i = 0; i < count; ++i) index.set(name(i), n[i]);
        for (size_t i = 0; i < count + 500; ++i) ASSERT_EQ(index.find(name(i)), i < count ? n[i] : nullptr) << count << " " << i;
        for (size_t i = 0; i < count; i += 2) index.erase(name(i));
        for (size_t i = 0; i < count + 500; ++i)
            ASSERT_EQ(index.find(name(i)), i < count && i % 2 ? n[i] : nullptr) << count << " " << i;
    }
}

// Setting answers the node that held the name; room made ahead keeps every name reachable.
TEST(ShortNameIndex, SetAnswersThePreviousNodeAndReserveKeepsNames) {
    const auto n = nodes(1200);
    const auto name = [](size_t i) { return String(("r" + std::to_string(i)).c_str()); };
    for (size_t room : {size_t(0), size_t(10), size_t(500), size_t(1000)}) {
        ShortNameIndex index;
        for (size_t i = 0; i < 100; ++i) EXPECT_EQ(index.set(name(i), n[i]), nullptr) << room << " " << i;
        index.reserve(room);
        for (size_t i = 100; i < 1000; ++i) EXPECT_EQ(index.set(name(i), n[i]), nullptr) << room << " " << i;
        for (size_t i = 0; i < 1000; i += 3) EXPECT_EQ(index.set(name(i), n[i + 1]), n[i]) << room << " " << i;
        for (size_t i = 0; i < 1100; ++i)
            ASSERT_EQ(index.find(name(i)), i >= 1000 ? nullptr : i % 3 == 0 ? n[i + 1] : n[i]) << room << " " << i;
    }
    ShortNameIndex index;
    EXPECT_EQ(index.set("a_name_of_sixteen", n[0]), nullptr);  // not kept: nothing held it
}

}  // namespace
}  // namespace zr::kesto_sdk
