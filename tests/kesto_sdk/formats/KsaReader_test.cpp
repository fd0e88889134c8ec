#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform/File.h"
#include "core/platform/ScratchDir.h"
#include "kesto_sdk/formats/KsaFixture.h"

namespace zr::kesto_sdk::test {
namespace {

using testing::ElementsAre;

class KsaReader : public KsaTest {};

TEST_F(KsaReader, EmptyTextTakesNowAndTheCurrentVersion) {
    EXPECT_TRUE(parse(""));
    EXPECT_EQ(scene.fileVersion(), 20260424u);
    EXPECT_FALSE(scene.fileTime().isEmpty());
    EXPECT_TRUE(errors().empty());
}

TEST_F(KsaReader, HeaderLinesGiveTheFileVersion) {
    struct Row {
        const char* text;
        uint64_t version;
    };
    const Row rows[] = {
        {"# version: 20230411\n", 20230411},
        {"# kesto scene - 2019-11-22T10:00:00\n", 20191122},
        {"# kesto scene - 2018-01-05T10:00:00\n", 20181004},
        // Month and day are zero-padded: 2020-3-5 is 20200305, not 202035.
        {"# kesto scene - 2020-3-5T10:00:00\n", 20200305},
        {"# kesto scene\n", 20260424},
        {"# sketchup 2017\n", 20181004},
        {"# 22-11-2019 10:00\n", 20191122},
        // Two words with a date are a date on the first line only.
        {"# kesto scene\n# 22-11-2019 10:00\n", 20260424},
        {"xform a;\n# 22-11-2019 later\n", 20260424},
        // A version line holds over every other rule.
        {"# kesto scene - 2019-11-22T10:00:00\n# version: 20240924\n", 20240924},
    };
    for (const Row& row : rows) {
        Scene fresh;
        EXPECT_TRUE(parse(fresh, row.text)) << row.text;
        EXPECT_EQ(fresh.fileVersion(), row.version) << row.text;
    }
}

TEST_F(KsaReader, UnreadableVersionLineWarnsAndFallsBack) {
    EXPECT_TRUE(parse("# version: soon\n# sketchup 2017\n"));
    EXPECT_THAT(warnings(), ElementsAre("Failed to parse KSA version comment: # version: soon"));
    EXPECT_EQ(scene.fileVersion(), 20181004u);
}

TEST_F(KsaReader, TimeLineAndEveryCommentAreKept) {
    EXPECT_TRUE(parse("# kesto scene\n# time: 2024-01-02T03:04:05+0100\nxform a;\n  # later  \n"));
    EXPECT_STREQ(scene.fileTime().buf(), "2024-01-02T03:04:05+0100");
    EXPECT_THAT(texts(scene.fileComments()),
                ElementsAre("# kesto scene", "# time: 2024-01-02T03:04:05+0100", "# later"));

    Scene other;
    EXPECT_TRUE(parse(other, "# time:\n"));
    EXPECT_FALSE(other.fileTime().isEmpty());  // an empty time line leaves the time to now
    EXPECT_STRNE(other.fileTime().buf(), "");
}

TEST_F(KsaReader, NodeStatements) {
    create("xform", "a");
    EXPECT_TRUE(parse("mesh a;\nxform b:\n.visibility = \"hidden\";\nREMOVE a;\nremove c:\n"));
    EXPECT_FALSE(scene.findNode("a"));  // an existing node of another type was used, then removed
    ASSERT_TRUE(scene.findNode("b"));
    EXPECT_STREQ(scene.findNode("b")["visibility"].asString().buf(), "hidden");
    // "remove c:" is no remove statement: a node c of the new type "remove".
    ASSERT_TRUE(scene.findNode("c"));
    EXPECT_STREQ(scene.findNode("c").type().buf(), "remove");
}

TEST_F(KsaReader, ExistingNodeKeepsItsType) {
    create("xform", "a");
    EXPECT_TRUE(parse("mesh a;\n"));
    EXPECT_STREQ(scene.findNode("a").type().buf(), "xform");
}

TEST_F(KsaReader, DefineThenWithAddsInputsToTheDefinition) {
    EXPECT_TRUE(parse("define Widget;\nwith Widget;\n.size = 1.5f;\n")) << testing::PrintToString(errors());
    Node def = scene.findDef("Widget");
    ASSERT_TRUE(def);
    EXPECT_DOUBLE_EQ(def["size"].asReal(), 1.5);
}

// Nodes of one type name their inputs in any order and any case: each statement reaches the
// input that a lookup by its name finds on its own node, wherever the node before had it.
TEST_F(KsaReader, InputNamesReachTheirOwnNodesInputs) {
    EXPECT_TRUE(parse("number a:\n.p = 1.5;\n.q = 2.5;\n"
                      "number b:\n.q = 3.5;\n.p = 4.5;\n"
                      "number c:\n.P = 5.5;\n.p = 6.5;\n"
                      "number d:\n.p = 7.5;\n"
                      "number e:\n.value = 8.5;\n.VALUE = 9.5;\n"));
    const struct {
        const char* node;
        const char* input;
        double value;
    } rows[] = {{"a", "p", 1.5}, {"a", "q", 2.5}, {"b", "q", 3.5}, {"b", "p", 4.5}, {"c", "P", 6.5},
                {"c", "p", 6.5}, {"d", "p", 7.5}, {"e", "value", 9.5}};
    for (const auto& row : rows)
        EXPECT_DOUBLE_EQ(scene.findNode(row.node)[row.input].asReal(), row.value) << row.node << "." << row.input;
    // "P" and "p" are one input of c, made once.
    EXPECT_EQ(scene.findNode("c").inputCount(), scene.findNode("d").inputCount());
    EXPECT_TRUE(errors().empty());
}

TEST_F(KsaReader, ConnectionsWaitForTheEnd) {
    EXPECT_TRUE(parse("number a;\na.value |= n.outValue;\na.min |= m.outValue;\na.max |= n.outValue;\n"
                      "a.max |= null;\nnumber n;\n"));
    Node a = scene.findNode("a");
    EXPECT_TRUE(a["value"].connected());
    EXPECT_FALSE(a["max"].connected());  // the last statement for an input wins
    EXPECT_THAT(warnings(), ElementsAre("Cannot connect nonexistent node m to a.min."));
}

TEST_F(KsaReader, ResolutionWarnings) {
    EXPECT_TRUE(parse("number a;\nnumber n;\na.value |= n.nothing;\na.min |= n.outValue.x;\nxform x;\nx.material = ghost;\n"));
    EXPECT_THAT(warnings(), ElementsAre("Cannot connect nonexistent output n.nothing to a.value.",
                                        "Invalid output: n.outValue.x.", "Cannot assign nonexistent node ghost to x.material."));
}

TEST_F(KsaReader, ReferencesAppendInOrderWithNullElements) {
    EXPECT_TRUE(parse("xform a;\na.children[*] = b;\na.children[*] = null;\na.children[*] = c;\nxform b;\nxform c;\n"));
    Input children = scene.findNode("a")["children"];
    ASSERT_EQ(children.inputCount(), 3u);
    EXPECT_STREQ(children[uint64_t(0)].asNode().name().buf(), "b");
    EXPECT_FALSE(children[uint64_t(1)].asNode());
    EXPECT_STREQ(children[uint64_t(2)].asNode().name().buf(), "c");
}

// An array stated untyped keeps element type Null when typed elements come; one made on the way
// takes the type of its first element, as files have always been read.
TEST_F(KsaReader, UntypedArrayLiteralKeepsElementTypeNull) {
    EXPECT_TRUE(parse("number a;\na.untyped = null[];\na.untyped[0] = true;\na.untyped[1] = false;\n"
                      "a.made[0] = true;\n"));
    const Input untyped = scene.findNode("a")["untyped"];
    EXPECT_EQ(untyped.arrayType(), AttrType::Null);
    ASSERT_EQ(untyped.inputCount(), 2u);
    EXPECT_EQ(untyped[uint64_t(1)].type(), AttrType::Bool);
    EXPECT_EQ(scene.findNode("a")["made"].arrayType(), AttrType::Bool);
    EXPECT_TRUE(errors().empty());
}

// A node removed after a statement that waits for the end leaves nothing behind to resolve.
TEST_F(KsaReader, RemovedNodesDropTheirPendingStatements) {
    EXPECT_TRUE(parse("number a;\nnumber n;\na.value |= n.outValue;\nxform x;\nx.material = n;\nremove a;\nremove x;\n"));
    EXPECT_FALSE(scene.findNode("a"));
    EXPECT_TRUE(warnings().empty());

    EXPECT_TRUE(parse("number b;\nb.value |= gone.outValue;\nnumber gone;\nremove gone;\n"));
    EXPECT_THAT(warnings(), ElementsAre("Cannot connect nonexistent node gone to b.value."));

    // The with node goes too.
    EXPECT_FALSE(parse("xform w:\nremove w;\n.visibility = \"hidden\";\n"));
    EXPECT_THAT(errors(), ElementsAre("PARSE ERROR (3,22): 'with' node not set (input: .visibility)."));
}

// Every error of the statement loop, with the position it names.
TEST_F(KsaReader, ErrorsAndTheirPositions) {
    struct Row {
        const char* text;
        const char* error;
    };
    const Row rows[] = {
        {"1 a;", "PARSE ERROR (0,0): unrecognized token '1'.."},
        {"$", "INVALID TOKEN (1,0): '$'"},
        {"xform a;\na ]", "INVALID TOKEN (2,2): ']'"},
        {"xform a;\na.b = 1 # c\n;", "BAD TOKEN (2,11): expected ';', found '# c'."},
        {"xform a;\na.b = ;", "BAD TOKEN (2,6): expected '(scalar|buffer|reference)', found ';'."},
        {"xform a;\na.b |= 3;", "BAD TOKEN (2,8): expected '(null|path)', found '3'."},
        {"xform a;\na.b | 3;", "BAD TOKEN (2,7): expected '=', found '3'."},
        {"xform a;\na.b = 1 2;", "BAD TOKEN (2,9): expected ';', found '2'."},
        {".color = 1.5f;", "PARSE ERROR (1,13): 'with' node not set (input: .color)."},
        {"nope.x = 1;", "PARSE ERROR (1,10): node 'nope.x' not found ."},
        {"xform a;\na.b = {1", "BAD TOKEN (2,8): expected '(scalar|buffer|reference)', found 'UNEXPECTED EOF while parsing BRACES'."},
    };
    for (const Row& row : rows) {
        log.clear();
        Scene fresh;
        ASSERT_TRUE(fresh.loadDefs("load-core-nodes-only"));
        EXPECT_FALSE(parse(fresh, row.text)) << row.text;
        EXPECT_THAT(errors(), ElementsAre(row.error)) << row.text;
    }
}

// A text that stops in the middle keeps the statements before it and makes no connection.
TEST_F(KsaReader, TruncatedTextKeepsWhatCameBeforeAndLinksNothing) {
    EXPECT_FALSE(parse("number a;\nnumber n;\na.value = 3f;\na.min |= n.outValue;\nx.children[*] = n;\na.max = "));
    Node a = scene.findNode("a");
    ASSERT_TRUE(a);
    EXPECT_DOUBLE_EQ(a["value"].asReal(), 3.0);
    EXPECT_FALSE(a["min"].connected());
    EXPECT_EQ(errors().size(), 1u);
}

// A zero byte outside a string is damage (a save cut short, its rest zero-filled): the read
// fails there, naming the place, and keeps what came before. One inside a string is no damage.
TEST_F(KsaReader, ZeroBytesOutsideStringsAreDamage) {
    using namespace std::string_literals;
    const std::string start = "number a;\nnumber n;\na.note = \"x\0y\";\na.value = 3f;\na.min |= n.outValue;\n"s;
    zr::test::ScratchDir dir;
    const std::string path =
        dir.write("cut.ksa", start + "xform b;\nxform c;\n" + std::string(4096, '\0') + "xform d;\n");
    File file;
    ASSERT_TRUE(file.openReadText(String(path.c_str())));
    EXPECT_FALSE(impl::readKsa(implOf(scene), file, nullptr));
    EXPECT_THAT(errors(), ElementsAre("INVALID TOKEN (7,9): '\\0'"));
    Node a = scene.findNode("a");
    ASSERT_TRUE(a);
    EXPECT_DOUBLE_EQ(a["value"].asReal(), 3.0);
    EXPECT_TRUE(scene.findNode("b"));
    EXPECT_FALSE(scene.findNode("d"));
    EXPECT_FALSE(a["min"].connected());
}

struct Reports : SceneProgress {
    std::vector<std::string> lines;
    void onProgress(String message, double fraction) override {
        lines.push_back(std::string(message.buf()) + " " + std::to_string(int(fraction)));
    }
};

TEST_F(KsaReader, ReadsFilesWithProgress) {
    zr::test::ScratchDir dir;
    const std::string path = dir.write("scene.ksa", "# version: 20240924\r\nxform a:\r\n.visibility = \"hidden\";\r\n");
    File file;
    ASSERT_TRUE(file.openReadText(String(path.c_str())));
    Reports reports;
    EXPECT_TRUE(impl::readKsa(implOf(scene), file, &reports));
    EXPECT_TRUE(file.close());
    EXPECT_STREQ(scene.findNode("a")["visibility"].asString().buf(), "hidden");
    EXPECT_EQ(scene.fileVersion(), 20240924u);
    EXPECT_THAT(reports.lines, ElementsAre("Reading KSA -1", "Resolving connections -1", "Resolving references -1"));
    EXPECT_FALSE(impl::readKsa(nullptr, file, nullptr));
    EXPECT_FALSE(impl::parseKsa(nullptr, String("xform a;")));
}

}  // namespace
}  // namespace zr::kesto_sdk::test
