#include "core/values/HashMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/values/PcgRng.h"

namespace {

using zr::String;
using zr::ds::HashMap;

// Test hash policies: the key itself, or one hash for every key.
struct IdentityHash {
    uint64_t operator()(uint64_t key) const { return key; }
};
struct OneHashForAll {
    uint64_t operator()(const String&) const { return 0x4242; }
};

template <class Map>
std::vector<uint64_t> keyList(const Map& map) {
    std::vector<uint64_t> out;
    for (const auto& e : map) out.push_back(e.key);
    return out;
}

std::vector<std::string> texts(const zr::ds::Vector<String>& keys) {
    std::vector<std::string> out;
    for (const String& k : keys) out.emplace_back(k.buf());
    return out;
}

TEST(HashMap, EmptyMap) {
    HashMap<String, int> map;
    EXPECT_EQ(map.findEntry("a"), nullptr);
    EXPECT_EQ(map.keys().size, 0u);
    EXPECT_FALSE(map.erase("a"));
    EXPECT_TRUE(map.empty());
    EXPECT_TRUE(map.begin() == map.end());
}

TEST(HashMap, SetInsertsOrReplacesKeepingKeyAndPlace) {
    HashMap<String, int> map;
    map.set("alpha", 1);
    map.set("beta", 2);
    int& again = map.set("alpha", 3);
    EXPECT_EQ(again, 3);
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.findEntry("alpha")->value, 3);
    EXPECT_EQ(map["beta"], 2);
    EXPECT_EQ(map["gamma"], 0);  // created with a default value
    EXPECT_EQ(map.size(), 3u);
    EXPECT_TRUE(map.contains("gamma"));
}

TEST(HashMap, EmptyStringKeyLivesInBucketZero) {
    HashMap<String, int> map;
    map.set("", 7);
    EXPECT_EQ((HashMap<String, int>::hashKey("")), 0u);
    ASSERT_EQ(map.bucket(0).size, 1u);
    EXPECT_EQ(map.bucket(0)[0].value, 7);
}

// Keys that share a 64-bit hash are still different keys: each keeps its own entry.
TEST(HashMap, KeysForcedOntoOneHashStaySeparate) {
    HashMap<String, int, OneHashForAll> map;
    map.set("left", 1);
    map.set("right", 2);
    EXPECT_EQ(map.size(), 2u);
    ASSERT_NE(map.findEntry("left"), nullptr);
    ASSERT_NE(map.findEntry("right"), nullptr);
    EXPECT_EQ(map.findEntry("left")->value, 1);
    EXPECT_EQ(map.findEntry("right")->value, 2);
    EXPECT_EQ(map.findEntry("other"), nullptr);
    EXPECT_EQ(texts(map.keys()), (std::vector<std::string>{"left", "right"}));

    map["left"] = 10;
    EXPECT_EQ(map.findEntry("right")->value, 2);
    EXPECT_TRUE(map.erase("left"));
    EXPECT_FALSE(map.erase("left"));
    EXPECT_EQ(map.findEntry("right")->value, 2);
    EXPECT_EQ(map.size(), 1u);
}

TEST(HashMap, IterationRunsBucketByBucketInInsertionOrder) {
    HashMap<uint64_t, int, IdentityHash> map;
    // Bucket = low byte. 0x305 and 0x105 share bucket 5 and keep their insertion order.
    for (uint64_t k : {0x2FFull, 0x305ull, 0x001ull, 0x105ull, 0x205ull, 0x100ull})
        map.set(k, int(k));
    EXPECT_EQ(keyList(map), (std::vector<uint64_t>{0x100, 0x001, 0x305, 0x105, 0x205, 0x2FF}));
    EXPECT_EQ(map.bucket(5).size, 3u);

    std::vector<uint64_t> seen;
    map.forEach([&](const uint64_t& k, int& v) {
        seen.push_back(k);
        v += 1;
    });
    EXPECT_EQ(seen, keyList(map));
    EXPECT_EQ(map[0x305], 0x306);
}

TEST(HashMap, StringKeysIterateInTheOrderOfTheirHashesLowByte) {
    HashMap<String, int> map;
    std::vector<std::pair<int, std::string>> expected;  // (bucket, insertion index) order
    for (int i = 0; i < 40; ++i) {
        std::string name = "node" + std::to_string(i);
        map.set(name.c_str(), i);
        expected.emplace_back(int(String(name.c_str()).hash() & 0xFF), name);
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (const auto& e : expected) names.push_back(e.second);
    EXPECT_EQ(texts(map.keys()), names);
}

TEST(HashMap, BucketsGrowFromTwoByDoublingAndKeepOrder) {
    HashMap<uint64_t, int, IdentityHash> map;
    const uint64_t expected[] = {2, 2, 4, 4, 8};
    for (uint64_t i = 0; i < 5; ++i) {
        map.set(i << 8 | 7, int(i));  // all in bucket 7
        EXPECT_EQ(map.bucket(7).capacity, expected[i]) << "after set " << i + 1;
    }
    for (uint64_t i = 0; i < 5; ++i) EXPECT_EQ(map.bucket(7)[i].value, int(i));
}

TEST(HashMap, EraseKeepsTheOthersInOrder) {
    HashMap<uint64_t, int, IdentityHash> map{{0x009, 1}, {0x109, 2}, {0x209, 3}};
    EXPECT_TRUE(map.erase(0x109));
    EXPECT_EQ(keyList(map), (std::vector<uint64_t>{0x009, 0x209}));
    EXPECT_FALSE(map.erase(0x309));
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.bucket(9).capacity, 4u);  // buckets never shrink
}

TEST(HashMap, ListConstructorKeepsFirstPlaceAndLastValue) {
    HashMap<String, int> map{{"a", 1}, {"b", 2}, {"a", 3}};
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map["a"], 3);
}

TEST(HashMap, EightByteKeysHashWithFnv1a) {
    using Map = HashMap<uint64_t, int>;
    EXPECT_EQ(Map::hashKey(0), 0xa8c7f832281a39c5ULL);
    EXPECT_EQ(Map::hashKey(1), 0x89cd31291d2aefa4ULL);
    EXPECT_EQ(Map::hashKey(uint64_t(1) << 56), 0xa8c7f732281a3812ULL);
    EXPECT_EQ((HashMap<void*, int>::hashKey(nullptr)), 0xa8c7f832281a39c5ULL);
}

TEST(HashMap, PointerKeysWithRecordValues) {
    struct Subscriber {
        void (*callback)(void*) = nullptr;
        int calls = 0;
    };
    int a = 0, b = 0;
    HashMap<void*, Subscriber> table;
    table[&a].calls = 1;
    table.set(&b, Subscriber{nullptr, 2});
    EXPECT_EQ(table.findEntry(&a)->value.calls, 1);
    EXPECT_EQ(table.findEntry(&b)->value.calls, 2);
    EXPECT_TRUE(table.erase(&a));
    EXPECT_EQ(table.findEntry(&a), nullptr);
    HashMap<void*, Subscriber> snapshot = table;
    EXPECT_EQ(snapshot.findEntry(&b)->value.calls, 2);
}

TEST(HashMap, CopiesAreIndependentAndExact) {
    HashMap<String, String> source{{"k1", "v1"}, {"k2", "v2"}, {"k3", "v3"}};
    HashMap<String, String> copy = source;
    EXPECT_EQ(texts(copy.keys()), texts(source.keys()));
    for (int i = 0; i < (HashMap<String, String>::kBucketCount); ++i)
        EXPECT_EQ(copy.bucket(i).capacity, copy.bucket(i).size) << i;
    copy.set("k1", "changed");
    copy.erase("k2");
    EXPECT_EQ(source["k1"], "v1");
    EXPECT_TRUE(source.contains("k2"));

    HashMap<String, String> assigned;
    assigned = source;
    EXPECT_EQ(assigned.size(), 3u);
    assigned = HashMap<String, String>{{"only", "one"}};
    EXPECT_EQ(texts(assigned.keys()), (std::vector<std::string>{"only"}));

    HashMap<String, String> moved = std::move(assigned);
    EXPECT_EQ(moved.size(), 1u);
    EXPECT_TRUE(assigned.empty());
}

TEST(HashMap, NestedMapsAndVectorValues) {
    HashMap<String, HashMap<String, int>> outer;
    outer["scene"]["a"] = 1;
    outer["scene"]["b"] = 2;
    for (int i = 0; i < 5; ++i) outer[String("x") + String(i)]["k"] = i;  // forces bucket growth
    EXPECT_EQ(outer["scene"].size(), 2u);
    EXPECT_EQ(outer["x3"]["k"], 3);
}

TEST(HashMap, ValueMayComeFromTheSameMap) {
    HashMap<uint64_t, String, IdentityHash> map;
    map.set(0x01, "first");
    map.set(0x101, "second");  // bucket 1 is now full
    map.set(0x201, map[0x01]);  // growth must not invalidate the argument
    EXPECT_EQ(map[0x201], "first");
}

TEST(HashMap, ForEachSnapshotVisitsEveryPointerOnce) {
    int objects[6] = {};
    HashMap<String, zr::ds::Vector<int*>> observers;
    observers["a"] = {&objects[0], &objects[1]};
    observers["b"] = {&objects[2]};
    std::vector<int*> seen;
    observers.forEachSnapshot([&](int* p) { seen.push_back(p); });
    EXPECT_EQ(seen.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_NE(std::find(seen.begin(), seen.end(), &objects[i]), seen.end());
}

// A pointer removed while the walk runs is never visited afterwards (its object may be gone);
// the walk itself is not disturbed by removals or additions.
TEST(HashMap, ForEachSnapshotSkipsPointersRemovedDuringTheWalk) {
    int objects[4] = {};
    HashMap<String, zr::ds::Vector<int*>> observers;
    observers["group"] = {&objects[0], &objects[1], &objects[2]};
    observers["other"] = {&objects[3]};
    std::vector<int*> seen;
    observers.forEachSnapshot([&](int* p) {
        seen.push_back(p);
        if (p == &objects[0]) {
            observers["group"].erase(&objects[1]);  // unsubscribe a later one
            observers.erase("other");               // and a whole entry
            observers["late"] = {&objects[1]};      // added: not part of this walk
        }
    });
    EXPECT_EQ(seen, (std::vector<int*>{&objects[0], &objects[2]}));
}

TEST(HashMap, ForEachSnapshotVisitsTheEntryBeingRemoved) {
    int object = 0;
    HashMap<String, zr::ds::Vector<int*>> observers;
    observers["only"] = {&object};
    int visits = 0;
    observers.forEachSnapshot([&](int*) {
        ++visits;
        observers.erase("only");
    });
    EXPECT_EQ(visits, 1);
    EXPECT_TRUE(observers.empty());
}

// A large map looks keys up through its index; a plain model of the 256 buckets (each in
// insertion order, erase keeping the rest in order) must still give the same iteration order
// and the same lookups after random sets and erases.
TEST(HashMap, LargeMapKeepsBucketOrderAndLookupsThroughItsIndex) {
    HashMap<uint64_t, uint64_t> map;
    std::vector<std::vector<uint64_t>> model(256);
    zr::PcgRng rng(14, 7);
    auto bucketOf = [](uint64_t k) { return HashMap<uint64_t, uint64_t>::hashKey(k) & 0xFF; };
    for (int step = 0; step < 40000; ++step) {
        const uint64_t key = rng.uniformUInt(6000);
        auto& bucket = model[bucketOf(key)];
        auto at = std::find(bucket.begin(), bucket.end(), key);
        if (rng.uniformUInt(3) == 0) {
            EXPECT_EQ(map.erase(key), at != bucket.end());
            if (at != bucket.end()) bucket.erase(at);
        } else {
            map.set(key, key * 3);
            if (at == bucket.end()) bucket.push_back(key);
        }
    }
    EXPECT_GT(map.indexSlots(), 0u);
    std::vector<uint64_t> expected;
    for (const auto& bucket : model) expected.insert(expected.end(), bucket.begin(), bucket.end());
    EXPECT_EQ(keyList(map), expected);
    EXPECT_EQ(map.size(), expected.size());
    for (uint64_t key = 0; key < 6000; ++key) {
        const auto& bucket = model[bucketOf(key)];
        const bool present = std::find(bucket.begin(), bucket.end(), key) != bucket.end();
        const auto* e = map.findEntry(key);
        ASSERT_EQ(e != nullptr, present) << key;
        if (e) {
            EXPECT_EQ(e->value, key * 3);
        }
    }
}

// Keys that share one hash still stay apart once the index is in use, also after erases in
// the middle of their (single) bucket and in copies of the map.
TEST(HashMap, IndexedMapKeepsCollidingKeysApart) {
    HashMap<String, int, OneHashForAll> map;
    for (int i = 0; i < 600; ++i) map.set(std::to_string(i).c_str(), i);
    EXPECT_GT(map.indexSlots(), 0u);
    for (int i = 0; i < 600; i += 3) EXPECT_TRUE(map.erase(std::to_string(i).c_str()));
    HashMap<String, int, OneHashForAll> copy(map);
    for (int i = 0; i < 600; ++i) {
        const String key(std::to_string(i).c_str());
        if (i % 3 == 0) {
            EXPECT_EQ(copy.findEntry(key), nullptr) << i;
        } else {
            ASSERT_NE(copy.findEntry(key), nullptr) << i;
            EXPECT_EQ(copy.findEntry(key)->value, i);
        }
    }
    std::vector<int> order;
    for (const auto& e : copy) order.push_back(e.value);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));  // insertion order in one bucket
    EXPECT_EQ(order.size(), 400u);
}

// A value or key taken from the map itself stays valid while the map grows: at every growth
// step (list of 2, 4, 8, 16, then the table and its doublings) the new entry copies an old one.
TEST(HashMap, ValueFromTheSameMapSurvivesEveryGrowth) {
    HashMap<String, String> map;
    map.set("seed", "seed value");
    for (int i = 0; i < 300; ++i) {
        const String key = String("k") + String(i);
        map.set(key, map["seed"]);
        ASSERT_EQ(map[key], "seed value") << i;
    }
    HashMap<String, String> keysToo;
    keysToo.set("a", "b");
    for (int i = 0; i < 100; ++i) keysToo.set(keysToo.begin()->value + String(i), keysToo.begin()->key);
    EXPECT_EQ(keysToo.size(), 101u);
}

// An empty map is a few words and a map that grew past its short list still answers its
// buckets in order, with their room carried over.
TEST(HashMap, EmptyMapIsSmallAndBucketsSurviveTheTable) {
    EXPECT_LE((sizeof(HashMap<String, String>)), 64u);
    EXPECT_LE((sizeof(HashMap<uint64_t, uint64_t>)), 64u);
    HashMap<uint64_t, int, IdentityHash> map;
    for (uint64_t i = 0; i < 3; ++i) map.set(i << 8 | 7, int(i));  // bucket 7: room 4
    for (uint64_t i = 0; i < 40; ++i) map.set(i << 8 | 9, int(i));
    EXPECT_GT(map.indexSlots(), 0u);
    EXPECT_EQ(map.bucket(7).size, 3u);
    EXPECT_EQ(map.bucket(7).capacity, 4u);
    EXPECT_EQ(map.bucket(9).size, 40u);
    EXPECT_EQ(map.bucket(9).capacity, 64u);
    for (uint64_t i = 0; i < 40; ++i) EXPECT_EQ(map.bucket(9)[i].value, int(i));
    EXPECT_TRUE(map.erase(1 << 8 | 7));
    EXPECT_EQ(map.bucket(7).size, 2u);
    EXPECT_EQ(map.bucket(7).capacity, 4u);
    map.set(3 << 8 | 7, 3);
    EXPECT_EQ(keyList(map).front(), 0x007u);
    EXPECT_EQ(map.bucket(7)[1].value, 2);
    EXPECT_EQ(map.bucket(7)[2].value, 3);
}

// Erasing one entry leaves pointers to the others valid, and a key erased and set again goes
// to the end of its bucket.
TEST(HashMap, EraseLeavesOtherEntriesInPlace) {
    HashMap<uint64_t, int, IdentityHash> map;
    for (uint64_t i = 0; i < 100; ++i) map.set(i << 8 | 3, int(i));
    const auto* kept = map.findEntry(51 << 8 | 3);
    for (uint64_t i = 0; i < 100; i += 2) EXPECT_TRUE(map.erase(i << 8 | 3));
    EXPECT_EQ(kept, map.findEntry(51 << 8 | 3));
    EXPECT_EQ(kept->value, 51);
    EXPECT_EQ(map.findEntry(49 << 8 | 3)->value, 49);
    map.set(1 << 8 | 3, -1);
    map.set(2 << 8 | 3, 2);
    const std::vector<uint64_t> keys = keyList(map);
    ASSERT_EQ(keys.size(), 51u);
    EXPECT_EQ(keys.front(), 1u << 8 | 3);
    EXPECT_EQ(keys.back(), 2u << 8 | 3);
    EXPECT_EQ(keys[keys.size() - 2], 99u << 8 | 3);
}

// A map whose entries keep changing (one erased, one added, for a long time) reuses the room of
// erased entries: its index stays the size its live entries need, lookups stay right, and the
// order is still bucket by bucket in insertion order. Copies taken in the middle agree.
TEST(HashMap, ChurnReusesRoomAndKeepsOrder) {
    HashMap<uint64_t, uint64_t> map;
    std::vector<std::vector<uint64_t>> model(256);
    auto bucketOf = [](uint64_t k) { return HashMap<uint64_t, uint64_t>::hashKey(k) & 0xFF; };
    auto modelOrder = [&] {
        std::vector<uint64_t> out;
        for (const auto& bucket : model) out.insert(out.end(), bucket.begin(), bucket.end());
        return out;
    };
    for (uint64_t k = 0; k < 1000; ++k) {
        map.set(k, k + 1);
        model[bucketOf(k)].push_back(k);
    }
    const uint64_t slots = map.indexSlots();
    for (uint64_t k = 1000; k < 60000; ++k) {
        const uint64_t gone = k - 1000;
        ASSERT_TRUE(map.erase(gone)) << gone;
        auto& from = model[bucketOf(gone)];
        from.erase(std::find(from.begin(), from.end(), gone));
        map[k] = k + 1;
        model[bucketOf(k)].push_back(k);
        if (k % 20000 == 0) {
            const HashMap<uint64_t, uint64_t> copy(map);
            EXPECT_EQ(keyList(copy), modelOrder()) << k;
        }
    }
    EXPECT_EQ(map.size(), 1000u);
    EXPECT_LE(map.indexSlots(), slots * 2);
    EXPECT_EQ(keyList(map), modelOrder());
    for (uint64_t k = 58000; k < 60000; ++k) {
        const auto* e = map.findEntry(k);
        ASSERT_EQ(e != nullptr, k >= 59000) << k;
        if (e) {
            EXPECT_EQ(e->value, k + 1);
        }
    }
}

// Hashes that put every key on one probe run of the lookup index, starting at its last group
// and wrapping around to the first, with equal tags: only the full hash and the key tell the
// keys apart. (The index takes its home group from the top bits of hash * the golden ratio
// constant and its tag from bits 32-39; the inverse multiplier undoes the mixing.)
constexpr uint64_t inverseOf(uint64_t odd) {
    uint64_t x = odd;  // right in its low 3 bits; each step doubles that
    for (int i = 0; i < 6; ++i) x *= 2 - odd * x;
    return x;
}
struct OneRunAtTheEnd {
    uint64_t operator()(uint64_t key) const {
        return (0xFFFFFF5A00000000ULL | (key & 0xFFFFFFFFULL)) * inverseOf(0x9E3779B97F4A7C15ULL);
    }
};

template <class Map>
std::vector<uint64_t> modelOrder(const std::vector<std::vector<uint64_t>>& model) {
    std::vector<uint64_t> out;
    for (const auto& bucket : model) out.insert(out.end(), bucket.begin(), bucket.end());
    return out;
}

// Keys crowded onto one run across many groups and around the end of the index: adding,
// erasing from the middle of the run and adding again keep every lookup right, misses that
// share the run stay misses, and the order stays bucket by bucket in insertion order.
TEST(HashMap, CrowdedProbeRunWrapsAroundAndSurvivesErasure) {
    using Map = HashMap<uint64_t, uint64_t, OneRunAtTheEnd>;
    static_assert(inverseOf(0x9E3779B97F4A7C15ULL) * 0x9E3779B97F4A7C15ULL == 1);
    Map map;
    std::vector<std::vector<uint64_t>> model(256);
    auto bucketOf = [](uint64_t k) { return Map::hashKey(k) & 0xFF; };
    auto check = [&](const char* when) {
        EXPECT_EQ(keyList(map), modelOrder<Map>(model)) << when;
        for (uint64_t k = 0; k < 400; ++k) {
            const auto& bucket = model[bucketOf(k)];
            const bool present = std::find(bucket.begin(), bucket.end(), k) != bucket.end();
            const auto* e = map.findEntry(k);
            ASSERT_EQ(e != nullptr, present) << when << " key " << k;
            if (e) {
                EXPECT_EQ(e->value, k * 7) << when;
            }
        }
    };
    for (uint64_t k = 0; k < 200; ++k) {
        map.set(k, k * 7);
        model[bucketOf(k)].push_back(k);
        if (k == 16 || k == 17 || k == 60 || k == 199) check("adding");
    }
    for (uint64_t k = 0; k < 200; k += 3) {
        ASSERT_TRUE(map.erase(k));
        auto& bucket = model[bucketOf(k)];
        bucket.erase(std::find(bucket.begin(), bucket.end(), k));
    }
    EXPECT_FALSE(map.erase(0));
    check("after erasing every third");
    for (uint64_t k = 0; k < 300; k += 6) {  // erased ones come back at the ends of their buckets
        map.set(k, k * 7);
        model[bucketOf(k)].push_back(k);
    }
    check("after adding again");
    const Map copy(map);
    EXPECT_EQ(keyList(copy), keyList(map));
}

// Every growth step (the short list of 2, 4, 8, 16, the table, each larger entry array and
// index) keeps every key, its value and the iteration order.
TEST(HashMap, EveryGrowthStepKeepsEveryKeyAndTheOrder) {
    using Map = HashMap<uint64_t, uint64_t>;
    Map map;
    std::vector<std::vector<uint64_t>> model(256);
    uint64_t slots = map.indexSlots();
    int growths = 0;
    for (uint64_t k = 1; k <= 20000; ++k) {
        map.set(k * 0x10001, k);
        model[Map::hashKey(k * 0x10001) & 0xFF].push_back(k * 0x10001);
        const bool listStep = k <= 17 && (k & (k - 1)) == 0;
        const bool indexStep = map.indexSlots() != slots;
        const bool arrayStep = k > 16 && (k & (k - 1)) == 0;
        if (!listStep && !indexStep && !arrayStep && k != 17) continue;
        growths += indexStep;
        slots = map.indexSlots();
        ASSERT_EQ(map.size(), k);
        for (uint64_t j = 1; j <= k; ++j) {
            const auto* e = map.findEntry(j * 0x10001);
            ASSERT_NE(e, nullptr) << "after " << k << " entries, key " << j;
            ASSERT_EQ(e->value, j);
        }
        EXPECT_EQ(map.findEntry((k + 1) * 0x10001), nullptr) << k;
        EXPECT_EQ(keyList(map), modelOrder<Map>(model)) << k;
    }
    EXPECT_GE(growths, 5);  // the index grew several times on the way
}

// Erasing and adding for a long time on one crowded probe run neither grows the index nor
// loses a key: room lost to passed-over groups is won back by rebuilding at the same size.
TEST(HashMap, ChurnOnOneCrowdedRunKeepsTheIndexSize) {
    HashMap<uint64_t, uint64_t, OneRunAtTheEnd> map;
    for (uint64_t k = 0; k < 40; ++k) map.set(k, k);
    const uint64_t slots = map.indexSlots();
    for (uint64_t k = 40; k < 30000; ++k) {
        ASSERT_TRUE(map.erase(k - 40)) << k;
        map.set(k, k);
    }
    EXPECT_EQ(map.size(), 40u);
    EXPECT_LE(map.indexSlots(), slots);
    for (uint64_t k = 29900; k < 30000; ++k) {
        const auto* e = map.findEntry(k);
        ASSERT_EQ(e != nullptr, k >= 29960) << k;
        if (e) {
            EXPECT_EQ(e->value, k);
        }
    }
}

// Room made ahead changes nothing a reader of the map can see: the same entries in the same
// order, each bucket with the same room, as a map that grew step by step; and adding up to the
// reserved count never rebuilds the index.
TEST(HashMap, ReserveChangesNeitherOrderNorRoom) {
    using Map = HashMap<uint64_t, uint64_t>;
    const auto key = [](uint64_t k) { return k * 0x9E3779B97F4A7C15ull; };
    const auto sameAsGrown = [](const Map& reserved, const Map& grown, const std::string& where) {
        EXPECT_EQ(keyList(reserved), keyList(grown)) << where;
        for (int b = 0; b < Map::kBucketCount; ++b) {
            EXPECT_EQ(reserved.bucket(b).size, grown.bucket(b).size) << where << " bucket " << b;
            EXPECT_EQ(reserved.bucket(b).capacity, grown.bucket(b).capacity) << where << " bucket " << b;
        }
    };
    for (uint64_t before : {0, 3, 16, 40}) {
        for (uint64_t room : {0, 1, 2, 5, 16, 17, 33, 1000, 5000}) {
            const std::string where = std::to_string(before) + " then room for " + std::to_string(room);
            Map grown, reserved;
            for (uint64_t k = 0; k < before; ++k) {
                grown.set(key(k), k);
                reserved.set(key(k), k);
            }
            reserved.reserve(room);
            sameAsGrown(reserved, grown, where + ", reserved");
            const uint64_t slots = reserved.indexSlots();
            for (uint64_t k = before; k < room; ++k) {
                grown.set(key(k), k);
                reserved.set(key(k), k);
            }
            if (room > 16 && room > before) {
                EXPECT_EQ(reserved.indexSlots(), slots) << where;
            }
            sameAsGrown(reserved, grown, where + ", filled");
            for (uint64_t k = 0; k < std::max(before, room); ++k) {
                const auto* e = reserved.findEntry(key(k));
                ASSERT_NE(e, nullptr) << where << " key " << k;
                EXPECT_EQ(e->value, k);
            }
            EXPECT_EQ(reserved.findEntry(key(std::max(before, room))), nullptr) << where;
        }
    }
}

}  // namespace
