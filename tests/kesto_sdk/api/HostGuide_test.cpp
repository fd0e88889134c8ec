// The host guide of the API reference (docs/host-guide.md) holds: its scene-text examples read
// without a message and give the values its "# check:" lines state, and each rule it states about
// lookups, writes, failures, the log channel and the order of events is what the library does.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/LogCapture.h"
#include "core/platform/ScratchDir.h"
#include "kesto_sdk/BuiltInScene.h"

namespace zr::kesto_sdk::test {
namespace {

using zr::test::ProcessLogCapture;
using Lines = std::vector<std::string>;

#ifndef KESTO_DOCS_DIR
#error "KESTO_DOCS_DIR names the docs folder"
#endif

/// The scene-text blocks of the guide: the lines between "~~~{.ksa}" and the next "~~~".
std::vector<std::string> guideExamples() {
    std::ifstream file(KESTO_DOCS_DIR "/host-guide.md");
    std::vector<std::string> blocks;
    std::string line;
    std::string* block = nullptr;
    while (std::getline(file, line)) {
        if (block && line.rfind("~~~", 0) == 0) {
            block = nullptr;
        } else if (block) {
            *block += line + "\n";
        } else if (line == "~~~{.ksa}") {
            blocks.emplace_back();
            block = &blocks.back();
        }
    }
    return blocks;
}

/// The messages that are neither information nor progress.
Lines problems(const zr::test::LogCapture& log) {
    Lines out;
    for (const auto& [type, text] : log.messages())
        if (type == LogType::Error || type == LogType::Warning) out.push_back(text);
    return out;
}

TEST(HostGuide, TextExamplesReadAndHoldTheValuesTheyState) {
    const std::vector<std::string> blocks = guideExamples();
    ASSERT_FALSE(blocks.empty()) << "no ~~~{.ksa} block in " KESTO_DOCS_DIR "/host-guide.md";
    int checks = 0;
    for (const std::string& block : blocks) {
        Scene scene;
        ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
        ProcessLogCapture log;
        EXPECT_TRUE(scene.parse(block.c_str())) << block;
        EXPECT_TRUE(scene.lastReadSucceeded()) << block;
        EXPECT_EQ(problems(log), Lines{}) << block;

        std::istringstream lines(block);
        std::string line;
        while (std::getline(lines, line)) {
            const std::string mark = "# check: ";
            if (line.rfind(mark, 0) != 0) continue;
            const std::string statement = line.substr(mark.size());
            const size_t equals = statement.find(" = ");
            const size_t dot = statement.find('.');
            ASSERT_NE(equals, std::string::npos) << line;
            ASSERT_LT(dot, equals) << line;
            const Node node = scene.findNode(statement.substr(0, dot).c_str());
            ASSERT_TRUE(node) << line;
            const Input input = node.findInput(statement.substr(dot + 1, equals - dot - 1).c_str());
            ASSERT_TRUE(input) << line;
            EXPECT_EQ(std::string(input.valueToString().buf()), statement.substr(equals + 3)) << line;
            ++checks;
        }
    }
    EXPECT_GT(checks, 0);
}

class HostGuideRules : public BuiltInScene {};

TEST_F(HostGuideRules, LookupsByNameAddAnUntypedInputThatIsSaved) {
    Node ball = create("sphere", "ball");
    ProcessLogCapture log;
    EXPECT_FALSE(ball.findInput("spin"));
    EXPECT_FALSE(ball.hasInput("spin"));
    EXPECT_TRUE(log.texts().empty());

    Input added = ball["spin"];
    ASSERT_TRUE(added);
    EXPECT_EQ(added.type(), AttrType::Null);
    EXPECT_TRUE(ball.hasInput("spin"));
    EXPECT_EQ(log.texts(LogType::Error), Lines{"Input 'spin' not found in 'sphere' node 'ball'."});
    // An output lookup adds nothing.
    EXPECT_FALSE(ball.output("spin"));
    EXPECT_EQ(ball.outputCount(), uint64_t(0));

    // It is written with the scene even before it holds a value; once it holds one, the value
    // is written and read back.
    const std::string untyped(scene.serialize().buf());
    EXPECT_NE(untyped.find(".spin"), std::string::npos) << untyped;
    added.set(2.0);
    const String text = scene.serialize();
    EXPECT_NE(std::string(text.buf()).find(".spin"), std::string::npos) << text.buf();
    Scene copy;
    copy.loadDefs("load-core-nodes-only");
    ASSERT_TRUE(copy.parse(text));
    EXPECT_EQ(copy.findNode("ball").findInput("spin").asReal(), 2.0);
}

TEST_F(HostGuideRules, CreatingANodeOfAnUnknownTypeDefinesItSilently) {
    ProcessLogCapture log;
    EXPECT_FALSE(scene.findDef("teapot"));
    const Node pot = create("teapot", "pot");
    ASSERT_TRUE(pot);
    EXPECT_TRUE(scene.findDef("teapot"));
    EXPECT_EQ(pot.inputCount(), uint64_t(1));
    EXPECT_TRUE(pot.hasInput("name"));
    EXPECT_EQ(pot.outputCount(), uint64_t(0));
    EXPECT_EQ(problems(log), Lines{});
}

TEST_F(HostGuideRules, ConnectingToANullOutputDisconnects) {
    Node checker = create("checker", "checker");
    Node paint = create("quickMaterial", "paint");
    Input color = paint["color"];
    ASSERT_TRUE(color.connect(checker.output("outColor")));
    ASSERT_TRUE(color.connected());
    EXPECT_TRUE(color.connect(Output()));
    EXPECT_FALSE(color.connected());
}

TEST_F(HostGuideRules, BufferWritesCopyTheElements) {
    Node tri = create("mesh", "tri");
    Input polygons = tri["polygons"];
    uint32_t indices[4] = {0, 1, 2, 2};
    BufRef view;
    view.ptr = indices;
    view.type = DataType::Vec4u;
    view.count = 1;
    ASSERT_TRUE(polygons.set(view));
    indices[3] = 7;
    const BufRef stored = polygons.asBuffer();
    ASSERT_EQ(stored.count, uint64_t(1));
    EXPECT_NE(stored.ptr, static_cast<void*>(indices));
    EXPECT_EQ(static_cast<const uint32_t*>(stored.ptr)[3], 2u);
}

TEST_F(HostGuideRules, TextWritesStoreTextInTextInputsOnly) {
    Node ball = create("sphere", "ball");
    Node paint = create("quickMaterial", "paint");
    ProcessLogCapture log;
    EXPECT_FALSE(ball["radius"].set("3"));
    EXPECT_EQ(ball["radius"].asReal(), 0.5);
    EXPECT_EQ(log.texts(LogType::Error), Lines{"Cannot set Real 'ball.radius' to '3'."});
    log.clear();
    // The named text write and the assignment store text the same way.
    EXPECT_FALSE(ball["radius"].setString("4"));
    ball["radius"] = "5";
    EXPECT_EQ(ball["radius"].asReal(), 0.5);
    EXPECT_EQ(log.texts(LogType::Error),
              (Lines{"Cannot set Real 'ball.radius' to '4'.", "Cannot set Real 'ball.radius' to '5'."}));
    log.clear();

    EXPECT_TRUE(paint["type"].set("velvet"));
    EXPECT_EQ(paint["type"].asString(), "velvet");
    EXPECT_EQ(log.texts(LogType::Warning), Lines{"Setting String 'paint.type' to non-existent enum value 'velvet'."});

    // Typed writes convert where the value fits: a real takes an integer, a text no number.
    EXPECT_TRUE(ball["radius"].set(int64_t(2)));
    EXPECT_EQ(ball["radius"].asReal(), 2.0);
    EXPECT_FALSE(paint["type"].set(3.0));
    EXPECT_EQ(paint["type"].asString(), "velvet");

    // What set() refuses, a parsed statement converts.
    EXPECT_TRUE(scene.parse("ball.radius = 3;"));
    EXPECT_EQ(ball["radius"].asReal(), 3.0);
}

// Only an error that ends the read fails a parse; the others are logged and the answer is true.
TEST(HostGuide, ParseFailsOnlyWhenAnErrorEndsTheRead) {
    struct Row {
        const char* text;
        bool succeeds;  // the answer of parse() and of lastReadSucceeded() after it
        Lines problems;
    };
    const Row rows[] = {
        // Errors that end the read.
        {"sphere ball;\nball.radius = 1\n", false, {"BAD TOKEN (2,16): expected ';', found 'EOF'."}},
        {"nobody.radius = 2;\n", false, {"PARSE ERROR (1,17): node 'nobody.radius' not found ."}},
        {".radius = 2;\n", false, {"PARSE ERROR (1,11): 'with' node not set (input: .radius)."}},
        {"sphere ball;\nball.radius.x = 2;\n", false, {"TYPE ERROR (2,17): cannot assign Object to Real @ ball.radius."}},
        {"sphere ball;\nball.list[] = 2;\n", false, {"PARSE ERROR (2,15): invalid input array index: []."}},
        {"sphere ball;\nball.list[0] = 1;\nball.list[0] = 1.5f;\n", false,
         {"TYPE ERROR (3,19): cannot assign Real[] to Int[] @ ball.list."}},
        {"sphere ball;\nball.b = vec3f[1]{1 2 3 4};\n", false,
         {"BUFFER ERROR (2,26): Cannot add 4 @ index 3 of vec3f[1].."}},
        // Logged only: the statements after them are read.
        {"sphere ball;\nball.radius = \"big\";\nball.spin = 2;\n", true,
         {"TYPE ERROR (2,19): expected Real @ ball.radius but found String."}},
        {"sphere ball;\nball.radius |= nobody.outValue;\n", true, {"Cannot connect nonexistent node nobody to ball.radius."}},
        {"sphere ball;\nball.material = nobody;\n", true, {"Cannot assign nonexistent node nobody to ball.material."}},
        {"quickMaterial paint;\npaint.type = \"velvet\";\n", true,
         {"ENUM WARNING (2,21): setting non-existent enum value 'velvet' @ paint.type."}},
        {"sphere ball;\nball.b = vec3f[2]{1 2 3};\n", true, {"Too few elements (1) for vec3f[2] buffer, remainder set to zero."}},
        // Added without a message: an unknown node type, an unknown input.
        {"teapot pot;\npot.size = 2;\nsphere ball;\nball.spin = 2;\n", true, {}},
    };
    for (const Row& row : rows) {
        Scene scene;
        ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
        ProcessLogCapture log;
        EXPECT_EQ(scene.parse(row.text), row.succeeds) << row.text;
        EXPECT_EQ(scene.lastReadSucceeded(), row.succeeds) << row.text;
        EXPECT_EQ(problems(log), row.problems) << row.text;
    }
    // The value that does not fit is dropped; the input keeps its own.
    Scene scene;
    ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
    ProcessLogCapture log;
    ASSERT_TRUE(scene.parse("sphere ball;\nball.radius = 2;\nball.radius = \"big\";\nball.spin = 3;\n"));
    EXPECT_EQ(scene.findNode("ball")["radius"].asReal(), 2.0);
    EXPECT_EQ(scene.findNode("ball").findInput("spin").asInt(), 3);
}

// The node types an input accepts are advice: a write of a node of another type is stored.
TEST_F(HostGuideRules, NodeWritesDoNotCheckTheAcceptedTypes) {
    const Node ball = create("sphere", "ball");
    const Node lens = create("camera", "lens");
    Input camera = scene.settings(true)["camera"];
    EXPECT_FALSE(camera.accepts(ball));
    EXPECT_TRUE(camera.accepts(lens));
    ProcessLogCapture log;
    EXPECT_TRUE(camera.set(ball));
    EXPECT_EQ(camera.asNode().impl(), ball.impl());
    EXPECT_FALSE(scene.camera());
    EXPECT_TRUE(camera.setNode(lens));
    EXPECT_EQ(scene.camera().impl(), lens.impl());
    EXPECT_TRUE(camera.setNode(ball));
    EXPECT_FALSE(scene.camera());
    EXPECT_EQ(problems(log), Lines{});
}

TEST_F(HostGuideRules, CanReadNeedsAnExistingFile) {
    zr::test::ScratchDir dir;
    const String path((dir / "scene.ksa").c_str());
    EXPECT_FALSE(scene.canRead(path));
    create("sphere", "ball");
    ASSERT_TRUE(scene.write(path));
    EXPECT_TRUE(scene.canRead(path));
    EXPECT_FALSE(scene.write(String((dir / "missing/scene.ksa").c_str())));
}

TEST_F(HostGuideRules, ImportReadsTextWhenNoFileHasThatName) {
    zr::test::ScratchDir dir;
    ProcessLogCapture log;
    EXPECT_FALSE(scene.import(String((dir / "missing.ksa").c_str())));
    EXPECT_FALSE(scene.lastReadSucceeded());
    EXPECT_FALSE(problems(log).empty());
    // Text without a world node (named by its state node, named by its global node) comes in,
    // but the answer is the copy of that world node: none.
    EXPECT_FALSE(scene.import("sphere ball:\n.radius = 2;\n"));
    EXPECT_TRUE(scene.lastReadSucceeded());
    ASSERT_TRUE(scene.findNode("ball"));
    EXPECT_EQ(scene.findNode("ball")["radius"].asReal(), 2.0);
    EXPECT_TRUE(scene.import("global global:\n.states[0] = state;\nstate state:\n.world = world;\n"
                             "xform world:\n.children[0] = lamp;\npointLight lamp;\n"));
}

TEST(HostGuide, AMessageThatRepeatsThePreviousOneIsDeliveredOnce) {
    ProcessLogCapture log;
    logError("host guide: the same words");
    logError("host guide: the same words");
    logWarning("host guide: the same words");
    logError("host guide: the same words");
    EXPECT_EQ(log.texts(), (Lines{"host guide: the same words", "host guide: the same words",
                                  "host guide: the same words"}));
    EXPECT_EQ(log.texts(LogType::Warning), Lines{"host guide: the same words"});
}

/// Records scene events as short words.
struct EventLog : SceneObserver {
    Lines events;
    void onNodeAdded(Node node) override { events.push_back(std::string("added ") + node.name().buf()); }
    void onNodeRemoved(Node node) override { events.push_back(std::string("removed ") + node.name().buf()); }
    void onInputChanged(Input input) override { events.push_back(std::string("changed ") + input.path().buf()); }
    void onBeginEventGroup() override { events.push_back("begin event"); }
    void onEndEventGroup() override { events.push_back("end event"); }
    void onBeginUndoGroup() override { events.push_back("begin undo"); }
    void onEndUndoGroup() override { events.push_back("end undo"); }
    Lines take() { return std::exchange(events, Lines{}); }
};

TEST_F(HostGuideRules, ObserversSeeTheEventsInTheOrderTheGuideGives) {
    Node ball = create("sphere", "ball");
    EventLog log;
    scene.subscribe(&log);

    // Recording off.
    create("box", "crate");
    EXPECT_EQ(log.take(), (Lines{"begin event", "added crate", "end event"}));
    ball["radius"].set(1.0);
    EXPECT_EQ(log.take(), Lines{"changed ball.radius"});
    {
        Scene::UndoScope step(scene, "Grow", "Shrink");
        ball["radius"].set(2.0);
    }
    EXPECT_EQ(log.take(), (Lines{"changed ball.radius", "end undo"}));

    // Recording on.
    scene.enableUndo();
    create("box", "lid");
    EXPECT_EQ(log.take(), (Lines{"begin event", "begin undo", "added lid", "end undo", "end event"}));
    ball["radius"].set(3.0);
    EXPECT_EQ(log.take(), (Lines{"begin undo", "changed ball.radius", "end undo"}));
    {
        Scene::UndoScope step(scene, "Grow", "Shrink");
        ball["radius"].set(4.0);
        ball["radius"].set(5.0);
    }
    EXPECT_EQ(log.take(), (Lines{"begin undo", "changed ball.radius", "changed ball.radius", "end undo"}));

    // Replay: one event group, the replayed changes, closing undo groups that opened nothing.
    ASSERT_TRUE(scene.undo(1));
    EXPECT_EQ(log.take(), (Lines{"begin event", "changed ball.radius", "end undo", "end event"}));
    ASSERT_TRUE(scene.undo(2));
    EXPECT_EQ(log.take(), (Lines{"begin event", "changed ball.radius", "end undo", "removed lid", "end undo",
                                 "end undo", "end event"}));
    ASSERT_TRUE(scene.redo(1));
    EXPECT_EQ(log.take(), (Lines{"begin event", "added lid", "end event"}));

    // Reading: no node or input event.
    zr::test::ScratchDir dir;
    const String path((dir / "guide.ksa").c_str());
    ASSERT_TRUE(scene.write(path));
    log.take();
    ASSERT_TRUE(scene.read(path));
    const Lines read = log.take();
    EXPECT_FALSE(read.empty());
    for (size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i], i % 2 ? "end event" : "begin event") << i;
    scene.unsubscribe(&log);
}

}  // namespace
}  // namespace zr::kesto_sdk::test
