// The scene's headers come first: the node library's class would hide names they use.
#include "kesto_sdk/nodes/NodeHooks.h"
#include "kesto_sdk/scene/Scene.h"
#include "kesto_sdk/scene/SceneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/platform/DynamicLibrary.h"
#include "core/platform/Environment.h"
#include "core/platform/LogCapture.h"
#include "core/platform/Path.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/defs/KndMessages.h"
#include "kesto_sdk/nodes/LibInfo.h"
#include "kesto_sdk/nodes/Node.h"
#include "tests/core/platform/ScratchDir.h"
#include "tests/kesto_sdk/defs/BuiltInInventory.h"

namespace {

namespace fs = std::filesystem;
using zr::String;
using zr::StringVector;
using zr::kesto_sdk::interfaces::ILibInfo;
using zr::kesto_sdk::interfaces::INode;
using zr::test::ProcessLogCapture;
using SceneRef = zr::RefersTo<zr::kesto_sdk::impl::Scene>;
namespace impl = zr::kesto_sdk::impl;

const std::string kFixtures = KESTO_SCENE_FIXTURES;
const std::string kNativeLibs = KESTO_SCENE_LIBS;

std::vector<std::string> texts(const StringVector& v) {
    std::vector<std::string> out;
    for (uint64_t i = 0; i < v.size(); ++i) out.emplace_back(v[i].buf());
    return out;
}

std::vector<std::string> ofType(const zr::test::LogCapture& log, zr::LogType type) {
    std::vector<std::string> out;
    for (const auto& [t, text] : log.messages())
        if (t == type) out.push_back(text);
    return out;
}
std::vector<std::string> errors(const zr::test::LogCapture& log) { return ofType(log, zr::LogType::Error); }
std::vector<std::string> warnings(const zr::test::LogCapture& log) { return ofType(log, zr::LogType::Warning); }
std::vector<std::string> infos(const zr::test::LogCapture& log) { return ofType(log, zr::LogType::Info); }

SceneRef newScene() { return SceneRef(static_cast<impl::Scene*>(impl_createScene())); }

// True once the scene makes real node definitions and the definition reader reads documents:
// only then can definitions load. Asked before a test captures the log, since the probe may
// log the reader's failure.
bool readerReady() {
    static const bool ready = [] {
        if (!impl::nodeHooks()) return false;
        SceneRef scene = newScene();
        if (!scene->loadDefs(String("load-core-nodes-only"))) return false;
        return impl::Node::fromInterface(scene->findDef(String("node"))) != nullptr;
    }();
    return ready;
}

// Sets environment variables for a test and puts the earlier values back at its end.
class EnvScope {
public:
    EnvScope& set(const char* name, const std::string& value) {
        m_saved.emplace_back(name, zr::os::getEnv(String(name)));
        zr::os::setEnv(String(name), String(value.c_str()), true);
        return *this;
    }
    ~EnvScope() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) zr::os::setEnv(String(it->first.c_str()), it->second, true);
    }

private:
    std::vector<std::pair<std::string, String>> m_saved;
};

// A definition file of a library with `prefix`, declaring one type "<prefix>Thing".
std::string kndText(const std::string& prefix) {
    return "// " + prefix + "\n{\n  \"libInfo\": {\"name\": \"" + prefix + "\", \"prefix\": \"" + prefix +
           "\", \"version\": \"1.0\", \"sdkVersion\": \"26.4\"},\n  \"" + prefix +
           "Thing\": {\"inputs\": {\"size\": {\"type\": \"real\", \"value\": 1.0}}}\n}\n";
}

std::string canonical(const std::string& path) { return zr::Path::canonical(String(path.c_str())).buf(); }

// Every scene, library object, node and fake node made in a test is gone at its end. Tests
// that need a scene with definitions before the reader works get them from the fake node
// implementation, installed only while no real one is.
class SceneLoadingTest : public testing::Test {
protected:
    void TearDown() override {
        m_fakes.reset();
        EXPECT_EQ(impl::Scene::liveCount(), m_scenes);
        EXPECT_EQ(impl::LibInfo::liveCount(), m_libs);
        EXPECT_EQ(impl::Node::liveCount(), m_nodes);
        EXPECT_EQ(zr::kesto_sdk::fakes::FakeNode::live().load(), m_fakeNodes);
    }

    // Gives `scene` one definition of its own, so that it counts as having definitions.
    void giveDefinition(const SceneRef& scene) {
        if (!impl::nodeHooks()) m_fakes.emplace();
        ASSERT_NE(scene->defineNode(String("loadingProbe")), nullptr);
    }

    // The fixture nodes directory copied into a scratch directory, with the native fixtures
    // under the names "cherry.knl" (full), "dusty.knl" (no definition text) and "fig.knl" (no
    // library at all).
    std::string nodesDir() {
        const std::string dir = m_scratch.mkdir("nodes");
        for (const auto& entry : fs::directory_iterator(kFixtures + "/nodes"))
            fs::copy_file(entry.path(), dir + "/" + entry.path().filename().string());
        fs::copy_file(kNativeLibs + "/scene_lib_full.knl", dir + "/cherry.knl");
        fs::copy_file(kNativeLibs + "/scene_lib_noknd.knl", dir + "/dusty.knl");
        m_scratch.write("nodes/fig.knl", "not a shared object\n");
        return dir;
    }

    zr::test::ScratchDir m_scratch;

private:
    std::optional<zr::kesto_sdk::fakes::FakeNodes> m_fakes;  // before any scene: it outlives them
    int64_t m_scenes = impl::Scene::liveCount();
    int64_t m_libs = impl::LibInfo::liveCount();
    int64_t m_nodes = impl::Node::liveCount();
    int64_t m_fakeNodes = zr::kesto_sdk::fakes::FakeNode::live().load();
};

// ---- Argument forms and the built-in definitions ----

TEST_F(SceneLoadingTest, LoadNoneLoadsNothing) {
    SceneRef scene = newScene();
    ProcessLogCapture log;
    EXPECT_TRUE(scene->loadDefs(String("load-none")));
    EXPECT_EQ(scene->defCount(), 0u);
    EXPECT_TRUE(scene->libPaths().empty());
    EXPECT_TRUE(log.messages().empty());
}

// No library loads into a scene without definitions; loadDefs tries the built-in ones first
// and loads nothing else when they fail.
TEST_F(SceneLoadingTest, BuiltInDefinitionsComeFirst) {
    const bool ready = readerReady();
    const std::string path = m_scratch.write("first.knd", kndText("first"));
    SceneRef scene = newScene();
    {
        ProcessLogCapture log;
        EXPECT_FALSE(scene->loadDefsInternal(String(path.c_str())));
        EXPECT_EQ(errors(log), std::vector<std::string>{"You must load default nodes before attempting to load '" + path + "'."});
        EXPECT_TRUE(scene->libPaths().empty());
    }
    ProcessLogCapture log;
    EXPECT_EQ(scene->loadDefs(String(path.c_str())), ready);
    if (ready) {
        EXPECT_EQ(texts(scene->libPaths()), (std::vector<std::string>{"kesto_nodes.knd", canonical(path)}));
        EXPECT_TRUE(errors(log).empty());
    } else {
        // The built-in library stays in the map although its definitions could not be read.
        EXPECT_EQ(texts(scene->libPaths()), std::vector<std::string>{"kesto_nodes.knd"});
        ASSERT_FALSE(errors(log).empty());
        EXPECT_EQ(errors(log).back(), "Failed to parse node defs from kesto_nodes.knd.");
    }
}

// The library object of a key is made once and then handed out again; an empty key is refused.
TEST_F(SceneLoadingTest, CreateLibInfoKeepsOneLibraryPerKey) {
    const std::string path = m_scratch.write("keyed.knd", kndText("keyed"));
    SceneRef scene = newScene();
    ILibInfo* first = nullptr;
    ILibInfo* second = nullptr;
    EXPECT_TRUE(scene->createLibInfo(String(kndText("keyed").c_str()), String(path.c_str()), first));
    EXPECT_TRUE(scene->createLibInfo(String(), String(path.c_str()), second));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(first->ok());
    EXPECT_EQ(texts(scene->libPaths()), std::vector<std::string>{path});

    ProcessLogCapture log;
    EXPECT_FALSE(scene->createLibInfo(String("{}"), String(), second));
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(errors(log), std::vector<std::string>{"Cannot to generate LibInfo for an empty path."});
    EXPECT_EQ(scene->libPaths().size(), 1u);
}

// Failures before the library object is made leave nothing behind: the next call tries again
// and fails alike.
TEST_F(SceneLoadingTest, FailuresBeforeTheLibraryObjectAreTriedAgain) {
    const std::string missing = m_scratch / "missing.knd";
    const std::string wrongType = m_scratch.write("defs.json", kndText("wrong"));
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {missing, "Nodelib not found: " + missing + "."},
        {wrongType, "Unsupported nodelib file type (must be .knl or .knd): " + wrongType},
    };
    SceneRef scene = newScene();
    giveDefinition(scene);
    for (const auto& c : cases) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            ProcessLogCapture log;
            EXPECT_FALSE(scene->loadDefs(String(c.path.c_str()))) << c.path;
            EXPECT_EQ(errors(log), std::vector<std::string>{c.error});
        }
    }
    EXPECT_TRUE(scene->libPaths().empty());
}

// A library that its object refuses stays in the map with its status, and is not tried again.
TEST_F(SceneLoadingTest, ARefusedLibraryStaysInTheMapAndIsNotTriedAgain) {
    const std::string path = m_scratch.write("damaged.knd", "{\"libInfo\": {\"version\": \"1.0\", \"sdkVersion\": \"26.4\"}}");
    SceneRef scene = newScene();
    giveDefinition(scene);
    {
        ProcessLogCapture log;
        EXPECT_FALSE(scene->loadDefs(String(path.c_str())));
        EXPECT_EQ(errors(log), (std::vector<std::string>{"Nodelib load error: KND libInfo missing required attrs: prefix",
                                                          "Failed to load " + path + "."}));
    }
    ILibInfo* library = scene->libInfo(String(path.c_str()));
    ASSERT_NE(library, nullptr);
    EXPECT_FALSE(library->ok());
    EXPECT_EQ(std::string(library->status().buf()), "KND libInfo missing required attrs: prefix");

    const int64_t libraries = impl::LibInfo::liveCount();
    ProcessLogCapture log;
    EXPECT_FALSE(scene->loadDefs(String(path.c_str())));
    EXPECT_EQ(errors(log), std::vector<std::string>{"Failed to load " + path + "."});
    EXPECT_EQ(impl::LibInfo::liveCount(), libraries);
    EXPECT_EQ(scene->libInfo(String(path.c_str())), library);
}

// A native library without usable definition text fails in its library object, after saying
// what was wrong with the text.
TEST_F(SceneLoadingTest, NativeLibrariesWithoutDefinitionText) {
    const std::string blank = m_scratch / "blank.knl";
    const std::string noText = m_scratch / "notext.knl";
    const std::string notLibrary = m_scratch.write("plain.knl", "plain text\n");
    fs::copy_file(kNativeLibs + "/scene_lib_blank.knl", blank);
    fs::copy_file(kNativeLibs + "/scene_lib_noknd.knl", noText);
    SceneRef scene = newScene();
    giveDefinition(scene);
    const struct {
        std::string path;
        std::string first;  // the first error, up to its length
    } cases[] = {
        {blank, "Blank text returned by kndText() in " + blank},
        {noText, "Failed to find kndText() function in " + noText},
        {notLibrary, "Failed to open " + notLibrary + " [error: "},
    };
    for (const auto& c : cases) {
        ProcessLogCapture log;
        EXPECT_FALSE(scene->loadDefs(String(c.path.c_str()))) << c.path;
        const std::vector<std::string> seen = errors(log);
        ASSERT_EQ(seen.size(), 3u) << c.path;
        EXPECT_EQ(seen[0].substr(0, c.first.size()), c.first);
        EXPECT_EQ(seen[1].substr(0, 20), "Nodelib load error: ");
        EXPECT_EQ(seen[2], "Failed to load " + c.path + ".");
        EXPECT_NE(scene->libInfo(String(c.path.c_str())), nullptr) << c.path;
    }
    EXPECT_EQ(scene->libPaths().size(), 3u);
}

// While a library loads, nothing is recorded for undo and no observer hears of it; undo and
// events come back as they were.
TEST_F(SceneLoadingTest, LoadingIsQuietAndRestoresUndoAndEvents) {
    const std::string path = m_scratch.write("quiet.knd", kndText("quiet"));
    for (const bool undoOn : {true, false}) {
        SceneRef scene = newScene();
        giveDefinition(scene);
        zr::kesto_sdk::fakes::EventLog events;
        scene->subscribe(&events);
        if (undoOn) scene->enableUndo();
        scene->disableEvents();
        scene->loadDefs(String(path.c_str()));
        EXPECT_FALSE(scene->eventsEnabled());
        scene->enableEvents();
        EXPECT_TRUE(scene->eventsEnabled());
        EXPECT_EQ(scene->undoEnabled(), undoOn);
        EXPECT_TRUE(scene->undoList().empty());
        EXPECT_TRUE(events.take().empty());
        EXPECT_FALSE(scene->defining);
        scene->unsubscribeAll();
    }
}

// ---- The nodes directory ----

TEST_F(SceneLoadingTest, WithoutANodesDirectoryOnlyTheDebugSwitchSaysSo) {
    EnvScope env;
    env.set("KESTO_NODES_DIR", "").set("KESTO_USER_DIR", m_scratch.mkdir("user"));
    SceneRef scene = newScene();
    giveDefinition(scene);
    for (const char* debug : {"0", "1", ""}) {
        env.set("KESTO_DEBUG_NODE_LOADING", debug);
        ProcessLogCapture log;
        EXPECT_TRUE(scene->loadDefs(String()));
        const std::vector<std::string> expected =
            std::string(debug) == "1" ? std::vector<std::string>{"No 'nodes' dir found, not loading any 3rd party nodes."}
                                      : std::vector<std::string>{};
        EXPECT_EQ(warnings(log), expected) << debug;
        EXPECT_TRUE(errors(log).empty());
    }
    EXPECT_TRUE(scene->libPaths().empty());
}

// The nodes directory loads in the order of its listing: ".knd" and ".knl" files whatever the
// case of their extension, nothing else. A file that fails does not stop the others, and the
// answer is true. A second load adds nothing.
TEST_F(SceneLoadingTest, NodesDirectoryLoadsInListingOrder) {
    const bool ready = readerReady();
    const std::string dir = nodesDir();
    EnvScope env;
    env.set("KESTO_NODES_DIR", dir).set("KESTO_DEBUG_NODE_LOADING", "1");
    SceneRef scene = newScene();
    if (ready) {
        ASSERT_TRUE(scene->loadDefs(String("load-core-nodes-only")));
    } else {
        giveDefinition(scene);
    }
    const std::string apple = dir + "/Apple.knd", banana = dir + "/banana.KND", cherry = dir + "/cherry.knl",
                      damaged = dir + "/damaged.knd", dusty = dir + "/dusty.knl", fig = dir + "/fig.knl";
    {
        ProcessLogCapture log;
        EXPECT_TRUE(scene->loadDefs(String()));
        std::vector<std::string> expectedInfos = {"Loading 3rd party nodes from '" + dir + "'."};
        for (const std::string& path : {apple, banana, cherry, damaged, dusty, fig})
            expectedInfos.push_back("Loading 3rd party nodelib: " + path);
        if (ready)
            for (const std::string& path : {apple, banana, cherry})
                expectedInfos.push_back("Loaded nodelib: " + path.substr(dir.size() + 1) + " (" + path + ")");
        EXPECT_EQ(infos(log), expectedInfos);

        // Until documents can be read, the reader's own message comes before each of the
        // parse failures; only the loader's messages are compared.
        std::vector<std::string> expectedErrors;
        if (!ready)
            for (const std::string& path : {apple, banana, cherry})
                for (const std::string& line :
                     {"Failed to parse node defs from " + path + ".", "Failed to load node defs from " + path})
                    expectedErrors.push_back(line);
        expectedErrors.push_back("Nodelib load error: KND libInfo missing required attrs: prefix");
        expectedErrors.push_back("Failed to load " + damaged + ".");
        expectedErrors.push_back("Failed to load node defs from " + damaged);
        expectedErrors.push_back("Failed to find kndText() function in " + dusty);
        std::vector<std::string> seen = errors(log);
        std::erase_if(seen, [](const std::string& line) { return line.rfind("KND: ", 0) == 0; });
        ASSERT_EQ(seen.size(), expectedErrors.size() + 1);
        EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.end() - 1), expectedErrors);
        EXPECT_EQ(seen.back().substr(0, ("Failed to open " + fig + " [error: ").size()), "Failed to open " + fig + " [error: ");
        EXPECT_TRUE(warnings(log).empty());
    }
    // Libraries that failed in their object or in the reader stay in the map; the files that
    // never became libraries do not.
    const std::vector<std::string> expectedPaths = {"kesto_nodes.knd", apple, banana, cherry, damaged};
    std::vector<std::string> paths = texts(scene->libPaths());
    if (!ready) paths.insert(paths.begin(), "kesto_nodes.knd");
    EXPECT_EQ(paths, expectedPaths);
    if (ready) {
        for (const char* type : {"appleTree", "bananaBunch", "slWidget", "slGadget"})
            EXPECT_NE(scene->findDef(String(type)), nullptr) << type;
        EXPECT_EQ(scene->findDef(String("damagedThing")), nullptr);
    }

    const int64_t libraries = impl::LibInfo::liveCount();
    const uint64_t defs = scene->defCount();
    ProcessLogCapture log;
    EXPECT_TRUE(scene->loadDefs(String()));
    // Only the two files that never became libraries are looked at again.
    EXPECT_EQ(infos(log), (std::vector<std::string>{"Loading 3rd party nodes from '" + dir + "'.",
                                                     "Loading 3rd party nodelib: " + dusty,
                                                     "Loading 3rd party nodelib: " + fig}));
    EXPECT_EQ(impl::LibInfo::liveCount(), libraries);
    EXPECT_EQ(scene->defCount(), defs);
}

// ---- Library queries ----

// The built-in library first, then the others by file name ignoring case, whatever order they
// were loaded in; libInfo finds a library by id or path, exactly.
TEST_F(SceneLoadingTest, LibrariesAreListedByFileNameIgnoringCase) {
    const std::string zulu = m_scratch.write("z/Zulu.knd", kndText("zulu"));
    const std::string alpha = m_scratch.write("y/alpha.knd", kndText("alpha"));
    const std::string mike = m_scratch.write("x/Mike.knd", kndText("mike"));
    SceneRef scene = newScene();
    scene->loadDefs(String("load-core-nodes-only"));  // stays in the map whether or not it is read
    if (scene->defCount() == 0) giveDefinition(scene);
    for (const std::string& path : {zulu, alpha, mike}) scene->loadDefs(String(path.c_str()));

    EXPECT_EQ(texts(scene->libPaths()), (std::vector<std::string>{"kesto_nodes.knd", alpha, mike, zulu}));
    std::vector<std::string> ids;
    for (const std::string& path : {std::string("kesto_nodes.knd"), alpha, mike, zulu}) {
        ILibInfo* library = scene->libInfo(String(path.c_str()));
        ASSERT_NE(library, nullptr) << path;
        ids.emplace_back(library->id().buf());
        EXPECT_EQ(scene->libInfo(library->id()), library) << path;
    }
    EXPECT_EQ(texts(scene->libIDs()), ids);
    EXPECT_EQ(scene->libInfo(String(zr::String(zulu.c_str()).toUpper(true))), nullptr);
    EXPECT_EQ(scene->libInfo(String("nothing")), nullptr);
    EXPECT_EQ(scene->libInfo(String()), nullptr);
}

// ---- With the definition reader at work ----

TEST_F(SceneLoadingTest, CoreNodesDefineEveryTypeTheLibraryReliesOn) {
    if (!readerReady()) GTEST_SKIP() << "definition documents are not read yet";
    zr::kesto_sdk::Scene scene;
    {
        ProcessLogCapture log;
        ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
        EXPECT_TRUE(errors(log).empty());
        EXPECT_TRUE(warnings(log).empty());
    }
    EXPECT_EQ(texts(scene.libPaths()), std::vector<std::string>{"kesto_nodes.knd"});
    INode* root = scene.findDef("node").impl();
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->findInput(String("_libID")), nullptr);
    EXPECT_NE(root->findInput(String("_libPrefix")), nullptr);
    EXPECT_TRUE(root->help(String("en")).startsWith(String("Node is")));

    for (const auto& row : kesto_test::defs::reliedOnTypes()) {
        SCOPED_TRACE(row.type);
        INode* def = scene.findDef(row.type).impl();
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(std::string(def->libPath().buf()), "kesto_nodes.knd");
        std::vector<std::string> bases(row.bases.begin(), row.bases.end());
        EXPECT_EQ(texts(def->bases()), bases);
        INode* node = nullptr;  // made when a member of an object array is asked for
        for (const auto& port : row.inputs) {
            auto* input = def->findInput(String(port.name));
            const std::string name = port.name;
            const size_t dot = name.find('.');
            auto* parent = dot == std::string::npos ? nullptr : def->findInput(String(name.substr(0, dot).c_str()));
            if (!input && parent && parent->isArray(zr::kesto_sdk::AttrType::Object)) {
                // Elements of an object array are made from its template: one is appended on
                // a node of the type.
                if (!node) node = scene.impl()->createNode(String(row.type), String(), String());
                ASSERT_NE(node, nullptr);
                auto* element = node->findInput(String(name.substr(0, dot).c_str()))->appendElement();
                ASSERT_NE(element, nullptr) << port.name;
                for (uint64_t m = 0; m < element->inputCount(); ++m)
                    if (element->input(m)->name() == String(name.substr(dot + 1).c_str())) input = element->input(m);
            }
            ASSERT_NE(input, nullptr) << port.name;
            const impl::TypeWord word = impl::typeWordOf(String(port.word));
            switch (word.kind) {
                case impl::TypeWord::Plain: EXPECT_EQ(input->type(), word.type) << port.name; break;
                case impl::TypeWord::Array: EXPECT_TRUE(input->isArray(word.type)) << port.name; break;
                case impl::TypeWord::Buffer: EXPECT_TRUE(input->isBuffer(word.element)) << port.name; break;
                case impl::TypeWord::Invalid: ADD_FAILURE() << "bad word " << port.word; break;
            }
        }
        for (const auto& port : row.outputs) {
            auto* output = def->output(String(port.name));
            ASSERT_NE(output, nullptr) << port.name;
            const impl::TypeWord word = impl::typeWordOf(String(port.word));
            if (word.kind == impl::TypeWord::Buffer)
                EXPECT_TRUE(output->isBuffer(word.element)) << port.name;
            else
                EXPECT_EQ(output->type(), word.type) << port.name;
        }
    }
    // A node of every type that is not abstract.
    for (uint64_t i = 0; i < scene.defCount(); ++i) {
        INode* def = scene.impl()->findDef(i);
        if (def->isAbstract()) continue;
        EXPECT_NE(scene.impl()->createNode(def->type(), String(), String()), nullptr) << def->type().buf();
    }

    // Loaded once: a second call finds definitions and loads nothing.
    const int64_t libraries = impl::LibInfo::liveCount();
    const uint64_t defs = scene.defCount();
    ProcessLogCapture log;
    EXPECT_TRUE(scene.loadDefs("load-core-nodes-only"));
    EXPECT_TRUE(log.messages().empty());
    EXPECT_EQ(impl::LibInfo::liveCount(), libraries);
    EXPECT_EQ(scene.defCount(), defs);
}

// Scenes on several threads load the built-in set at once: each gets all of it.
TEST_F(SceneLoadingTest, ScenesLoadTheBuiltInSetOnSeveralThreads) {
    if (!readerReady()) GTEST_SKIP() << "definition documents are not read yet";
    SceneRef reference = newScene();
    ASSERT_TRUE(reference->loadDefs(String("load-core-nodes-only")));
    constexpr int kThreads = 3;
    SceneRef scenes[kThreads] = {newScene(), newScene(), newScene()};
    bool loaded[kThreads] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] { loaded[t] = scenes[t]->loadDefs(String("load-core-nodes-only")); });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_TRUE(loaded[t]);
        EXPECT_EQ(scenes[t]->defCount(), reference->defCount());
        EXPECT_EQ(texts(scenes[t]->libIDs()), texts(reference->libIDs()));
    }
}

// Loading a definition file twice reads it once; the second call logs nothing.
TEST_F(SceneLoadingTest, LoadingAFileTwiceReadsItOnce) {
    if (!readerReady()) GTEST_SKIP() << "definition documents are not read yet";
    const std::string path = m_scratch.write("twice.knd", kndText("twice"));
    SceneRef scene = newScene();
    ASSERT_TRUE(scene->loadDefs(String(path.c_str())));
    const uint64_t defs = scene->defCount();
    INode* def = scene->findDef(String("twiceThing"));
    ASSERT_NE(def, nullptr);
    ASSERT_NE(def->libInfo(), nullptr);
    EXPECT_EQ(std::string(def->libInfo()->libPath().buf()), path);
    EXPECT_NE(def->findInput(String("size")), nullptr);

    ProcessLogCapture log;
    EXPECT_TRUE(scene->loadDefs(String(path.c_str())));
    EXPECT_TRUE(log.messages().empty());
    EXPECT_EQ(scene->defCount(), defs);
    EXPECT_EQ(scene->libPaths().size(), 2u);
}

// Text handed over directly defines types without a library; the next library loaded takes
// them up. A scene whose only definitions came that way counts as loaded.
TEST_F(SceneLoadingTest, ParsedDefinitionsJoinTheNextLibrary) {
    if (!readerReady()) GTEST_SKIP() << "definition documents are not read yet";
    const std::string path = m_scratch.write("later.knd", kndText("later"));
    const char* inlineText = R"({"inlineThing": {"inputs": {"width": {"type": "real", "value": 3.0}}}})";

    SceneRef loaded = newScene();
    ASSERT_TRUE(loaded->loadDefs(String("load-core-nodes-only")));
    ASSERT_TRUE(loaded->parseDefs(String(inlineText)));
    EXPECT_FALSE(loaded->defining);
    INode* parsed = loaded->findDef(String("inlineThing"));
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->libInfo(), nullptr);
    EXPECT_NE(parsed->findInput(String("width")), nullptr);
    ASSERT_TRUE(loaded->loadDefs(String(path.c_str())));
    ASSERT_NE(parsed->libInfo(), nullptr);
    EXPECT_EQ(std::string(parsed->libInfo()->libPath().buf()), path);

    // Text that brings its own root type defines into a scene without definitions.
    SceneRef bare = newScene();
    ASSERT_TRUE(bare->parseDefs(String(R"({"node": {}, "inlineThing": {}})")));
    ASSERT_NE(bare->findDef(String("inlineThing")), nullptr);
    EnvScope env;
    env.set("KESTO_NODES_DIR", "").set("KESTO_USER_DIR", m_scratch.mkdir("user"));
    EXPECT_TRUE(bare->loadDefs(String()));
    EXPECT_TRUE(bare->libPaths().empty());
    EXPECT_EQ(bare->findDef(String("camera")), nullptr);
}

// A native library's callbacks are bound to its types: a type without its own Init and Free
// takes them from its base.
TEST_F(SceneLoadingTest, NativeCallbacksAreBoundToTheirTypes) {
    if (!readerReady()) GTEST_SKIP() << "definition documents are not read yet";
    const std::string path = m_scratch / "cherry.knl";
    fs::copy_file(kNativeLibs + "/scene_lib_full.knl", path);
    SceneRef scene = newScene();
    ASSERT_TRUE(scene->loadDefs(String(path.c_str())));
    auto* lib = static_cast<impl::LibInfo*>(scene->libInfo(String(path.c_str())));
    ASSERT_NE(lib, nullptr);
    impl::Node* widget = impl::Node::fromInterface(scene->findDef(String("slWidget")));
    impl::Node* gadget = impl::Node::fromInterface(scene->findDef(String("slGadget")));
    ASSERT_NE(widget, nullptr);
    ASSERT_NE(gadget, nullptr);
    const auto init = reinterpret_cast<zr::kesto_sdk::NodeInitProc>(zr::os::dlSym(String("slWidgetInit"), lib->module()));
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(widget->procs().init, init);
    EXPECT_EQ(gadget->procs().init, init);
    EXPECT_NE(gadget->procs().free, nullptr);
    EXPECT_EQ(widget->procs().changed, nullptr);
    EXPECT_NE(gadget->procs().changed, nullptr);
    EXPECT_EQ(gadget->libInfo(), lib);
    // Init ran once on each definition that has it, once node callbacks can be run.
    const auto* initCalls = static_cast<const int*>(zr::os::dlSym(String("sceneLibInitCalls"), lib->module()));
    ASSERT_NE(initCalls, nullptr);
    if (widget->hasNodeInit()) {
        EXPECT_EQ(*initCalls, 2);
    }
}

}  // namespace
