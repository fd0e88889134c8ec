// A limited undo log drops its oldest step at every change it records. Steps of one value change
// are then released at once and their memory and references kept for the next change; what the
// log shows, undoes and redoes must be exactly what it was, whichever way a step is released.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestText.h"
#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/attrs/LiveCount.h"
#include "kesto_sdk/scene/UndoLog.h"

namespace {

namespace ks = zr::kesto_sdk;
using zr::String;
using zr::kesto_sdk::AttrType;
using Lines = std::vector<std::string>;

Lines texts(const zr::StringVector& v) { return zr::test::linesOf(v); }

// A recording scene with the lamp "key" (Real "power" and "gain", String "tag").
struct Lamp {
    Lamp() {
        ks::Node lamp = scene.defineNode("lamp");
        lamp.createInput("power", AttrType::Real);
        lamp.createInput("gain", AttrType::Real);
        lamp.createInput("tag", AttrType::String);
        scene.enableUndo();
        key = scene.createNode("lamp", "key");
        key.input("power").set(0.0);
        key.input("gain").set(0.0);
        key.input("tag").set("t0");
        scene.clearUndo();
    }
    Lines values() {
        return {key.input("power").desc().buf(), key.input("gain").desc().buf(), key.input("tag").desc().buf()};
    }
    ks::Scene scene;
    ks::Node key;
};

TEST(UndoTrim, EveryWayOfDroppingTheOldestStepKeepsTextsAndReplays) {
    struct Row {
        const char* name;
        int64_t limit;
        std::function<void(Lamp&)> writes;
        Lines undoList;       // after the writes (undo texts show the value before each change)
        Lines undoneValues;   // power, gain, tag after undoing everything kept
    };
    const std::vector<Row> rows = {
        {"one input, each dropped step names what the newest names", 2,
         [](Lamp& l) {
             for (double v : {1.0, 2.0, 3.0, 4.0, 5.0}) l.key.input("power").set(v);
         },
         {"Key : Power = 4", "Key : Power = 3"},
         {"3", "0", "t0"}},
        {"two inputs in turn, the dropped step names another input", 1,
         [](Lamp& l) {
             for (double v : {1.0, 2.0, 3.0}) {
                 l.key.input("power").set(v);
                 l.key.input("gain").set(v);
             }
         },
         {"Key : Gain = 2"},
         {"3", "2", "t0"}},
        {"texts, released with their steps", 3,
         [](Lamp& l) {
             for (const char* t : {"a", "b", "c", "d", "e"}) l.key.input("tag").set(t);
         },
         {"Key : tag = d", "Key : tag = c", "Key : tag = b"},
         {"0", "0", "b"}},
        {"a label change between the writes", 2,
         [](Lamp& l) {
             l.key.input("power").set(1.0);
             l.key.input("power").set(2.0);
             l.scene.disableUndo();  // the new name alone, not a step of its own
             l.key.setDisplayName("Fill");
             l.scene.enableUndo();
             l.key.input("power").set(3.0);
             l.key.input("power").set(4.0);
             l.key.input("power").set(5.0);
         },
         {"Fill : Power = 4", "Fill : Power = 3"},
         {"3", "0", "t0"}},
        {"a limit lowered and raised again", 3,
         [](Lamp& l) {
             for (double v : {1.0, 2.0, 3.0, 4.0}) l.key.input("power").set(v);
             l.scene.setUndoLimit(1);
             l.scene.setUndoLimit(3);
             for (double v : {5.0, 6.0}) l.key.input("power").set(v);
         },
         {"Key : Power = 5", "Key : Power = 4", "Key : Power = 3"},
         {"3", "0", "t0"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int64_t groups = ks::impl::UndoGroup::instanceCount();
        const int64_t actions = ks::impl::Action::instanceCount();
        {
            Lamp lamp;
            lamp.scene.setUndoLimit(row.limit);
            row.writes(lamp);
            const Lines after = lamp.values();
            EXPECT_EQ(texts(lamp.scene.undoList()), row.undoList);
            if (ks::impl::kLiveCountsKept) {
                // Exactly the steps kept are alive: the dropped ones were released.
                EXPECT_EQ(ks::impl::UndoGroup::instanceCount() - groups, int64_t(row.undoList.size()));
                EXPECT_EQ(ks::impl::Action::instanceCount() - actions, int64_t(row.undoList.size()));
            }
            ASSERT_TRUE(lamp.scene.undo(0));
            EXPECT_EQ(lamp.values(), row.undoneValues);
            ASSERT_TRUE(lamp.scene.redo(0));
            EXPECT_EQ(lamp.values(), after);
            EXPECT_EQ(texts(lamp.scene.undoList()), row.undoList);
        }
        EXPECT_EQ(ks::impl::UndoGroup::instanceCount(), groups);
        EXPECT_EQ(ks::impl::Action::instanceCount(), actions);
    }
}

// What an observer reads of the log while a change is told: the open, empty step while the
// group begins, the change at the top while it is told, the limit applied once the group ends.
struct ListReader : ks::SceneObserver {
    ks::Scene* scene = nullptr;
    std::vector<Lines> seen;
    void onBeginUndoGroup() override { seen.push_back(texts(scene->undoList())); }
    void onInputChanged(ks::Input) override { seen.push_back(texts(scene->undoList())); }
    void onEndUndoGroup() override { seen.push_back(texts(scene->undoList())); }
};

TEST(UndoTrim, ObserversSeeTheLogAsEachStepIsMadeAndTheOldestDropped) {
    Lamp lamp;
    lamp.scene.setUndoLimit(2);
    for (double v : {1.0, 2.0}) lamp.key.input("power").set(v);
    ListReader reader;
    reader.scene = &lamp.scene;
    lamp.scene.subscribe(&reader);
    lamp.key.input("power").set(3.0);
    lamp.key.input("gain").set(7.0);
    lamp.scene.unsubscribe(&reader);
    // Undo texts show the value before each change.
    const std::vector<Lines> expected = {
        {"(no description)", "Key : Power = 1", "Key : Power = 0"},
        {"Key : Power = 2", "Key : Power = 1", "Key : Power = 0"},
        {"Key : Power = 2", "Key : Power = 1"},
        {"(no description)", "Key : Power = 2", "Key : Power = 1"},
        {"Key : Gain = 0", "Key : Power = 2", "Key : Power = 1"},
        {"Key : Gain = 0", "Key : Power = 2"},
    };
    EXPECT_EQ(reader.seen, expected);
}

}  // namespace
