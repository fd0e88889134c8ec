#include "kesto_sdk/attrs/InputStorage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

namespace InputStorage = zr::kesto_sdk::impl::InputStorage;

struct Room {
    unsigned char* at;
    uint16_t slot;
};

// Takes `taken` rooms of `size` bytes from a run of `count`, on a thread of its own, and gives
// them back: the thread's end lets its chunks go, so under the sanitizers a hold the run kept
// or gave back twice shows as a leak or a use after release.
std::vector<Room> takeFromRun(size_t size, uint64_t count, uint64_t taken) {
    std::vector<Room> rooms;
    std::thread([&] {
        {
            InputStorage::Run run(size, count);
            for (uint64_t i = 0; i < taken; ++i) {
                Room room{nullptr, 0};
                room.at = static_cast<unsigned char*>(run.next(room.slot));
                rooms.push_back(room);
            }
        }
        for (const Room& room : rooms)
            if (room.at) InputStorage::release(room.at, room.slot, size);
    }).join();
    return rooms;
}

TEST(InputStorage, ARunHandsOutItsRoomsInARowAndGivesBackTheRest) {
    struct Row {
        const char* name;
        size_t size;
        uint64_t count;
        uint64_t taken;
        bool inARow;  // every room follows the one before it in one chunk
    };
    const Row rows[] = {
        {"whole run", 144, 12, 12, true},
        {"a run not taken whole", 144, 12, 5, true},
        {"past the run", 144, 3, 7, false},
        {"more than a chunk holds", 144, 1000, 1000, false},
        {"megabytes of rooms: chunks from page regions", 144, 0, 12000, false},
        {"no run", 144, 0, 4, false},
        {"odd size, rounded up", 100, 6, 6, true},
    };
    for (const Row& row : rows) {
        const std::vector<Room> rooms = takeFromRun(row.size, row.count, row.taken);
        ASSERT_EQ(rooms.size(), row.taken) << row.name;
        const size_t step = (row.size + 15) / 16 * 16;
        bool inARow = true;
        for (size_t i = 0; i < rooms.size(); ++i) {
            ASSERT_NE(rooms[i].at, nullptr) << row.name << " room " << i;
            EXPECT_NE(rooms[i].slot, 0) << row.name << " room " << i;
            EXPECT_LT(rooms[i].slot, 1u << InputStorage::kSlotBits) << row.name << " room " << i;
            if (i && (rooms[i].at != rooms[i - 1].at + step || rooms[i].slot != rooms[i - 1].slot + step / 16))
                inARow = false;
        }
        if (row.inARow) {
            EXPECT_TRUE(inARow) << row.name;
        }
    }
}

TEST(InputStorage, RoomsOfARunAndSingleRoomsNeverOverlap) {
    std::vector<Room> rooms;
    std::thread([&] {
        for (int round = 0; round < 40; ++round) {
            InputStorage::Run run(144, 30);
            for (int i = 0; i < 31; ++i) {  // one past the run: taken on its own
                Room room{nullptr, 0};
                room.at = static_cast<unsigned char*>(run.next(room.slot));
                rooms.push_back(room);
            }
            Room single{nullptr, 0};
            single.at = static_cast<unsigned char*>(InputStorage::take(144, single.slot));
            rooms.push_back(single);
        }
        std::vector<unsigned char*> starts;
        for (const Room& room : rooms) starts.push_back(room.at);
        std::sort(starts.begin(), starts.end());
        for (size_t i = 1; i < starts.size(); ++i) EXPECT_GE(starts[i], starts[i - 1] + 144) << "room " << i;
        for (const Room& room : rooms) InputStorage::release(room.at, room.slot, 144);
    }).join();
    EXPECT_EQ(rooms.size(), 40u * 32u);
}

}  // namespace
