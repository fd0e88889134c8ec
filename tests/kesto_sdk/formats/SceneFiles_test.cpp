// Reading, importing, parsing and writing whole scenes: the three file forms chosen by name and
// told apart by content, merging reads, the header record, camera minimums, imports as one undo
// step, saves that fail without harm, resume files that follow a scene to a new place, and the
// preview scene.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/platform/Zip.h"
#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/formats/KsxTestSupport.h"
#include "kesto_sdk/scene/Scene.h"
#include "tests/core/platform/LogCapture.h"
#include "tests/core/platform/ScopedEnv.h"
#include "tests/core/platform/ScratchDir.h"
#include "tests/kesto_sdk/BuiltInScene.h"

namespace {

namespace ks = zr::kesto_sdk;
using zr::String;
using zr::StringVector;
using ks::test::texts;

// Wraps a std::string as the library's String, so paths built with the scratch folders' `/` can go
// straight into scene calls.
String text(const std::string& s) { return String(s.c_str()); }

// True when any line holds `part` anywhere in it; an empty list gives false. Log lines carry
// prefixes and paths, so tests match by substring rather than by equality.
bool contains(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

// Reads the whole file in binary mode, so magic bytes such as "PK" or "KSX" and any zero bytes
// come back unchanged. A file that cannot be opened gives an empty string.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Fixture whose user and node folders are scratch folders, so preview scenes, resume files and
// node libraries land in places the test owns; `dir` holds the files each test writes.
class SceneFilesTest : public ks::test::BuiltInScene {
protected:
    void SetUp() override {
        // The variables are set before the base SetUp, so they are already in place for anything
        // that setup does.
        env.set("KESTO_USER_DIR", user.path()).set("KESTO_NODES_DIR", user.mkdir("nodes"));
        BuiltInScene::SetUp();
        // Undo is on so tests can count undo steps and check that saves leave none and that an
        // import makes exactly one.
        scene.enableUndo();
    }

    // A ball under a transform with a material whose colour comes from a texture.
    void buildBall(ks::Scene& s) {
        // Builds world → ballXf → ball, with paint as the transform's material and
        // checker.outColor driving paint.color. Tests later check the radius of 2.5 and that
        // connection.
        ks::Node world = s.world(true);
        ks::Node xf = s.createNode("xform", "ballXf", "");
        ks::Node ball = s.createNode("sphere", "ball", "Ball");
        ks::Node paint = s.createNode("quickMaterial", "paint", "");
        ks::Node checker = s.createNode("checker", "checker", "");
        world["children"].appendElement().setNode(xf);
        xf["children"].appendElement().setNode(ball);
        xf["material"].setNode(paint);
        ball["radius"] = 2.5;
        paint["color"].connect(checker.output("outColor"));
    }

    // A separate scene with only the core node definitions, used as the target of reads. A failed
    // load is reported, but the scene is still returned. Undo is not enabled on it.
    static ks::Scene newScene() {
        ks::Scene s;
        EXPECT_TRUE(s.loadDefs("load-core-nodes-only"));
        return s;
    }

    zr::test::ScopedEnv env;
    zr::test::ScratchDir user;
    zr::test::ScratchDir dir;
    zr::test::ProcessLogCapture log;
};

// ---- File types ----

TEST_F(SceneFilesTest, FileTypesAndCanRead) {
    // The list must match in this order: the three native forms first, then the forms the library
    // imports.
    EXPECT_EQ(texts(scene.supportedFileTypes()),
              (std::vector<std::string>{".ksa", ".ksx", ".ksz", ".usd", ".usda", ".usdc", ".usdz", ".abc", ".3ds",
                                        ".blend", ".dae", ".fbx", ".obj", ".stl"}));
    // Each row says whether a file is created and whether canRead should accept it. Acceptance
    // needs both an existing file and a known extension, matched without regard to case
    // ("SCENE.KSX", "stage.USDZ"). "missing.ksx" is refused because no file exists.
    const struct {
        std::string name;
        bool exists;
        bool readable;
    } cases[] = {
        {"scene.ksa", true, true},  {"SCENE.KSX", true, true},  {"model.obj", true, true},
        {"notes.txt", true, false}, {"missing.ksx", false, false}, {"stage.USDZ", true, true},
    };
    for (const auto& c : cases) {
        // `dir.write` creates the file; otherwise only the path is formed, so the file is absent.
        const std::string path = c.exists ? dir.write(c.name) : dir / c.name;
        EXPECT_EQ(scene.canRead(text(path)), c.readable) << c.name;
    }
}

// ---- Saving and reading back ----

TEST_F(SceneFilesTest, EachFormReadsBackToTheSameScene) {
    buildBall(scene);
    const uint64_t hash = scene.hash();
    // "ball.KSA" shows the extension is matched without regard to case. "ball.scene" shows an
    // unknown extension is still written, in the binary form.
    for (const char* name : {"ball.ksa", "ball.KSA", "ball.ksx", "ball.scene", "ball.ksz"}) {
        SCOPED_TRACE(name);
        std::string path = dir / name;
        ASSERT_TRUE(scene.write(text(path)));
        const std::string bytes = fileText(path);
        // ends_with is case-sensitive, so both spellings are checked; each one must produce the
        // text form.
        const bool textForm = std::string(name).ends_with(".ksa") || std::string(name).ends_with(".KSA");
        // A ".ksz" is a zip archive, so it begins with the zip magic "PK". Every other name begins
        // with "KSX" exactly when it is not the text form.
        if (std::string(name).ends_with(".ksz"))
            EXPECT_EQ(bytes.substr(0, 2), "PK");
        else
            EXPECT_EQ(bytes.substr(0, 3) == "KSX", !textForm);

        // Any other name is saved in the binary form, but read only under a scene file's name.
        if (std::string(name).ends_with(".scene")) {
            // copy.read only accepts a scene file's extension, so the ".scene" file is renamed
            // before it is read back.
            std::filesystem::rename(path, dir / "ball-renamed.ksx");
            path = dir / "ball-renamed.ksx";
        }
        ks::Scene copy = newScene();
        ASSERT_TRUE(copy.read(text(path)));
        EXPECT_TRUE(copy.lastReadSucceeded());
        // Equal hashes mean the reloaded scene matches the one saved, whatever the form.
        EXPECT_EQ(copy.hash(), hash);
        EXPECT_EQ(copy.findNode("ball")["radius"].asReal(), 2.5);
        EXPECT_EQ(copy.findNode("paint")["color"].output().node().name(), "checker");
    }
    // Only the archive save logs an info line, and that line names the archive's path.
    EXPECT_TRUE(contains(log.texts(zr::LogType::Info), "saved KSZ: " + dir / "ball.ksz"));
}

TEST_F(SceneFilesTest, LocationFollowsPlainSavesOnly) {
    // A temporary folder of the test's own: other processes' archives come and go in the shared one.
    zr::test::ScratchDir temp;
    // TMP points at a scratch folder so the check at the end sees only this process's temporary
    // files.
    env.set("TMP", temp.path());
    buildBall(scene);
    // The path is not resolved lexically: with no "sub" folder the write fails, and the scene's
    // location stays empty.
    ASSERT_TRUE(scene.write(text(dir / "sub/../a.ksx")) == false);  // no folder "sub"
    EXPECT_EQ(scene.location(), "");
    ASSERT_TRUE(scene.write(text(dir / "a.ksx")));
    EXPECT_EQ(scene.location(), text(dir / "a.ksx"));
    // Saving an archive leaves the location on the last plain save, a.ksx. A later ".ksa" save
    // does move it.
    ASSERT_TRUE(scene.write(text(dir / "b.ksz")));
    EXPECT_EQ(scene.location(), text(dir / "a.ksx"));
    ASSERT_TRUE(scene.write(text(dir / "c.ksa")));
    EXPECT_EQ(scene.location(), text(dir / "c.ksa"));
    // No scene file of the archive is left behind in the temporary folder.
    ASSERT_EQ(std::filesystem::path(zr::fs::tempDir().buf()), std::filesystem::canonical(temp.path()));
    for (const auto& entry : std::filesystem::directory_iterator(zr::fs::tempDir().buf()))
        EXPECT_EQ(entry.path().filename().string().rfind("kesto-ksz-", 0), std::string::npos) << entry.path();
}

// Swapping the extensions shows the reader is chosen by the file's content: each renamed file
// still reads back to the same hash.
TEST_F(SceneFilesTest, ContentNotNameChoosesTheReader) {
    buildBall(scene);
    ASSERT_TRUE(scene.write(text(dir / "text.ksa")));
    ASSERT_TRUE(scene.write(text(dir / "binary.ksx")));
    std::filesystem::rename(dir / "text.ksa", dir / "text-named.ksx");
    std::filesystem::rename(dir / "binary.ksx", dir / "binary-named.ksa");
    for (const char* name : {"text-named.ksx", "binary-named.ksa"}) {
        ks::Scene copy = newScene();
        EXPECT_TRUE(copy.read(text(dir / name))) << name;
        EXPECT_EQ(copy.hash(), scene.hash()) << name;
    }
}

TEST_F(SceneFilesTest, ArchivesHoldTheSceneAndItsResources) {
    const std::string image = dir.write("maps/wood.png", "not really a png");
    ks::Node texture = scene.createNode("fileTexture", "wood", "");
    texture["dir"] = text(dir / "maps");
    texture["file"] = "wood";
    texture["ext"] = ".png";
    // The save rewrites the texture's folder for packing and then restores it. The undo list size
    // shows the save adds no step.
    const uint64_t undoSteps = scene.undoList().size();
    ASSERT_TRUE(scene.write(text(dir / "pack.ksz")));
    // The path node points at its folder again, and the save left no undo step.
    EXPECT_EQ(texture["dir"].asString(), text(dir / "maps"));
    EXPECT_EQ(scene.undoList().size(), undoSteps);

    zr::test::ScratchDir unpacked;
    // Unpacks the archive by hand. It must hold the scene as "pack.ksx" and the image under
    // "res/", byte for byte.
    const StringVector files = zr::fs::readZip(text(dir / "pack.ksz"), text(unpacked.path()), {});
    EXPECT_TRUE(std::filesystem::exists(unpacked / "pack.ksx"));
    EXPECT_EQ(fileText(unpacked / "res/wood.png"), "not really a png");

    // Reading the archive into an empty scene extracts it beside itself and points the path
    // node at the extracted copy, which the extracted scene file then refers to as well.
    ks::Scene copy = newScene();
    // Reading into an empty scene extracts next to the archive. The location becomes the extracted
    // pack.ksx, and the texture folder points at dir/res.
    ASSERT_TRUE(copy.read(text(dir / "pack.ksz")));
    EXPECT_EQ(copy.location(), text(dir / "pack.ksx"));
    EXPECT_EQ(copy.findNode("wood")["dir"].asString(), text(dir / "res"));
    ks::Scene again = newScene();
    // The extracted scene file was rewritten too, so reading it directly also gives dir/res.
    ASSERT_TRUE(again.read(text(dir / "pack.ksx")));
    EXPECT_EQ(again.findNode("wood")["dir"].asString(), text(dir / "res"));
    (void)image;
}

// Reading an archive extracts it beside itself: every file there that held other content is
// named once; a file that already held the archive's content is not.
TEST_F(SceneFilesTest, ReadingAnArchiveNamesTheFilesItReplaced) {
    // Two textures with distinct contents, so one extracted copy can differ from the file on disk
    // and the other can match it.
    for (const char* name : {"wood", "stone"}) {
        dir.write(std::string("maps/") + name + ".png", std::string(name) + " grain");
        ks::Node texture = scene.createNode("fileTexture", name, "");
        texture["dir"] = text(dir / "maps");
        texture["file"] = name;
        texture["ext"] = ".png";
    }
    ASSERT_TRUE(scene.write(text(dir / "work.ksz")));
    // After the save, the extraction targets are prepared. work.ksx and res/wood.png now hold
    // other content; res/stone.png already holds the archive's own bytes.
    dir.write("work.ksx", "# an unrelated scene\nsphere mine;\n");
    dir.write("res/wood.png", "my own wood");
    dir.write("res/stone.png", "stone grain");
    log.clear();

    ks::Scene copy = newScene();
    ASSERT_TRUE(copy.read(text(dir / "work.ksz")));
    std::vector<std::string> named;
    for (const std::string& line : log.texts(zr::LogType::Warning))
        if (line.find("replaced an existing file with different content") != std::string::npos) named.push_back(line);
    // Exactly two warnings: the scene file and wood.png. stone.png matched, so it is not named.
    ASSERT_EQ(named.size(), 2u);
    EXPECT_TRUE(contains(named, "/work.ksx"));
    EXPECT_TRUE(contains(named, "/res/wood.png"));
    EXPECT_FALSE(contains(named, "stone"));
    // The differing file is overwritten with the archive's content. "mine" is absent because the
    // extracted work.ksx replaced the unrelated scene.
    EXPECT_EQ(fileText(dir / "res/wood.png"), "wood grain");
    EXPECT_TRUE(copy.findNode("stone"));
    EXPECT_FALSE(copy.findNode("mine"));
}

// ---- Reading ----

TEST_F(SceneFilesTest, ReadFailuresSayWhy) {
    const std::string notes = dir.write("notes.txt");
    EXPECT_FALSE(scene.read(text(dir / "missing.ksa")));
    EXPECT_FALSE(scene.read(text(notes)));
    // The third line lacks a node name, so parsing stops there after "ball" has already been made.
    const std::string damaged = dir.write("damaged.ksa", "# kesto scene\nsphere ball;\nsphere ;\n");
    // Even a failed read returns the world node. lastReadSucceeded is the only sign of the
    // failure.
    ks::Node world = scene.read(text(damaged));
    // The content read before the error stays, and the world node answers as usual; the
    // scene tells that the read failed.
    EXPECT_TRUE(world);
    EXPECT_TRUE(scene.findNode("ball"));
    EXPECT_FALSE(scene.lastReadSucceeded());
    const auto errors = log.texts(zr::LogType::Error);
    EXPECT_TRUE(contains(errors, "File not found: " + dir / "missing.ksa"));
    EXPECT_TRUE(contains(errors, "Cannot read unsupported file format: " + notes));
    EXPECT_TRUE(contains(errors, "PARSE ERROR"));
}

TEST_F(SceneFilesTest, MergingKeepsTheSceneAndItsHeader) {
    ks::Node mine = scene.createNode("sphere", "mine", "");
    // Parsing into the scene gives it a header comment of its own, which the merging read must
    // keep.
    ASSERT_TRUE(scene.parse("# a note of mine\nsphere other;"));
    scene.setLocation(text(dir / "mine.ksx"));
    const std::string theirs = dir.write("theirs.ksa", "# kesto scene\n# version: 20260424\n# time: then\n"
                                                       "# their comment\nsphere theirs;\n");
    const StringVector comments = scene.fileComments().dup();
    const String time = scene.fileTime();
    // A merging read returns false here because the file has no world node, and none is made. The
    // scene keeps its own nodes, location, time and comments, and gains "theirs".
    EXPECT_FALSE(scene.read(text(theirs), true));  // no world node: none is made
    EXPECT_TRUE(scene.findNode("mine"));
    EXPECT_TRUE(scene.findNode("theirs"));
    EXPECT_EQ(scene.location(), text(dir / "mine.ksx"));
    EXPECT_EQ(scene.fileTime(), time);
    EXPECT_EQ(texts(scene.fileComments()), texts(comments));

    // Without merging the file replaces the nodes and the header.
    EXPECT_TRUE(scene.read(text(theirs)));
    EXPECT_FALSE(scene.findNode("mine"));
    EXPECT_EQ(scene.fileTime(), "then");
    EXPECT_EQ(scene.location(), text(theirs));
    (void)mine;
}

TEST_F(SceneFilesTest, CamerasAndSensorsAreRaisedToTheirMinimums) {
    // The camera at 20 × 1080.4 is below the minimum width. "fine" is above the minimums in both
    // directions. The sensor's zero width is below its minimum.
    const std::string path = dir.write("small.ksa",
                                       "# kesto scene\n# version: 20260424\n"
                                       "camera cam:\n.resolution = vec2(20, 1080.4);\n"
                                       "camera fine:\n.resolution = vec2(640, 480);\n"
                                       "sensor chip:\n.size = vec2(0, 24);\n");
    ASSERT_TRUE(scene.read(text(path)));
    // The width is raised to 32, and 1080.4 becomes 1080; the warning also prints 1080 for the
    // height.
    EXPECT_EQ(scene.findNode("cam")["resolution"].asVec2(), (zr::math::Vec2{32, 1080}));
    EXPECT_EQ(scene.findNode("fine")["resolution"].asVec2(), (zr::math::Vec2{640, 480}));
    // A sensor width of 0 is raised to 0.001; the height of 24 is kept.
    EXPECT_EQ(scene.findNode("chip")["size"].asVec2(), (zr::math::Vec2{0.001, 24}));
    const auto warnings = log.texts(zr::LogType::Warning);
    EXPECT_TRUE(contains(warnings, "Correcting camera 'cam' resolution from 20 x 1080 to minimum of 32 x 32."));
    // A node needing no correction gets no warning at all.
    EXPECT_FALSE(contains(warnings, "'fine'"));
    EXPECT_TRUE(contains(warnings, "Correcting sensor 'chip' size from 0.000000 x 24.000000"));
}

TEST_F(SceneFilesTest, OlderFilesAreUpgradedOnRead) {
    // The upgrade runs the steps for the version the header names (here the bump strength in
    // percent before 20200520 and the old dome projection names before 20241015); the scene
    // then reports the current version. A merging read leaves the nodes it found alone.
    const struct {
        const char* version;
        double strength;
        const char* projection;
    } rows[] = {
        {"20181004", 0.4, "screenFit"},
        {"20191122", 0.4, "screenFit"},
        {"20241014", 40.0, "screenFit"},
        {"20260424", 40.0, "cameraFit"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.version);
        const std::string path = dir.write(std::string("old") + row.version + ".ksa",
                                           std::string("# kesto scene\n# version: ") + row.version +
                                               "\nbumpMap bump:\n.strength = 40.0;\n"
                                               "imageDome dome:\n.projection = \"cameraFit\";\n");
        ks::Scene fresh = newScene();
        ASSERT_TRUE(fresh.read(text(path)));
        EXPECT_NEAR(fresh.findNode("bump")["strength"].asReal(), row.strength, 1e-12);
        EXPECT_EQ(fresh.findNode("dome")["projection"].asString(), row.projection);
        // After any upgrade the scene reports the current version rather than the file's.
        EXPECT_EQ(fresh.fileVersion(), 20260424u);
    }
    ks::Node mine = scene.createNode("bumpMap", "mine", "");
    mine["strength"] = 40.0;
    // The merge upgrades only the nodes it reads: "bump" becomes 0.4, while the existing "mine"
    // keeps 40.
    scene.read(text(dir / "old20181004.ksa"), true);
    EXPECT_TRUE(scene.lastReadSucceeded());
    EXPECT_EQ(scene.findNode("mine")["strength"].asReal(), 40.0);
    EXPECT_NEAR(scene.findNode("bump")["strength"].asReal(), 0.4, 1e-12);
}

// ---- Parsing ----

// Counts every call an observer gets, and the added nodes among them.
class CountingObserver : public ks::SceneObserver {
public:
    // Every callback counts into `calls`; a node added also counts into `added`, through the comma
    // operator.
    void onNodeAdded(ks::Node) override { ++added, ++calls; }
    void onNodeRemoved(ks::Node) override { ++calls; }
    void onNodeRenamed(ks::Node, String) override { ++calls; }
    void onNodeConverted(ks::Node, ks::Node) override { ++calls; }
    void onInputAdded(ks::Input) override { ++calls; }
    void onInputRemoved(ks::Input) override { ++calls; }
    void onInputChanged(ks::Input) override { ++calls; }
    void onInputConnected(ks::Input) override { ++calls; }
    void onBeginEventGroup() override { ++calls; }
    void onEndEventGroup() override { ++calls; }
    void onBeginUndoGroup() override { ++calls; }
    void onEndUndoGroup() override { ++calls; }
    int added = 0;
    int calls = 0;
};

// Each text exercises one kind of statement: plain values, `[*]` appends, a `|=` connection and a
// node reference. Into an empty scene, none of them may notify an observer or leave an undo step.
TEST_F(SceneFilesTest, ParsingIntoAnEmptySceneIsQuiet) {
    // Values, elements appended to arrays, connections and references.
    const char* texts[] = {
        "sphere a;\na.radius = 2.0;\nsphere c;\nc.radius = 3.0;",
        "xform a;\ntexform t;\na.children[*] = t;\na.children[*] = t;",
        "number a;\nnumber n;\na.list[2] = 1;\na.value |= n.outValue;\na.ref = n;",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        ks::Scene empty = newScene();
        empty.enableUndo();
        CountingObserver quiet;
        empty.subscribe(&quiet);
        ASSERT_TRUE(empty.parse(text));
        EXPECT_EQ(quiet.calls, 0);
        EXPECT_EQ(empty.undoList().size(), 0u);
        empty.unsubscribe(&quiet);
    }
    CountingObserver observer;
    scene.subscribe(&observer);
    // The quiet path holds only for an empty scene. Once nodes exist, a parse notifies observers,
    // reports one added node and records one undo step.
    ASSERT_EQ(scene.nodeCount(), 0u);
    ASSERT_TRUE(scene.parse(texts[0]));
    EXPECT_EQ(observer.calls, 0);
    EXPECT_EQ(scene.undoList().size(), 0u);
    EXPECT_EQ(scene.findNode("c")["radius"].asReal(), 3.0);
    ASSERT_TRUE(scene.parse("sphere b;"));
    EXPECT_EQ(observer.added, 1);
    EXPECT_GT(observer.calls, 1);
    EXPECT_EQ(scene.undoList().size(), 1u);
    scene.unsubscribe(&observer);
}

// ---- Importing ----

class ProgressLog : public ks::SceneProgress {
public:
    // Records each report in call order, so tests can check the first message and the number of
    // reports.
    void onProgress(String message, double fraction) override {
        messages.emplace_back(message.buf());
        fractions.push_back(fraction);
    }
    std::vector<std::string> messages;
    std::vector<double> fractions;
};

TEST_F(SceneFilesTest, ImportingAFragmentIsOneUndoStep) {
    scene.createNode("sphere", "ball", "");
    // The scene's global node must already exist before the import; clearUndo then makes the
    // import the only undo step.
    scene.global(true);  // an import hands the scene's global settings to its read
    scene.clearUndo();
    const uint64_t before = scene.nodeCount();
    // The fragment carries a global, a state and a world over a sphere that is also named "ball".
    // The result is the imported world.
    ks::Node result = scene.import("global global:\n.states[0] = state;\nstate state:\n.world = world;\n"
                                   "xform world:\n.children[0] = ball;\nsphere ball:\n.radius = 3.0;\n");
    ASSERT_TRUE(result);
    EXPECT_EQ(result.type(), "xform");
    EXPECT_EQ(scene.undoList().size(), 1u);
    EXPECT_EQ(texts(scene.undoList()), std::vector<std::string>{"Import fragment."});
    // The imported ball got a name of its own, and the imported world holds it.
    ks::Node copy = result["children"][uint64_t(0)].asNode();
    ASSERT_TRUE(copy);
    // The imported ball clashes with the existing one, so it is renamed; the world's child refers
    // to the renamed copy.
    EXPECT_NE(copy.name(), "ball");
    EXPECT_EQ(copy["radius"].asReal(), 3.0);
    EXPECT_GT(scene.nodeCount(), before);
    copy = ks::Node();
    result = ks::Node();
    // Undoing the single step removes every imported node, bringing the count back to what it was.
    ASSERT_TRUE(scene.undo());
    EXPECT_EQ(scene.nodeCount(), before);
}

TEST_F(SceneFilesTest, ImportingSkipsTheSceneTopAndReportsProgress) {
    std::string fragment = "global global:\n.states[0] = state;\nstate state;\n";
    // 250 nodes make the import long enough to report progress more than a hundred times.
    for (int i = 0; i < 250; ++i) fragment += "sphere s" + std::to_string(i) + ";\n";
    ProgressLog progress;
    // No world node in the fragment: nothing stands for the import, but its nodes are in.
    EXPECT_FALSE(scene.import(text(fragment), &progress));
    EXPECT_TRUE(scene.findNode("s249"));
    // The scene's own global node (made to hand its settings to the read), never the imported one.
    EXPECT_EQ(scene.nodes("global").size(), 1u);
    EXPECT_EQ(scene.nodes("state").size(), 0u);
    ASSERT_FALSE(progress.fractions.empty());
    EXPECT_EQ(progress.messages[0], "Merging nodes");
    EXPECT_EQ(progress.fractions[0], 0.0);
    EXPECT_GT(progress.fractions.size(), 100u);

    ProgressLog small;
    EXPECT_FALSE(scene.import("sphere tiny;", &small));
    // A one-node import sends a single report, with fraction -1.0, instead of a sequence of
    // fractions.
    EXPECT_EQ(small.fractions, std::vector<double>{-1.0});
    // A parse error fails the import and clears lastReadSucceeded. Empty text also returns no
    // node.
    EXPECT_FALSE(scene.import("sphere ;"));
    EXPECT_FALSE(scene.lastReadSucceeded());
    EXPECT_FALSE(scene.import(""));
}

TEST_F(SceneFilesTest, ImportingAFileNamesTheResultAndKeepsItsLinks) {
    ks::Scene source = newScene();
    buildBall(source);
    ASSERT_TRUE(source.write(text(dir / "parts.ksx")));
    // A node named "paint" already exists, so the imported material must be renamed while its
    // connection to checker survives.
    scene.createNode("quickMaterial", "paint", "");  // the imported paint gets another name

    ks::Node result = scene.import(text(dir / "parts.ksx"));
    ASSERT_TRUE(result);
    // A file import's result takes the file name as its display name, and the undo step reads
    // "Import file.".
    EXPECT_EQ(result.displayName(), "parts.ksx");
    EXPECT_EQ(texts(scene.undoList()).front(), "Import file.");
    ks::Node ball = scene.findNode("ball");
    ASSERT_TRUE(ball);
    ks::Node material = scene.findNode("ballXf")["material"].asNode();
    ASSERT_TRUE(material);
    EXPECT_NE(material.name(), "paint");
    EXPECT_EQ(material["color"].output().node().name(), "checker");
}

// ---- Saving without harm ----

// Files may grow to `bytes` at most while the object lives; a write past that fails.
class FileSizeLimit {
public:
    // Lowers only the soft file-size limit, keeping the old hard limit. SIGXFSZ is ignored, so a
    // write past the limit fails with an error instead of ending the process. The limit covers
    // every file the process writes, so it is kept in narrow scopes.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit and the signal handler, so later tests can write files of any size again.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    sighandler_t m_oldHandler;
};

TEST_F(SceneFilesTest, AFailedSaveLeavesThePreviousFile) {
    buildBall(scene);
    for (const char* name : {"keep.ksa", "keep.ksx"}) {
        const std::string path = dir / name;
        ASSERT_TRUE(scene.write(text(path)));
        const std::string before = fileText(path);
        // Two hundred unnamed spheres make the next save far larger than the old file plus the 64
        // spare bytes, so it must hit the limit.
        for (int i = 0; i < 200; ++i) scene.createNode("sphere", "", "");
        {
            const FileSizeLimit full(before.size() + 64);
            EXPECT_FALSE(scene.write(text(path))) << name;
        }
        // The failed save must leave the earlier file byte for byte.
        EXPECT_TRUE(fileText(path) == before) << name;
    }
    // An archive whose resources do not fit keeps the previous archive too.
    std::string noise(1 << 20, '\0');
    uint32_t state = 12345;
    // A linear congruential generator fills 1 MiB with pseudo-random bytes that zip cannot shrink
    // much. The archive therefore exceeds the 256 KiB limit below.
    for (char& c : noise) c = static_cast<char>((state = state * 1664525u + 1013904223u) >> 24);
    const std::string big = dir.write("maps/big.png", noise);
    ks::Node texture = scene.createNode("fileTexture", "big", "");
    texture["dir"] = text(dir / "maps");
    texture["file"] = "big";
    texture["ext"] = ".png";
    // The earlier scene file is copied under the archive's name so there is a previous file whose
    // bytes must survive.
    ASSERT_TRUE(std::filesystem::copy_file(dir / "keep.ksx", dir / "old.ksz"));
    const std::string before = fileText(dir / "old.ksz");
    {
        const FileSizeLimit full(256 * 1024);
        EXPECT_FALSE(scene.write(text(dir / "old.ksz")));
    }
    EXPECT_TRUE(fileText(dir / "old.ksz") == before);
    (void)big;
}

TEST_F(SceneFilesTest, SavesRecordTheNodeLibraries) {
    buildBall(scene);
    const uint64_t undoSteps = scene.undoList().size();
    ASSERT_TRUE(scene.write(text(dir / "libs.ksa")));
    // Saving adds an entry for the loaded node libraries to global.nodeLibs without adding an undo
    // step, and the text file lists them.
    ks::Input libs = scene.global()["nodeLibs"];
    ASSERT_EQ(libs.inputCount(), 1u);
    EXPECT_EQ(libs[uint64_t(0)]["sdkVersion"].asString(), "26.4.0.0");
    EXPECT_FALSE(libs[uint64_t(0)]["hash"].asString().isEmpty());
    EXPECT_EQ(scene.undoList().size(), undoSteps);
    EXPECT_TRUE(contains({fileText(dir / "libs.ksa")}, "nodeLibs"));
}

// ---- Resume files ----

class ResumeFilesTest : public SceneFilesTest {
protected:
    void SetUp() override {
        SceneFilesTest::SetUp();
        // A beauty pass set to resume by name, with output going to the test's own folder, is what
        // the resume paths are computed from.
        ks::Node settings = scene.settings(true);
        pass = scene.createNode("beautyPass", "beauty", "");
        pass["resume"] = "byName";
        settings["beautyPass"].setNode(pass);
        settings["outputDir"] = text(out.path());
    }
    void TearDown() override {
        // Drops the fixture's handle to the pass so no handle to a scene node outlives the base
        // teardown.
        pass = ks::Node();
        SceneFilesTest::TearDown();
    }

    // A resume file that the beauty pass may continue, `iterations` far.
    static void writeKsi(const String& path, uint64_t iterations) {
        zr::kesto_sdk::ksxtest::KsxBytes b;
        // Header fields of a resume file. The iteration count sits at byte 19 (3 magic bytes, then
        // two 8-byte fields), and the other fields are fixed.
        b.raw("KSI", 3).u64(7).u64(0).u64(iterations).u32(0).u32(0).u32(1920).u32(1080).f32(1).f32(0).u32(0).u32(1).u64(0);
        zr::kesto_sdk::ksxtest::writeBytes(path.buf(), b.bytes);
    }
    static uint64_t iterationsOf(const String& path) {
        const auto bytes = zr::kesto_sdk::ksxtest::readBytes(path.buf());
        // A file shorter than 27 bytes, or a missing one, reads as 0 iterations.
        if (bytes.size() < 27) return 0;
        uint64_t v = 0;
        // Builds a little-endian value from bytes 19 to 26. For 800 (0x320), byte 19 holds 0x20
        // and byte 20 holds 0x03.
        for (int i = 7; i >= 0; --i) v = (v << 8) | bytes[19 + i];
        return v;
    }

    zr::test::ScratchDir out;
    ks::Node pass;
};

TEST_F(ResumeFilesTest, PathsOfTheResumeFiles) {
    scene.setLocation(text(dir / "car.ksx"));
    const String ksi = scene.ksiPath(pass);
    EXPECT_TRUE(ksi.endsWith(".ksi"));
    EXPECT_EQ(scene.ksiTempPath(pass), ksi + ".tmp");
    // With no pass, the path falls in the user folder's output directory instead of the configured
    // outputDir.
    EXPECT_EQ(scene.ksiPath(ks::Node()), text(user / "output/temp.ksi"));
    ks::Node other = scene.createNode("sphere", "notAPass", "");
    // Asking whether a non-pass can resume just answers false and logs nothing. Asking for its
    // path logs an error.
    EXPECT_FALSE(scene.canResumeKsi(other));
    EXPECT_FALSE(contains(log.texts(zr::LogType::Error), "notAPass"));
    scene.ksiPath(other);
    EXPECT_TRUE(contains(log.texts(zr::LogType::Error), "Computing KSI path for non-beauty pass notAPass."));
}

TEST_F(ResumeFilesTest, AMoveTakesTheMostAdvancedResumeFile) {
    ASSERT_TRUE(scene.write(text(dir / "old.ksx")));
    const String oldKsi = scene.ksiPath(pass), oldTemp = scene.ksiTempPath(pass);
    writeKsi(oldKsi, 500);
    writeKsi(oldTemp, 800);
    EXPECT_TRUE(scene.canResumeKsi(pass));
    // Saving under a new name gives new resume paths. The further of the two old files (800 over
    // 500) is copied there, the old resume file stays, and the old temporary file is removed.
    ASSERT_TRUE(scene.write(text(dir / "new.ksx")));
    const String newKsi = scene.ksiPath(pass);
    ASSERT_NE(newKsi, oldKsi);
    EXPECT_EQ(iterationsOf(newKsi), 800u);
    EXPECT_EQ(iterationsOf(oldKsi), 500u);  // the old resume file stays
    EXPECT_FALSE(std::filesystem::exists(oldTemp.buf()));
    EXPECT_FALSE(std::filesystem::exists(scene.ksiTempPath(pass).buf()));
}

TEST_F(ResumeFilesTest, ASaveInPlaceKeepsTheFurtherFile) {
    ASSERT_TRUE(scene.write(text(dir / "here.ksx")));
    const String ksi = scene.ksiPath(pass), temp = scene.ksiTempPath(pass);
    writeKsi(ksi, 500);
    writeKsi(temp, 800);
    // Saving in place keeps whichever file is further along and always removes the temporary file:
    // 800 replaces 500, and a later 100 loses to 800.
    ASSERT_TRUE(scene.write(text(dir / "here.ksx")));
    EXPECT_EQ(iterationsOf(ksi), 800u);
    EXPECT_FALSE(std::filesystem::exists(temp.buf()));

    writeKsi(temp, 100);
    ASSERT_TRUE(scene.write(text(dir / "here.ksx")));
    EXPECT_EQ(iterationsOf(ksi), 800u);
    EXPECT_FALSE(std::filesystem::exists(temp.buf()));
}

TEST_F(ResumeFilesTest, AFailedSaveMovesNothing) {
    ASSERT_TRUE(scene.write(text(dir / "old.ksx")));
    const String oldKsi = scene.ksiPath(pass);
    writeKsi(oldKsi, 500);
    // The folder does not exist, so the save fails before anything moves: location and resume file
    // stay as they were.
    EXPECT_FALSE(scene.write(text(dir / "missing/new.ksx")));
    EXPECT_EQ(scene.location(), text(dir / "old.ksx"));
    EXPECT_EQ(iterationsOf(oldKsi), 500u);
    EXPECT_TRUE(contains(log.texts(zr::LogType::Error), "failed to open file for writing: " + dir / "missing/new.ksx"));
}

// ---- The preview scene ----

TEST_F(SceneFilesTest, ThePreviewSceneIsMadeOnceAndReused) {
    const String path = ks::previewPath();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.endsWith(".ksx"));
    // The preview scene lives under the user folder's "preview/" folder and reads back with its
    // five nodes and an image dome.
    EXPECT_EQ(std::string(path.buf()).rfind(user / "preview/", 0), 0u);
    ks::Scene preview = newScene();
    ASSERT_TRUE(preview.read(path));
    for (const char* name : {"ball", "ground", "dome", "camera", "preview"}) EXPECT_TRUE(preview.findNode(name)) << name;
    EXPECT_EQ(preview.environment().type(), "imageDome");
    EXPECT_TRUE(preview.missingResources().size() == 0);

    // Once made, the scene file is the answer, without the archive.
    std::filesystem::remove(std::filesystem::path(path.buf()).replace_extension(".ksz"));
    EXPECT_EQ(ks::previewPath(), path);
}

TEST_F(SceneFilesTest, APreviewFolderThatCannotBeWrittenIsReported) {
    // A folder where the archive should go stands in for a place the library may not write.
    const std::string archive =
        user.mkdir("preview/preview-" + std::string(zr::kestoSdkVersion().toString().buf()) + ".ksz");
    EXPECT_EQ(ks::previewPath(), "");
    EXPECT_TRUE(contains(log.texts(zr::LogType::Error), "Unable to find preview KSZ: failed to"));
    (void)archive;
}

}  // namespace
