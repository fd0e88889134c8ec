// Undo texts name each value change by the labels its node and input had when it was recorded,
// also when a label changes between two changes of the same input: display names (stored and
// evaluated), node and input labels, renames, element renumbering and the language.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform/Environment.h"
#include "TestText.h"
#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/scene/Scene.h"
#include "kesto_sdk/scene/UndoLog.h"

namespace {

namespace ks = zr::kesto_sdk;
namespace os = zr::os;
using zr::String;
using zr::kesto_sdk::AttrType;
using Lines = std::vector<std::string>;

Lines texts(const zr::StringVector& v) { return zr::test::linesOf(v); }

// The text the "namer" nodes evaluate their "text" output to.
std::string g_evaluatedName;

bool evaluateName(ks::EvalCtx*, void* out) {
    *static_cast<String*>(out) = String(g_evaluatedName.c_str());
    return true;
}

ks::impl::Node* implOf(const ks::Node& node) { return ks::impl::Node::fromInterface(node.impl()); }

// A recording scene with the lamp "key" (inputs "power", "name", the array "gains" of three
// elements) and the node "namer", whose "text" output evaluates to g_evaluatedName. English is
// the language while it lives.
struct Lamp {
    Lamp() {
        ks::Node lamp = scene.defineNode("lamp");
        lamp.createInput("power", AttrType::Real);
        lamp.createInput("name", AttrType::String);
        lamp.createArray("gains", AttrType::Real);
        ks::Node namer = scene.defineNode("namer");
        ks::impl::NodeProcs procs;
        procs.eval = &evaluateName;
        implOf(namer)->setProcs(procs);
        g_evaluatedName = "Alpha";
        scene.enableUndo();
        key = scene.createNode("lamp", "key");
        for (int i = 0; i < 3; ++i) key.input("gains").appendElement();
        source = scene.createNode("namer", "source").createOutput("text", AttrType::String);
        scene.clearUndo();
        m_language = os::getEnv("LC_ALL");
        os::setEnv("LC_ALL", "en_US.UTF-8", true);
    }
    ~Lamp() { os::setEnv("LC_ALL", m_language, true); }

    // Runs `change` with the key's events off: nothing of it is recorded.
    template <class Change>
    void quietly(const Change& change) {
        implOf(key)->setEventsOff(true);
        change();
        implOf(key)->setEventsOff(false);
    }

    ks::Scene scene;
    ks::Node key;
    ks::Output source;
    String m_language;
};

// Two changes of one input with a label change between them: the first keeps the labels it was
// recorded with, the second shows the new ones.
TEST(UndoLabels, AChangeBetweenTwoWritesShowsOnlyInTheSecond) {
    struct Row {
        const char* name;
        const char* input;                 // the input written twice
        void (*before)(Lamp&);   // before the first write (its records are cleared)
        void (*between)(Lamp&);  // between the writes, recording nothing
        Lines undoList;
    };
    const Row rows[] = {
        {"no label changes", "power", [](Lamp&) {}, [](Lamp&) {},
         {"Key : Power = 1", "Key : Power = 0"}},
        {"the display name is set", "power", [](Lamp&) {},
         [](Lamp& t) { t.quietly([&] { t.key.setDisplayName("Orb"); }); },
         {"Orb : Power = 1", "Key : Power = 0"}},
        {"the display name is cleared again", "power", [](Lamp& t) { t.key.setDisplayName("Orb"); },
         [](Lamp& t) { t.quietly([&] { t.key.setDisplayName(""); }); },
         {"Key : Power = 1", "Orb : Power = 0"}},
        {"the node is renamed", "power", [](Lamp&) {},
         [](Lamp& t) { implOf(t.key)->setName(String("fill")); },
         {"Fill : Power = 1", "Key : Power = 0"}},
        {"the node gets a label of its own", "power", [](Lamp&) {},
         [](Lamp& t) { implOf(t.key)->setLabelText(String("en"), String("spot lamp")); },
         {"Spot Lamp : Power = 1", "Key : Power = 0"}},
        {"the input gets a label", "power", [](Lamp&) {},
         [](Lamp& t) { t.key.input("power").setLabel("strength", "en"); },
         {"Key : strength = 1", "Key : Power = 0"}},
        {"the language changes", "power",
         [](Lamp& t) {
             t.key.input("power").setLabel("Power", "en");
             t.key.input("power").setLabel("Leistung", "de");
         },
         [](Lamp&) { os::setEnv("LC_ALL", "de_DE.UTF-8", true); },
         {"Key : Leistung = 1", "Key : Power = 0"}},
        {"the evaluated display name changes", "power",
         [](Lamp& t) { t.key.input("name").connect(t.source); },
         [](Lamp&) { g_evaluatedName = "Beta"; },
         {"Beta : Power = 1", "Alpha : Power = 0"}},
        {"the element moves up", "gains.[2]", [](Lamp&) {},
         [](Lamp& t) { t.quietly([&] { t.key.input("gains").removeInput(uint64_t(0)); }); },
         {"Key : gains[1] = 1", "Key : gains[2] = 0"}},
        {"the array gets a label", "gains.[2]", [](Lamp&) {},
         [](Lamp& t) { t.key.input("gains").setLabel("weights", "en"); },
         {"Key : weights[2] = 1", "Key : gains[2] = 0"}},
    };
    for (const Row& row : rows) {
        Lamp t;
        row.before(t);
        const std::string path(row.input);
        const uint64_t dot = path.find('.');
        ks::Input input = dot == std::string::npos ? t.key.input(path.c_str())
                                                   : t.key.input(path.substr(0, dot).c_str()).input(path.substr(dot + 1).c_str());
        ASSERT_TRUE(input) << row.name;
        t.scene.clearUndo();
        ASSERT_TRUE(input.set(1.0)) << row.name;
        row.between(t);
        ASSERT_TRUE(input.set(2.0)) << row.name;
        EXPECT_EQ(texts(t.scene.undoList()), row.undoList) << row.name;
        // The second change redoes to 2 under the same labels as it undoes to 1.
        std::string redo = row.undoList.front();
        redo.back() = '2';
        ASSERT_TRUE(t.scene.undo(1)) << row.name;
        EXPECT_EQ(texts(t.scene.redoList()), Lines{redo}) << row.name;
    }
}

// A change merged into the one before it in a group, under labels that changed in between,
// and changes of two inputs taking turns.
TEST(UndoLabels, MergedAndAlternatingChangesKeepTheirOwnLabels) {
    Lamp t;
    ks::Scene& scene = t.scene;
    ks::Node& key = t.key;
    ks::Input power = key.input("power");
    ks::Input gain = key.input("gains").input("[0]");
    scene.pushUndoGroup();
    ASSERT_TRUE(power.set(1.0));
    t.quietly([&] { key.setDisplayName("Orb"); });
    ASSERT_TRUE(power.set(2.0));
    scene.popUndoGroup("", "");
    ASSERT_TRUE(gain.set(3.0));
    ASSERT_TRUE(power.set(4.0));
    t.quietly([&] { key.setDisplayName("Sun"); });
    ASSERT_TRUE(gain.set(5.0));
    EXPECT_EQ(texts(scene.undoList()),
              (Lines{"Sun : gains[0] = 3", "Orb : Power = 2", "Orb : gains[0] = 0", "Key : Power = 0"}));
    ASSERT_TRUE(scene.undo(0));
    EXPECT_EQ(texts(scene.redoList()),
              (Lines{"Orb : Power = 2", "Orb : gains[0] = 3", "Orb : Power = 4", "Sun : gains[0] = 5"}));
}

}  // namespace
