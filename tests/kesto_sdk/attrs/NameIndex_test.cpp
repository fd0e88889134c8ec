#include "kesto_sdk/attrs/internal/NameIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/values/PcgRng.h"

namespace zr::kesto_sdk {
namespace {

using impl::NameIndex;
using impl::NameMatch;

// Names that collide ignoring case, share lengths or differ by one byte, so that both matches
// and the first-entry rule are put to work.
const std::vector<String>& pool() {
    static const std::vector<String> names{"radius", "Radius", "RADIUS", "name", "Name", "_libID", "_libPrefix",
                                           "a",      "A",      "b",      "x1",   "x2",   "",       "material",
                                           "weights", "shape"};
    return names;
}

// Checks every name of the pool (and one missing name) against a plain walk over `list`.
void expectAgrees(NameIndex& index, const std::vector<String>& list, const std::string& where) {
    auto nameAt = [&list](uint64_t i) -> const String& { return list[i]; };
    std::vector<String> asked = pool();
    asked.push_back("missing");
    for (const String& name : asked) {
        for (NameMatch match : {NameMatch::IgnoreCase, NameMatch::ExactFirst}) {
            const int64_t expected = NameIndex::scan(name, list.size(), nameAt, match);
            EXPECT_EQ(index.find(name, list.size(), nameAt, match), expected)
                << where << ": '" << name.buf() << "' among " << list.size()
                << (match == NameMatch::ExactFirst ? " (exact first)" : " (ignoring case)");
        }
    }
}

// Random edits of a list, each told to the index the way the list's owners tell it, with lookups
// after every step; lists cross the length at which tags give way to a table, both ways.
TEST(NameIndex, AgreesWithAWalkThroughEditsOfTheList) {
    PcgRng rng(31, 6);
    for (int round = 0; round < 40; ++round) {
        NameIndex index;
        std::vector<String> list;
        for (int step = 0; step < 120; ++step) {
            const uint32_t op = rng.uniformUInt(10);
            const String name = pool()[rng.uniformUInt(uint32_t(pool().size()))];
            std::string what;
            if (op < 5 && list.size() < 24) {
                list.push_back(name);
                index.appended(name, list.size());
                what = "append";
            } else if (op < 7 && !list.empty()) {
                list.erase(list.begin() + rng.uniformUInt(uint32_t(list.size())));
                index.invalidate();
                what = "remove";
            } else if (op == 7 && !list.empty()) {
                list[rng.uniformUInt(uint32_t(list.size()))] = name;
                index.invalidate();
                what = "rename";
            } else if (op == 8) {
                std::reverse(list.begin(), list.end());
                index.invalidate();
                what = "reorder";
            } else {
                // A list that grew without telling: the length alone makes the index start over.
                list.push_back(name);
                what = "append untold";
            }
            expectAgrees(index, list, "round " + std::to_string(round) + " step " + std::to_string(step) + " " + what);
            if (testing::Test::HasFailure()) return;
        }
    }
}

// A copy's index takes the tags of its original's list, and only when they cover that list.
TEST(NameIndex, ACopyTakesTheTagsOfTheSameList) {
    const std::vector<String> list{"_libID", "_libPrefix", "name", "radius"};
    auto nameAt = [&list](uint64_t i) -> const String& { return list[i]; };
    NameIndex original;
    original.tagAll(list.size(), nameAt);
    NameIndex copy;
    copy.copyTags(original, list.size());
    expectAgrees(copy, list, "copied tags");

    // Tags of a shorter list are not taken; the copy makes its own at its first lookup.
    const std::vector<String> shorter{"radius", "name"};
    NameIndex fromShorter;
    fromShorter.tagAll(shorter.size(), [&shorter](uint64_t i) -> const String& { return shorter[i]; });
    NameIndex other;
    other.copyTags(fromShorter, list.size());
    expectAgrees(other, list, "tags of another length");

    // A table-sized list has no tags to give.
    std::vector<String> longer(pool().begin(), pool().begin() + 10);
    NameIndex big;
    expectAgrees(big, longer, "table");
    NameIndex fromBig;
    fromBig.copyTags(big, longer.size());
    expectAgrees(fromBig, longer, "copy of a table");
}

// A copy of a table-sized list shares its original's table; each keeps answering for its own
// list while either changes, in every way the owners tell an index of a change.
TEST(NameIndex, ACopySharesTheTableUntilEitherListChanges) {
    const std::vector<String> names(pool().begin(), pool().begin() + 12);
    struct Change {
        const char* what;
        bool onCopy;
        void (*apply)(std::vector<String>& list, NameIndex& index);
    };
    const Change changes[] = {
        {"append to the copy", true, [](std::vector<String>& l, NameIndex& i) {
             l.push_back("weights");
             i.appended("weights", l.size());
         }},
        {"append to the original", false, [](std::vector<String>& l, NameIndex& i) {
             l.push_back("shape");
             i.appended("shape", l.size());
         }},
        {"rename in the copy", true, [](std::vector<String>& l, NameIndex& i) {
             l[0] = "material";
             i.invalidate();
         }},
        {"rename in the original", false, [](std::vector<String>& l, NameIndex& i) {
             l[3] = "x2";
             i.invalidate();
         }},
        {"untold growth of the copy", true, [](std::vector<String>& l, NameIndex&) { l.push_back("b"); }},
        {"clear the original", false, [](std::vector<String>& l, NameIndex& i) {
             l.clear();
             i.clear();
         }},
    };
    for (const Change& change : changes) {
        std::vector<String> original = names;
        std::vector<String> copied = names;
        auto index = std::make_unique<NameIndex>();
        index->indexAll(original.size(), [&original](uint64_t i) -> const String& { return original[i]; });
        auto copy = std::make_unique<NameIndex>();
        copy->shareIndex(*index, copied.size());
        expectAgrees(*copy, copied, std::string(change.what) + ": shared, before");
        if (change.onCopy)
            change.apply(copied, *copy);
        else
            change.apply(original, *index);
        expectAgrees(*copy, copied, std::string(change.what) + ": the copy");
        expectAgrees(*index, original, std::string(change.what) + ": the original");
        // Either may go first; the other keeps what it holds.
        if (change.onCopy)
            index.reset();
        else
            copy.reset();
        NameIndex& kept = change.onCopy ? *copy : *index;
        expectAgrees(kept, change.onCopy ? copied : original, std::string(change.what) + ": after the other went");
    }
}

}  // namespace
}  // namespace zr::kesto_sdk
