// The binary reader over files built by hand: deferred references and connections, the records
// that fail and the ones that are skipped, damaged files, old-layout files and progress.

#include <bit>
#include <cmath>
#include <filesystem>

#include "kesto_sdk/formats/KsxInputWalk.h"
#include "kesto_sdk/formats/KsxTestSupport.h"

namespace zr::kesto_sdk::ksxtest {
namespace {

KsxBytes fileWith(unsigned char layout = 0xFF) {
    KsxBytes b;
    b.header("t", layout);
    return b;
}

class ReaderTest : public KsxSceneTest {
protected:
    /// Reads a file of `records` into the scene emptied first, with the log emptied too.
    bool readIntoEmptyScene(void (*records)(KsxBytes&)) {
        scene.clearNodes(false, StringVector());
        log.clear();
        KsxBytes b = fileWith();
        records(b);
        return readBytesIntoScene(b);
    }
};

// A file that ends right after its header is an empty stream; progress says so in three steps.
TEST_F(ReaderTest, HeaderOnlyFileIsAnEmptyStream) {
    struct Progress : SceneProgress {
        std::vector<std::pair<std::string, double>> seen;
        void onProgress(String message, double fraction) override { seen.emplace_back(message.buf(), fraction); }
    } progress;
    const std::string path = scratchPath("empty_stream.ksx");
    writeBytes(path, fileWith().bytes);
    ASSERT_TRUE(readScene(scene, path, &progress));
    EXPECT_EQ(progress.seen, (std::vector<std::pair<std::string, double>>{
                                 {"Reading KSX", -1.0}, {"Resolving references", -1.0}, {"Resolving connections", -1.0}}));
    EXPECT_TRUE(log.messages().empty());
}

// References and connections wait for the end of the stream: they may name later nodes, and
// "[*]" elements are appended in record order.
TEST_F(ReaderTest, ReferencesAndConnectionsResolveAfterTheStream) {
    KsxBytes b = fileWith();
    b.create("ksxAll", "a");
    b.assign(15, "a.n").str("c");
    b.assign(15, "a.refs[*]").str("c");
    b.assign(15, "a.refs[*]").str("b");
    b.connect("a.r", "b.outReal");
    b.connect("a.adhoc", "b.outColor");  // an input made at connection time
    b.create("ksxAll", "b");
    b.create("ksxAll", "c");
    ASSERT_TRUE(readBytesIntoScene(b));
    EXPECT_TRUE(log.messages().empty()) << log.texts().front();
    Node a = scene.findNode("a");
    EXPECT_EQ(a["n"].asNode(), scene.findNode("c"));
    ASSERT_EQ(a["refs"].inputCount(), 2u);
    EXPECT_EQ(a["refs"][uint64_t(0)].asNode(), scene.findNode("c"));
    EXPECT_EQ(a["refs"][uint64_t(1)].asNode(), scene.findNode("b"));
    EXPECT_EQ(std::string(a["r"].output().path().buf()), "b.outReal");
    EXPECT_EQ(a["adhoc"].type(), AttrType::Rgba);
    EXPECT_TRUE(a["adhoc"].connected());
}

// A connection to a missing meta input finds its type from the input the meta key names
// ("_" for ".", "_3_" for "[3]").
TEST_F(ReaderTest, ConnectionTimeInputsTakeTheProbedType) {
    KsxBytes b = fileWith();
    b.create("ksxAll", "a");
    b.create("ksxAll", "b");
    b.connect("a._meta.obj_w", "b.outColor");
    ASSERT_TRUE(readBytesIntoScene(b));
    Input made = scene.findNode("a").input("_meta")["obj_w"];
    EXPECT_EQ(made.type(), AttrType::Real);  // the type of a.obj.w, not of the output
}

// A node that the scene's name rules rename keeps receiving the records that name it as the
// file does: assignments, references, connections and removal.
TEST_F(ReaderTest, RenamedNodesKeepTheirRecords) {
    KsxBytes b = fileWith();
    b.create("ksxAll", "1st");
    b.assign(2, "1st.i").i64(42);
    b.create("ksxAll", "b");
    b.assign(15, "b.n").str("1st");
    b.connect("b.r", "1st.outReal");
    b.assign(2, "1st.i").i64(43);
    const std::string path = scratchPath("renamed.ksx");
    writeBytes(path, b.bytes);
    // Outside a scene's read the scene replaces names that are not identifiers.
    File file;
    ASSERT_TRUE(file.open(String(path.c_str()), File::Read, File::Binary));
    ASSERT_TRUE(impl::readKsxMagic(file));
    ASSERT_TRUE(impl::readKsx(implOf(scene), file, nullptr));
    EXPECT_TRUE(errors().empty()) << errors().front();
    Node renamed = scene.findNode("b")["n"].asNode();
    ASSERT_TRUE(renamed);
    EXPECT_NE(std::string(renamed.name().buf()), "1st");
    EXPECT_EQ(renamed["i"].asInt(), 43);
    EXPECT_EQ(scene.findNode("b")["r"].output().node(), renamed);
}

// Records of one path on node after node of a type reach the input the path names on each node,
// wherever that input stands there: ad hoc inputs and members made in another order, and a name
// written in another case than the input's (a lookup ignores case; the exact name is preferred
// among an object's members). Connections to such inputs too.
TEST_F(ReaderTest, RecordsFindTheirInputsWhereverTheyStand) {
    KsxBytes b = fileWith();
    // a makes its ad hoc inputs and members in one order, b in the other; c has only one.
    b.create("ksxAll", "a");
    for (const char* path : {"a.px", "a.qx", "a.obj.ox", "a.obj.oy"}) b.assign(4, path).f64(1);
    b.assign(4, "a.R").f64(7);
    b.assign(4, "a.obj.W").f64(7);
    b.create("ksxAll", "b");
    for (const char* path : {"b.qx", "b.px", "b.obj.oy", "b.obj.ox"}) b.assign(4, path).f64(2);
    b.assign(4, "b.R").f64(8);
    b.assign(4, "b.obj.W").f64(8);
    b.create("ksxAll", "c");
    b.assign(4, "c.px").f64(3);
    b.assign(4, "a.qx").f64(6);  // back on the first node
    b.connect("a.px", "c.outReal");
    b.connect("b.px", "c.outReal");
    ASSERT_TRUE(readBytesIntoScene(b));
    EXPECT_TRUE(errors().empty()) << errors().front();
    struct Expected {
        const char* node;
        const char* input;
        double value;
    };
    const Expected expected[] = {
        {"a", "px", 1},  {"a", "qx", 6},     {"a", "obj.ox", 1}, {"a", "obj.oy", 1}, {"a", "r", 7},
        {"a", "obj.w", 7}, {"b", "px", 2},   {"b", "qx", 2},     {"b", "obj.ox", 2}, {"b", "obj.oy", 2},
        {"b", "r", 8},   {"b", "obj.w", 8},  {"c", "px", 3},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(std::string(e.node) + "." + e.input);
        EXPECT_EQ(scene.findNode(e.node).findInput(e.input).asReal(), e.value);
    }
    // Each name made one input: "R" and "W" reached the inputs of the name in another case.
    EXPECT_EQ(scene.findNode("a").inputCount(), scene.findNode("b").inputCount());
    EXPECT_EQ(scene.findNode("a")["obj"].inputCount(), 4u);
    for (const char* node : {"a", "b"}) {
        SCOPED_TRACE(node);
        EXPECT_EQ(std::string(scene.findNode(node)["px"].output().path().buf()), "c.outReal");
        EXPECT_FALSE(scene.findNode(node)["qx"].connected());
    }
}

// In a file of whole arrays, each array keeps exactly the elements its records reached: indices
// in any order, appended elements, and elements reached through their members.
TEST_F(ReaderTest, WholeArraysKeepTheElementsTheirRecordsReached) {
    KsxBytes b = fileWith(impl::kKsxWholeArrays);
    b.create("ksxAll", "c");
    for (const char* name : {"a", "b"}) {
        const std::string n = name;
        b.create("ksxAll", n);
        b.assignArray(n + ".reals", 4);
        b.assignArray(n + ".items", 18);
        b.assignArray(n + ".refs", 15);
    }
    b.assign(4, "a.reals[2]").f64(3);
    b.assign(4, "a.reals[0]").f64(1);
    b.assign(2, "a.items[1].k").i64(5);
    b.assign(15, "a.refs[*]").str("b");
    b.assign(15, "a.refs[*]").str("c");
    b.assign(4, "b.reals[0]").f64(7);
    b.assign(15, "b.refs[*]").str("c");
    ASSERT_TRUE(readBytesIntoScene(b));
    EXPECT_TRUE(errors().empty()) << errors().front();
    const Node a = scene.findNode("a"), bNode = scene.findNode("b"), c = scene.findNode("c");
    ASSERT_EQ(a["reals"].inputCount(), 3u);
    EXPECT_EQ(a["reals"][uint64_t(0)].asReal(), 1);
    EXPECT_EQ(a["reals"][uint64_t(2)].asReal(), 3);
    ASSERT_EQ(a["items"].inputCount(), 2u);
    EXPECT_EQ(a["items"][uint64_t(1)]["k"].asInt(), 5);
    ASSERT_EQ(a["refs"].inputCount(), 2u);
    EXPECT_EQ(a["refs"][uint64_t(0)].asNode(), bNode);
    EXPECT_EQ(a["refs"][uint64_t(1)].asNode(), c);
    ASSERT_EQ(bNode["reals"].inputCount(), 1u);
    EXPECT_EQ(bNode["reals"][uint64_t(0)].asReal(), 7);
    EXPECT_EQ(bNode["items"].inputCount(), 0u);
    ASSERT_EQ(bNode["refs"].inputCount(), 1u);
    EXPECT_EQ(bNode["refs"][uint64_t(0)].asNode(), c);
}

// Records that come back to the arrays of earlier nodes, after many arrays of other nodes, find
// them again: a node that was in the scene before the read, nodes made by the read, an array
// whose record comes twice (its count of reached elements is kept), and arrays of the node made
// last reached again after those of older nodes.
TEST_F(ReaderTest, WholeArraysOfEarlierNodesAreFoundAgain) {
    Node old = scene.createNode("ksxAll", "old", "");
    for (int i = 0; i < 5; ++i) old["reals"].appendElement() = double(i);
    KsxBytes b = fileWith(impl::kKsxWholeArrays);
    b.create("ksxAll", "old");
    b.assignArray("old.reals", 4);
    b.assign(4, "old.reals[1]").f64(11);
    constexpr int kNodes = 12;
    for (int k = 0; k < kNodes; ++k) {
        const std::string n = "n" + std::to_string(k);
        b.create("ksxAll", n);
        b.assignArray(n + ".reals", 4);
        b.assignArray(n + ".items", 18);
        b.assign(4, n + ".reals[0]").f64(k);
    }
    // Back to every node, latest first, then a second record of n0's array that reaches less.
    for (int k = kNodes; k-- > 0;)
        b.assign(4, "n" + std::to_string(k) + ".reals[" + std::to_string(k % 3 + 1) + "]").f64(-k);
    b.assignArray("n0.reals", 4);
    b.assign(4, "n0.reals[0]").f64(100);
    b.assign(4, "old.reals[3]").f64(13);
    ASSERT_TRUE(readBytesIntoScene(b));
    EXPECT_TRUE(errors().empty()) << errors().front();

    ASSERT_EQ(old["reals"].inputCount(), 4u);
    EXPECT_EQ(old["reals"][uint64_t(1)].asReal(), 11);
    EXPECT_EQ(old["reals"][uint64_t(3)].asReal(), 13);
    for (int k = 0; k < kNodes; ++k) {
        SCOPED_TRACE(k);
        const Node n = scene.findNode(String::format("n%d", k));
        const uint64_t last = uint64_t(k % 3 + 1);
        ASSERT_EQ(n["reals"].inputCount(), last + 1);
        EXPECT_EQ(n["reals"][uint64_t(0)].asReal(), k == 0 ? 100 : k);
        EXPECT_EQ(n["reals"][last].asReal(), -k);
        EXPECT_EQ(n["items"].inputCount(), 0u);
    }
}

// A remove record after a pending reference: the input of the removed node is skipped, and a
// reference to a removed node is reported (no access to freed inputs).
TEST_F(ReaderTest, RemovedNodesDropTheirPendingEntries) {
    KsxBytes b = fileWith();
    b.create("ksxAll", "a");
    b.create("ksxAll", "b");
    b.assign(15, "a.n").str("b");
    b.assign(15, "b.n").str("a");
    b.assign(15, "a.refs[*]").str("b");
    b.connect("a.r", "b.outReal");
    b.remove("a");
    ASSERT_TRUE(readBytesIntoScene(b));
    EXPECT_FALSE(scene.findNode("a"));
    EXPECT_EQ(warnings(), (std::vector<std::string>{"Failed to find node 'a', referenced by 'b.n'.",
                                                    "Failed to find 'a.r' for connecting 'b.outReal'."}));
}

// Records reach the node that their name names when they are read: a node removed and made
// again under its name, nodes whose records interleave, and a name that no longer names one.
TEST_F(ReaderTest, RecordsReachTheNodeTheirNameNamesNow) {
    struct Case {
        const char* what;
        void (*records)(KsxBytes&);
        int64_t a, b;  // a.i and b.i after the read; 0: no such node
        size_t errors;
    };
    const Case cases[] = {
        {"made again", [](KsxBytes& f) {
             f.create("ksxAll", "a").assign(2, "a.i").i64(1);
             f.remove("a").create("ksxAll", "a").assign(2, "a.i").i64(2);
         }, 2, 0, 0},
        {"interleaved", [](KsxBytes& f) {
             f.create("ksxAll", "a").assign(2, "a.i").i64(1).create("ksxAll", "b");
             f.assign(2, "a.i").i64(5).assign(2, "b.i").i64(6).assign(2, "a.i").i64(7);
         }, 7, 6, 0},
        {"removed", [](KsxBytes& f) {
             f.create("ksxAll", "a").create("ksxAll", "b").assign(2, "a.i").i64(1).remove("a");
             f.assign(2, "b.i").i64(8).assign(2, "a.i").i64(9);
         }, 0, 8, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        readIntoEmptyScene(c.records);
        Node a = scene.findNode("a");
        Node other = scene.findNode("b");
        EXPECT_EQ(a ? a["i"].asInt() : 0, c.a);
        EXPECT_EQ(other ? other["i"].asInt() : 0, c.b);
        EXPECT_EQ(errors().size(), c.errors) << (errors().empty() ? "" : errors().front());
    }
}

// Connections resolve at the end of the stream by what their paths name then: the node that
// holds the name at the end, the output of exactly that name, the input of that name ignoring
// case.
TEST_F(ReaderTest, ConnectionsReachWhatTheirPathsNameAtTheEnd) {
    struct Case {
        const char* what;
        void (*records)(KsxBytes&);
        bool connected;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"source made again after the record", [](KsxBytes& f) {
             f.create("ksxAll", "a").create("ksxAll", "b").connect("a.r", "b.outReal");
             f.remove("b").create("ksxAll", "b");
         }, true, {}},
        {"target renamed away after the record", [](KsxBytes& f) {
             f.create("ksxAll", "b").create("ksxAll", "a").connect("a.r", "b.outReal").remove("a");
         }, false, {"Failed to find 'a.r' for connecting 'b.outReal'."}},
        {"output name in another case", [](KsxBytes& f) {
             f.create("ksxAll", "a").create("ksxAll", "b").connect("a.r", "b.OutReal");
         }, false, {"Failed to find 'b.OutReal' for connecting 'a.r'."}},
        {"input name in another case", [](KsxBytes& f) {
             f.create("ksxAll", "a").create("ksxAll", "b").connect("a.R", "b.outReal");
         }, true, {}},
        {"paths without a node name", [](KsxBytes& f) {
             f.create("ksxAll", "a").create("ksxAll", "b").connect("r", "b.outReal").connect("a.r", "outReal");
         }, false, {"Failed to find 'r' for connecting 'b.outReal'.", "Failed to find 'outReal' for connecting 'a.r'."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(readIntoEmptyScene(c.records));
        Node a = scene.findNode("a");
        const bool connected = a && a["r"].connected();
        EXPECT_EQ(connected, c.connected);
        if (connected) {
            EXPECT_TRUE(scene.findNode("b").output(String("outReal")).connectedTo(a["r"]));
        }
        EXPECT_EQ(warnings(), c.warnings);
    }
}

// Records after an end record are read; an unknown code stops the read where it stands.
TEST_F(ReaderTest, CommandCodes) {
    KsxBytes b = fileWith();
    b.end().end();
    b.create("ksxAll", "a");
    ASSERT_TRUE(readBytesIntoScene(b));
    EXPECT_TRUE(scene.findNode("a"));

    log.clear();
    KsxBytes bad = fileWith();
    bad.u32(7);
    EXPECT_FALSE(readBytesIntoScene(bad));
    EXPECT_EQ(errors(), std::vector<std::string>{"Unrecognized KSX command '7' near file offset 280."});
}

TEST_F(ReaderTest, RecordFailuresAndTheirMessages) {
    struct Row {
        const char* what;
        KsxBytes bytes;
        bool result;
        std::vector<std::string> errors;
        std::vector<std::string> warnings;
    };
    std::vector<Row> rows;
    rows.push_back({"create with an illegal type", fileWith().create("1bad", "x"), false,
                    {"Cannot define node with illegal (not valid C identifier) type name: '1bad'.",
                     "Failed to create node 'x' of type '1bad'.", "Failed to parse KSX create node command."},
                    {"Node type missing for 'x': an ad hoc '1bad' type will be created."}});
    rows.push_back({"create of an unknown type", fileWith().create("brandNew", "x"), true, {},
                    {"Node type missing for 'x': an ad hoc 'brandNew' type will be created."}});
    rows.push_back({"creates of an unknown type among others: its ad hoc type serves the later ones",
                    fileWith().create("brandNew", "x").create("ksxAll", "y").create("brandNew", "z"), true, {},
                    {"Node type missing for 'x': an ad hoc 'brandNew' type will be created."}});
    rows.push_back({"creates of an unknown type around a removal: the ad hoc type stays",
                    fileWith().create("brandNew", "x").remove("x").create("brandNew", "y"), true, {},
                    {"Node type missing for 'x': an ad hoc 'brandNew' type will be created."}});
    rows.push_back({"create of an existing node of another type",
                    fileWith().create("ksxAll", "x").create("camera", "x"), true, {},
                    {"Node type mismatch for 'x': expected 'camera', found 'ksxAll'."}});
    rows.push_back({"assign to a missing node", fileWith().assign(4, "nobody.r").f64(1), false,
                    {"Failed to find node 'nobody'.", "Failed to parse KSX assign command."}, {}});
    rows.push_back({"assign that changes a type", [] {
                        KsxBytes b = fileWith().create("ksxAll", "a");
                        b.assign(14, "a.r").str("text");
                        b.assign(2, "a.i").i64(5);  // the read goes on
                        return b;
                    }(),
                    true,
                    {"Attempting to change a.r from Real to String.",
                     "Failed to find or create 'a.r' as String (this likely means the type has been changed in the "
                     "node definition)."},
                    {}});
    rows.push_back({"element of another type", [] {
                        KsxBytes b = fileWith().create("ksxAll", "a");
                        b.assign(6, "a.reals[0]").f64(1).f64(2).f64(3);
                        return b;
                    }(),
                    true,
                    {"Expected Vec3 for a.reals, found Real.",
                     "Failed to find or create 'a.reals[0]' as Vec3 (this likely means the type has been changed in "
                     "the node definition)."},
                    {}});
    rows.push_back({"index past the append bound", [] {
                        KsxBytes b = fileWith().create("ksxAll", "a");
                        b.assign(4, "a.reals[70000]").f64(1);
                        return b;
                    }(),
                    true,
                    {"Index 70000 out of range for Array 'reals' (count=0).",
                     "Failed to find or create 'a.reals[70000]' as Real (this likely means the type has been changed "
                     "in the node definition)."},
                    {}});
    rows.push_back({"reference that is refused", [] {
                        KsxBytes b = fileWith().create("ksxAll", "a");
                        b.assign(15, "a.n").str("a");
                        return b;
                    }(),
                    true, {"Cannot assign 'a' to itself at 'a.n'."}, {"Failed to set node reference on 'a.n' to 'a'."}});
    rows.push_back({"reference to a missing node", [] {
                        KsxBytes b = fileWith().create("ksxAll", "a");
                        b.assign(15, "a.n").str("ghost");
                        return b;
                    }(),
                    true, {}, {"Failed to find node 'ghost', referenced by 'a.n'."}});
    rows.push_back({"connections that cannot be made", [] {
                        KsxBytes b = fileWith().create("ksxAll", "a").create("ksxAll", "b");
                        b.connect("ghost.r", "b.outReal");
                        b.connect("a.r", "ghost.outReal");
                        b.connect("a.r", "b.noSuchOutput");
                        b.connect("a.s", "b.outReal");  // a string input takes no real output
                        return b;
                    }(),
                    true, {"Cannot connect String 'a.s' to Real 'b.outReal', they have incompatible types."},
                    {"Failed to find 'ghost.r' for connecting 'b.outReal'.",
                     "Failed to find 'ghost.outReal' for connecting 'a.r'.",
                     "Failed to find 'b.noSuchOutput' for connecting 'a.r'.",
                     "Failed to connect 'a.s' to 'b.outReal'."}});
    rows.push_back({"remove of a missing node", fileWith().remove("ghost"), false,
                    {"Failed to find node 'ghost' for removal from scene.", "Failed to parse KSX remove node command."},
                    {}});
    for (Row& row : rows) {
        SCOPED_TRACE(row.what);
        Scene fresh = newScene();
        scene = fresh;
        log.clear();
        EXPECT_EQ(readBytesIntoScene(row.bytes), row.result);
        EXPECT_EQ(errors(), row.errors);
        EXPECT_EQ(warnings(), row.warnings);
    }
}

// Every value field names the record's path and kind, and the offset where it stands.
TEST_F(ReaderTest, ShortValuesReportTheirLabelAndOffset) {
    // After create a and the assign record.
    const uint64_t value = fileWith().create("ksxAll", "a").assign(1, "a.x").size();
    struct Row {
        uint32_t type;
        const char* label;
    };
    const Row rows[] = {{1, "a.x (Bool)"},  {2, "a.x (Int)"},   {3, "a.x (UInt)"},   {4, "a.x (Real)"},
                        {5, "a.x (Vec2)"},  {6, "a.x (Vec3)"},  {7, "a.x (Vec4)"},   {8, "a.x (Pos2)"},
                        {9, "a.x (Pos3)"},  {10, "a.x (Quat)"}, {11, "a.x (Rgba)"},  {12, "a.x (Mat3)"},
                        {13, "a.x (Mat4)"}, {14, "a.x (String)"}, {15, "a.x (Node)"}, {16, "a.x.type"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        log.clear();
        KsxBytes b = fileWith().create("ksxAll", "a");
        b.assign(row.type, "a.x");
        ASSERT_EQ(b.size(), value);
        EXPECT_FALSE(readBytesIntoScene(b));
        EXPECT_EQ(errors(), (std::vector<std::string>{
                                "Failed to read value: " + std::string(row.label) + " (pos: " + std::to_string(value) +
                                    ", err: Attempted to read beyond file size.).",
                                "Failed to parse KSX assign command."}));
    }
    // The buffer's fields one by one, and its data.
    const std::vector<std::pair<KsxBytes, std::string>> buffers = {
        {KsxBytes().u32(10), "a.x.count (pos: " + std::to_string(value + 4)},
        {KsxBytes().u32(10).u64(1), "a.x.stride (pos: " + std::to_string(value + 12)},
        {KsxBytes().u32(10).u64(1).u32(4), "a.x.offset (pos: " + std::to_string(value + 16)},
        {KsxBytes().u32(3).u64(8).u32(1).u32(0).u8('.').u8('1').u8('.').u64(8).u8('.').u64(4).u8('.').u32(0xDEADBEEF),
         "a.x.buf (pos: " + std::to_string(value + 20)},
    };
    for (const auto& [tail, label] : buffers) {
        SCOPED_TRACE(label);
        log.clear();
        KsxBytes b = fileWith().create("ksxAll", "a");
        b.assign(16, "a.x").raw(tail.bytes.data(), tail.bytes.size());
        EXPECT_FALSE(readBytesIntoScene(b));
        ASSERT_FALSE(errors().empty());
        EXPECT_EQ(errors().front().substr(0, 22 + label.size()), "Failed to read value: " + label);
    }
}

// Damaged files fail before anything is allocated for them, and an unknown type never leaves
// the stream misaligned.
TEST_F(ReaderTest, DamagedFilesFailAtTheDamagedField) {
    const uint64_t record = fileWith().create("ksxAll", "a").size() + 4;  // the assign record's type field
    struct Row {
        const char* what;
        KsxBytes tail;  // after create a
        std::string error;
    };
    std::vector<Row> rows;
    rows.push_back({"value type 40", KsxBytes().assign(40, "a.x"),
                    "Failed to read value: assign.type (pos: " + std::to_string(record) + ", err: unknown value type 40)."});
    rows.push_back({"element type 99", KsxBytes().assign(16, "a.x").u32(99).u64(1).u32(0).u32(0),
                    "Failed to read value: a.x.type (pos: " + std::to_string(record + 4 + 11 + 32) +
                        ", err: unknown buffer element type 99)."});
    rows.push_back({"element type Null with elements", KsxBytes().assign(16, "a.x").u32(0).u64(1).u32(8).u32(0),
                    "Failed to read value: a.x.type (pos: " + std::to_string(record + 4 + 11 + 32) +
                        ", err: unknown buffer element type 0)."});
    rows.push_back({"huge element count", KsxBytes().assign(16, "a.x").u32(17).u64(uint64_t(1) << 62).u32(12).u32(0),
                    "Failed to read value: a.x.count (pos: " + std::to_string(record + 4 + 11 + 32 + 4) +
                        ", err: 4611686018427387904 elements of Vec3f do not fit in the 63 bytes left)."});
    rows.push_back({"huge text length", KsxBytes().assign(14, "a.x").u64(uint64_t(1) << 60),
                    "Failed to read value: a.x (String) (pos: " + std::to_string(record + 4 + 11 + 32) +
                        ", err: Attempted to read beyond file size.)."});
    rows.push_back({"huge path length", KsxBytes().u32(2).u32(4).u64(~uint64_t(0)),
                    "Failed to read value: assign.path (pos: " + std::to_string(record + 4) +
                        ", err: Attempted to read beyond file size.)."});
    for (Row& row : rows) {
        SCOPED_TRACE(row.what);
        Scene fresh = newScene();
        scene = fresh;
        log.clear();
        KsxBytes b = fileWith().create("ksxAll", "a");
        b.raw(row.tail.bytes.data(), row.tail.bytes.size());
        b.create("ksxAll", "never");  // not reached
        EXPECT_FALSE(readBytesIntoScene(b));
        ASSERT_FALSE(errors().empty());
        EXPECT_EQ(errors().front(), row.error);
        EXPECT_FALSE(scene.findNode("never"));
    }
}

// The path walk creates what a path names: elements up to an index, "[*]" one more, arrays of
// objects with their members, and containers from null inputs; values convert between related
// types only.
TEST_F(ReaderTest, PathWalkCreatesWhatThePathNames) {
    Node existing = scene.createNode("ksxAll", "a", "");
    existing["reals"].appendElement() = 1.0;
    existing["reals"].appendElement() = 2.0;
    existing.createInput("loose", AttrType::Null);
    existing.createInput("looseObject", AttrType::Null);
    KsxBytes b = fileWith();
    b.assign(4, "a.reals[4]").f64(5);
    b.assign(4, "a.reals[*]").f64(6);
    b.assign(4, "a.reals[1]").f64(20);
    b.assign(14, "a.layers[2].name").str("third");
    b.assign(4, "a.loose[1]").f64(7);
    b.assign(2, "a.looseObject.member").i64(8);
    b.assign(4, "a.i").f64(2.7);        // real into int: converted
    b.assign(1, "a.v3").u8(1);          // bool into vec3: refused
    b.assign(11, "a.v4").f64(1).f64(2).f64(3).f64(4);  // colour into vec4: converted
    ASSERT_TRUE(readBytesIntoScene(b));
    Node a = scene.findNode("a");
    Input reals = a["reals"];
    ASSERT_EQ(reals.inputCount(), 6u);
    EXPECT_EQ(reals[uint64_t(1)].asReal(), 20.0);
    EXPECT_EQ(reals[uint64_t(4)].asReal(), 5.0);
    EXPECT_EQ(reals[uint64_t(5)].asReal(), 6.0);
    Input layers = a["layers"];
    ASSERT_TRUE(layers.isArray(AttrType::Object));
    ASSERT_EQ(layers.inputCount(), 3u);
    EXPECT_EQ(std::string(layers[uint64_t(2)]["name"].asString().buf()), "third");
    EXPECT_TRUE(a["loose"].isArray(AttrType::Real));
    EXPECT_EQ(a["loose"].inputCount(), 2u);
    EXPECT_TRUE(a["looseObject"].isObject());
    EXPECT_EQ(a["looseObject"]["member"].asInt(), 8);
    EXPECT_EQ(a["i"].asInt(), 2);  // toward zero, as the attribute model converts
    EXPECT_EQ(a["v3"].asVec3(), (math::Vec3{1, 2, 3}));
    EXPECT_EQ(a["v4"].asVec4(), (math::Vec4{1, 2, 3, 4}));
    EXPECT_EQ(errors(), (std::vector<std::string>{
                            "Attempting to change a.v3 from Vec3 to Bool.",
                            "Failed to find or create 'a.v3' as Bool (this likely means the type has been changed in "
                            "the node definition)."}));
}

// A record of the value an input holds already leaves it as it is and marks the node changed, as
// any store does; a value that differs only in its bits (-0 after 0, another NaN) is stored.
TEST_F(ReaderTest, RecordedNumbersEndWithTheirBits) {
    const double otherNan = std::bit_cast<double>(uint64_t(0x7FF8000000000123));
    Node existing = scene.createNode("ksxAll", "a", "");
    existing["r"] = 0.0;
    const math::Mat4 held = existing["m4"].asMat4();
    existing.setDirty(false);
    KsxBytes b = fileWith();
    b.assign(13, "a.m4");
    for (int i = 0; i < 16; ++i) b.f64(held.m[i / 4][i % 4]);
    ASSERT_TRUE(readBytesIntoScene(b));
    EXPECT_TRUE(existing.dirty());
    EXPECT_EQ(existing["m4"].asMat4(), held);

    b = fileWith();
    b.assign(4, "a.r").f64(-0.0);
    b.assign(6, "a.v3").f64(1).f64(2).f64(3);
    b.assign(6, "a.v3").f64(1).f64(otherNan).f64(3);
    ASSERT_TRUE(readBytesIntoScene(b));
    EXPECT_TRUE(std::signbit(existing["r"].asReal()));
    EXPECT_EQ(std::bit_cast<uint64_t>(existing["v3"].asVec3().y), std::bit_cast<uint64_t>(otherNan));
}

// The store on its own: a null input, and a value that no input takes.
TEST_F(ReaderTest, StoreMessagesNameTheOffset) {
    const std::string path = scratchPath("store.ksx");
    writeBytes(path, KsxBytes().u64(1).u64(2).bytes);
    File file;
    ASSERT_TRUE(file.open(String(path.c_str()), File::Read, File::Binary));
    uint64_t skip = 0;
    ASSERT_TRUE(file.read(skip));
    impl::AttrValue value(2.5);
    EXPECT_FALSE(impl::storeKsxValue(file, nullptr, value));
    Node a = scene.createNode("ksxAll", "a", "");
    Input loose = a.createInput("loose", AttrType::Null);
    impl::AttrValue nothing;
    EXPECT_FALSE(impl::storeKsxValue(file, static_cast<impl::Input*>(loose.impl()), nothing));
    EXPECT_EQ(errors(), (std::vector<std::string>{"Cannot set 2.5f on null input (near file offset 8).",
                                                  "Failed to set data of type Null on a.loose (near file offset 8)."}));
}

// Numbers handed to the store beside a value of their type alone end as the value made from them
// would: the same value, the same changed mark, the same messages, whatever the input's type.
TEST_F(ReaderTest, StoredNumbersEndAsTheirValueWould) {
    const std::string path = scratchPath("numbers.ksx");
    writeBytes(path, KsxBytes().u64(1).bytes);
    File file;
    ASSERT_TRUE(file.open(String(path.c_str()), File::Read, File::Binary));
    struct Row {
        const char* input;  // of ksxAll; "" for no input, "loose" for a Null one
        impl::AttrValue value;
    };
    math::Mat4 turned = math::Mat4::neutral();
    math::components(turned)[12] = 5;
    Row rows[] = {{"r", impl::AttrValue(2.7)},       {"r", impl::AttrValue(0.5)},  // the default: unchanged
                  {"r", impl::AttrValue(-0.0)},      {"i", impl::AttrValue(2.7)},
                  {"v3", impl::AttrValue(2.5)},      {"c", impl::AttrValue(math::Vec3{1, 2, 3})},
                  {"m4", impl::AttrValue(turned)},   {"m3", impl::AttrValue(turned)},
                  {"v3", impl::AttrValue(turned)},   {"s", impl::AttrValue(1.5)},
                  {"loose", impl::AttrValue(1.5)},   {"", impl::AttrValue(math::Quat{0, 0, 0.6, 0.8})}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.input << " <- " << row.value.toLiteral().buf());
        std::string seen[2];
        for (int byNumbers = 0; byNumbers < 2; ++byNumbers) {
            Scene fresh = newScene();
            scene = fresh;
            log.clear();
            Node a = scene.createNode("ksxAll", "a", "");
            a.createInput("loose", AttrType::Null);
            a.setDirty(false);
            auto* input = *row.input ? static_cast<impl::Input*>(a[row.input].impl()) : nullptr;
            impl::AttrValue value = byNumbers ? impl::AttrValue(row.value.type()) : row.value;
            const bool stored = impl::storeKsxValue(file, input, value, byNumbers ? row.value.components() : nullptr);
            seen[byNumbers] = std::to_string(stored) + " " + std::to_string(a.dirty()) + " " +
                              (input ? std::string(attrTypeName(input->type())) + " " +
                                           input->valueRef().toLiteral().buf()
                                     : std::string());
            for (const std::string& line : log.texts()) seen[byNumbers] += "\n" + line;
        }
        EXPECT_EQ(seen[1], seen[0]);
    }
}

// Files whose header block holds only 0xFF keep what a new node starts with: array records are
// skipped and only the elements in the file change. Files marked for whole arrays get exactly
// the elements written.
TEST_F(ReaderTest, OldLayoutFilesKeepWhatNodesStartWith) {
    for (unsigned char layout : {static_cast<unsigned char>(0xFF), impl::kKsxWholeArrays}) {
        SCOPED_TRACE(int(layout));
        Scene fresh = newScene();
        scene = fresh;
        KsxBytes b = fileWith(layout);
        b.create("ksxAll", "a");
        b.assign(17, "a.items");  // no elements follow: the array was emptied
        b.assign(17, "a.refs");
        b.assign(15, "a.refs[*]").str("a2");
        b.assign(15, "a.refs[*]").str("");
        b.create("ksxAll", "a2");
        ASSERT_TRUE(readBytesIntoScene(b));
        Node a = scene.findNode("a");
        EXPECT_EQ(a["items"].inputCount(), layout == 0xFF ? 1u : 0u);
        ASSERT_EQ(a["refs"].inputCount(), 2u);
        EXPECT_FALSE(a["refs"][uint64_t(1)].asNode());
    }
}

// Saves of an earlier release stored buffers of memory addresses (which saves now leave out):
// such a file still reads as it did.
TEST_F(ReaderTest, EarlierSavesOfAddressBuffersReadAsTheyDid) {
    KsxBytes b = fileWith();
    b.create("ksxAll", "a");
    b.assign(16, "a.p").u32(uint32_t(DataType::Ptr)).u64(2).u32(8).u32(0).u64(0x1000).u64(0x2000);
    b.assign(4, "a.r").f64(2.5);
    ASSERT_TRUE(readBytesIntoScene(b));
    EXPECT_TRUE(errors().empty()) << errors().front();
    const BufRef p = scene.findNode("a")["p"].asBuffer();
    ASSERT_EQ(p.type, DataType::Ptr);
    ASSERT_EQ(p.count, 2u);
    EXPECT_EQ(static_cast<const uint64_t*>(p.ptr)[1], 0x2000u);
    EXPECT_EQ(scene.findNode("a")["r"].asReal(), 2.5);
}

// Records read the same wherever they fall in the file: a text of the read-ahead's size or more
// comes first, so that each later field in turn is cut by the end of what the reader holds; a
// text ends at its first NUL.
TEST_F(ReaderTest, RecordsReadTheSameWhereverTheyFallInTheFile) {
    const uint64_t kHeld = File::kInPlaceLimit;
    struct Row {
        uint64_t text;  // bytes of the first text value
        uint64_t step;  // the next rows, each this many bytes longer
        int count;
    };
    const Row rows[] = {{kHeld - 400, 7, 64}, {kHeld + 10, 131, 2}, {2 * kHeld + 3, 1, 1}};
    for (const Row& row : rows) {
        for (int k = 0; k < row.count; ++k) {
            const uint64_t length = row.text + row.step * uint64_t(k);
            SCOPED_TRACE(testing::Message() << "first text of " << length << " bytes");
            Scene fresh = newScene();
            scene = fresh;
            log.clear();
            KsxBytes b = fileWith();
            b.create("ksxAll", "a");
            b.assign(14, "a.s").str(std::string(length, 'z'));
            b.assign(4, "a.r").f64(2.5);
            b.assign(11, "a.c").f64(0.25).f64(0.5).f64(0.75).f64(1.0);
            b.assign(14, "a.obj.t").str(std::string("ab\0cd", 5));
            b.assign(15, "a.n").str("b");
            b.assign(17, "a.refs");
            b.assign(15, "a.refs[*]").str("b");
            b.connect("a.v4", "b.outColor");
            b.create("ksxAll", "b");
            ASSERT_TRUE(readBytesIntoScene(b));
            EXPECT_TRUE(log.messages().empty()) << log.texts().front();
            Node a = scene.findNode("a");
            EXPECT_EQ(std::string(a["s"].asString().buf()), std::string(length, 'z'));
            EXPECT_EQ(a["r"].asReal(), 2.5);
            EXPECT_EQ(a["c"].asRgba(), (math::Rgba{0.25, 0.5, 0.75, 1.0}));
            EXPECT_EQ(std::string(a["obj"]["t"].asString().buf()), "ab");
            EXPECT_EQ(a["n"].asNode(), scene.findNode("b"));
            ASSERT_EQ(a["refs"].inputCount(), 1u);
            EXPECT_EQ(a["refs"][uint64_t(0)].asNode(), scene.findNode("b"));
            EXPECT_EQ(std::string(a["v4"].output().path().buf()), "b.outColor");
        }
    }
}

// Files of more than 20,000,000 bytes report a fraction before every (length / 20,000,000)-th
// command. The file is sparse: its buffers are holes of zero bytes.
TEST_F(ReaderTest, LargeFilesReportProgressByCommands) {
    struct Progress : SceneProgress {
        std::vector<double> fractions;
        void onProgress(String message, double fraction) override {
            if (std::string(message.buf()) == "Reading KSX") fractions.push_back(fraction);
        }
    } progress;
    const std::string path = scratchPath("large.ksx");
    const uint64_t bytes = 20000000;
    {
        KsxBytes head = fileWith().create("ksxAll", "a");
        writeBytes(path, head.bytes);
        for (int k = 0; k < 5; ++k) {
            KsxBytes record;
            record.assign(16, "a.big").u32(3).u64(bytes).u32(1).u32(0);
            std::ofstream out(path, std::ios::binary | std::ios::app);
            out.write(reinterpret_cast<const char*>(record.bytes.data()), std::streamsize(record.size()));
            out.close();
            std::filesystem::resize_file(path, std::filesystem::file_size(path) + bytes);
        }
        KsxBytes tail;
        for (int k = 0; k < 5; ++k) tail.end();
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out.write(reinterpret_cast<const char*>(tail.bytes.data()), std::streamsize(tail.size()));
    }
    const uint64_t length = std::filesystem::file_size(path);
    ASSERT_EQ(length / 20000000, 5u);  // a fraction before commands 0, 5 and 10
    ASSERT_TRUE(readScene(scene, path, &progress));
    std::filesystem::remove(path);
    ASSERT_EQ(progress.fractions.size(), 4u);
    EXPECT_EQ(progress.fractions[0], 0.0);
    EXPECT_LT(progress.fractions[1], 0.001);  // before command 0, at the first record
    EXPECT_GT(progress.fractions[2], 0.5);  // before command 5: four buffers read
    EXPECT_GT(progress.fractions[3], 0.99);
    EXPECT_EQ(scene.findNode("a")["big"].asBuffer().count, bytes);
}

}  // namespace
}  // namespace zr::kesto_sdk::ksxtest
