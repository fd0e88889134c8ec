/*
 * Exercises the scene implementation through the fake nodes and SceneRef handles of SceneFixture:
 * scene ids and lifetime, defining types, naming, lookups, removal with undo and restore,
 * protected nodes and scale. A closing test checks the warning for unlinked core nodes. fake()
 * exposes a node's counters, links and reference count, while texts() and names() turn string
 * vectors and node iterators into std::string lists for comparison. Log captures collect the
 * errors and warnings each call must, or must not, produce.
 */
#include "kesto_sdk/scene/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/Environment.h"
#include "core/platform/LogCapture.h"
#include "kesto_sdk/scene/CoreNodes.h"
#include "kesto_sdk/nodes/NodeIterator.h"
#include "kesto_sdk/scene/SceneFixture.h"

namespace {

using zr::String;
using zr::StringVector;
using zr::kesto_sdk::interfaces::INode;
using zr::kesto_sdk::interfaces::INodeIterator;
using zr::kesto_sdk::fakes::fake;
using zr::kesto_sdk::fakes::FakeNode;
using zr::kesto_sdk::fakes::SceneRef;
using zr::kesto_sdk::fakes::texts;

// Collects an iterator result (one reference for the caller) into names, releasing it.
std::vector<std::string> names(INodeIterator* it) {
    std::vector<std::string> out;
    // A null iterator gives an empty list, with nothing to release.
    if (!it) return out;
    for (INode* n = it->first(); n; n = it->next()) out.emplace_back(n->name().buf());
    // Drops the caller's reference once the names are read; skipping this would leave the iterator
    // alive after the test.
    it->decRef();
    return out;
}

// Keeps only the error and warning texts, in the order they were logged, so informational lines
// never break an exact comparison.
std::vector<std::string> errorsAndWarnings(const zr::test::LogCapture& log) {
    std::vector<std::string> out;
    for (const auto& [type, text] : log.messages())
        if (type == zr::LogType::Error || type == zr::LogType::Warning) out.push_back(text);
    return out;
}

// Inherits newScene(), the fakes counters and the node hooks from SceneFixture.
class SceneTest : public zr::kesto_sdk::fakes::SceneFixture {};

// ---- Identity and lifetime ----

TEST_F(SceneTest, IdsCountUpFromZeroAcrossDestroyedScenes) {
    // The first scene a test makes is the first of its process when the test runs alone (as
    // ctest runs it); other runs skip that one check.
    const bool firstOfProcess = zr::kesto_sdk::fakes::scenesMadeByFixture == 0;
    int64_t first;
    {
        // a lives only inside this block, so b and c are made after its destruction, which shows
        // that ids are not reused.
        SceneRef a = newScene();
        first = a->id();
    }
    SceneRef b = newScene();
    SceneRef c = newScene();
    // An id of 0 can only be expected when the fixture has made no scene earlier in the process.
    if (firstOfProcess) {
        EXPECT_EQ(first, 0);
    }
    EXPECT_EQ(b->id(), first + 1);
    EXPECT_EQ(c->id(), first + 2);
}

// Scenes made on several threads at once still get distinct, consecutive ids; nodes created
// on several threads in one scene get distinct names.
TEST_F(SceneTest, ThreadsShareTheIdCounterAndOneScenesNames) {
    // 4 threads times 50 gives 200 scenes and 200 nodes in the shared scene.
    constexpr int kThreads = 4, kEach = 50;
    std::vector<int64_t> ids[kThreads];
    SceneRef shared = newScene();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Each temporary scene dies at the end of the statement; only its id is kept.
                ids[t].push_back(newScene()->id());
                // An empty name makes the scene number the node from its type, so concurrent
                // requests must not be handed the same suffix.
                shared->createNode("mesh", "", "");
            }
        });
    for (auto& th : threads) th.join();
    std::set<int64_t> all;
    for (const auto& list : ids) all.insert(list.begin(), list.end());
    EXPECT_EQ(all.size(), size_t(kThreads * kEach));
    // 200 distinct ids whose largest minus smallest is 199 can only be a run with no gaps.
    EXPECT_EQ(*all.rbegin() - *all.begin(), kThreads * kEach - 1);
    std::vector<std::string> names = texts(shared->nodeNames(String()));
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), size_t(kThreads * kEach));
}

// The version is the current one, there is no file time or comment, undo is off with a limit of
// -1, and events are on.
TEST_F(SceneTest, NewSceneAnswersItsDefaults) {
    SceneRef scene = newScene();
    EXPECT_EQ(scene->fileVersion(), 20260424u);
    EXPECT_TRUE(scene->fileTime().isEmpty());
    EXPECT_EQ(scene->fileComments().size(), 0u);
    EXPECT_EQ(scene->nodeCount(), 0u);
    EXPECT_EQ(scene->defCount(), 0u);
    EXPECT_FALSE(scene->undoEnabled());
    EXPECT_EQ(scene->undoLimit(), -1);
    EXPECT_TRUE(scene->eventsEnabled());
    EXPECT_FALSE(scene->inEventGroup());
}

TEST_F(SceneTest, FileCommentsShareTheScenesList) {
    SceneRef scene = newScene();
    // The returned vector shares its storage with the scene's own list, so appending to it changes
    // what the scene reports.
    StringVector comments = scene->fileComments();
    comments.push_back("written by a test");
    EXPECT_EQ(texts(scene->fileComments()), std::vector<std::string>{"written by a test"});
}

// impl_createScene hands back a scene that no handle owns yet. The first SceneRef takes ownership,
// a copy only adds a count, and leaving the block destroys the scene once.
TEST_F(SceneTest, FactoryGivesCountZeroAndTheLastHandleDestroys) {
    const int64_t before = impl_sceneInstanceCount();
    zr::kesto_sdk::interfaces::IScene* raw = impl_createScene();
    EXPECT_EQ(impl_sceneInstanceCount(), before + 1);
    {
        SceneRef handle(static_cast<zr::kesto_sdk::impl::Scene*>(raw));
        SceneRef copy = handle;
        EXPECT_EQ(impl_sceneInstanceCount(), before + 1);
    }
    EXPECT_EQ(impl_sceneInstanceCount(), before);
}

// A node a host still holds outlives its scene, detached: definitions, listed, kept and retired
// definitions alike.
TEST_F(SceneTest, HeldNodesSurviveTheSceneDetached) {
    // One node of each kind a scene keeps: a listed node, one kept for undo, a definition, and a
    // definition retired by clearDefs.
    zr::RefersTo<INode> listed, kept, def, retired;
    {
        SceneRef scene = newScene();
        // Defining "old" and then clearing the definitions leaves it retired but still held here.
        retired = scene->defineNode("old");
        scene->clearDefs();
        listed = scene->createNode("sphere", "", "");
        def = scene->findDef("sphere");
        // With undo on, removing kept moves it to the removed-node store instead of releasing it.
        scene->enableUndo();
        kept = scene->createNode("sphere", "", "");
        ASSERT_TRUE(scene->removeNode(kept->name()));
        EXPECT_NE(fake(kept.impl())->m_scene, nullptr);  // kept for undo: still linked
    }
    // After the scene is gone, every held node is detached and owned only by its RefersTo.
    for (INode* n : {listed.impl(), kept.impl(), def.impl(), retired.impl()}) {
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(fake(n)->m_scene, nullptr) << n->name().buf();
        EXPECT_EQ(fake(n)->refs(), 1) << n->name().buf();
    }
}

// ---- Definitions ----

TEST_F(SceneTest, IllegalTypeNamesAreRefused) {
    // Covers an empty name, a leading digit, a hyphen, a blank and a non-ASCII letter. Each is
    // refused with exactly one error and defines nothing.
    SceneRef scene = newScene();
    for (const char* type : {"", "1abc", "a-b", "with blank", "é"}) {
        zr::test::ProcessLogCapture log;
        EXPECT_EQ(scene->defineNode(type), nullptr) << type;
        EXPECT_EQ(errorsAndWarnings(log),
                  std::vector<std::string>{std::string("Cannot define node with illegal (not valid C identifier) type name: '") +
                                           type + "'."});
    }
    EXPECT_EQ(scene->defCount(), 0u);
}

// Any case variant of an existing type is refused, but lookups are exact: "MESH" finds nothing.
TEST_F(SceneTest, TypesEqualIgnoringCaseAreRefused) {
    SceneRef scene = newScene();
    INode* mesh = scene->defineNode("mesh");
    ASSERT_NE(mesh, nullptr);
    for (const char* type : {"mesh", "MESH", "Mesh"}) {
        zr::test::ProcessLogCapture log;
        EXPECT_EQ(scene->defineNode(type), nullptr);
        EXPECT_EQ(errorsAndWarnings(log),
                  std::vector<std::string>{std::string("Cannot redefine existing node type '") + type + "'."});
    }
    EXPECT_EQ(scene->findDef("mesh"), mesh);
    EXPECT_EQ(scene->findDef("MESH"), nullptr);
    EXPECT_EQ(scene->defCount(), 1u);
}

// A definition's type and name are both the type string, and its only base is "node". findDef by
// index follows definition order, and an index equal to defCount is out of range.
TEST_F(SceneTest, NewDefinitionIsRegisteredAtOnce) {
    SceneRef scene = newScene();
    INode* a = scene->defineNode("alpha");
    INode* b = scene->defineNode("beta");
    EXPECT_EQ(a->type(), "alpha");
    EXPECT_EQ(a->name(), "alpha");
    EXPECT_EQ(texts(a->bases()), std::vector<std::string>{"node"});
    EXPECT_EQ(scene->findDef(uint64_t(0)), a);
    EXPECT_EQ(scene->findDef(uint64_t(1)), b);
    EXPECT_EQ(scene->findDef(scene->defCount()), nullptr);
    EXPECT_EQ(scene->nodeCount(), 0u);  // definitions are not nodes of the scene
    std::vector<std::string> types = texts(scene->nodeTypes());
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<std::string>{"alpha", "beta"}));
}

// The category list is fixed in content and order.
TEST_F(SceneTest, CategoriesAreTheTenNames) {
    SceneRef scene = newScene();
    EXPECT_EQ(texts(scene->defCategories()),
              (std::vector<std::string>{"environment", "camera", "light", "geometry", "material", "texture", "maths",
                                        "path", "pass", "misc."}));
}

TEST_F(SceneTest, DefinitionListsByCategoryAndLibrary) {
    SceneRef scene = newScene();
    // Two ints whose addresses are used only as distinct library keys in the definitions.
    int libA = 0, libB = 0;
    auto* a = reinterpret_cast<zr::kesto_sdk::interfaces::ILibInfo*>(&libA);
    auto* b = reinterpret_cast<zr::kesto_sdk::interfaces::ILibInfo*>(&libB);
    for (const char* type : {"zeta", "Beta", "alpha", "gamma"}) scene->defineNode(type);
    fake(scene->findDef("zeta"))->m_lib = a;
    fake(scene->findDef("Beta"))->m_lib = a;
    fake(scene->findDef("alpha"))->m_lib = a;
    // With an empty category the list is in definition order. "misc." is sorted byte-wise, with
    // "Beta" before "alpha", while the library query is sorted ignoring case, with alpha, Beta,
    // zeta, and leaves out gamma, which got no library.
    EXPECT_EQ(names(scene->defs(String())), (std::vector<std::string>{"zeta", "Beta", "alpha", "gamma"}));
    EXPECT_EQ(names(scene->defs("misc.")), (std::vector<std::string>{"Beta", "alpha", "gamma", "zeta"}));
    EXPECT_EQ(names(scene->defs(a)), (std::vector<std::string>{"alpha", "Beta", "zeta"}));
    EXPECT_TRUE(names(scene->defs(b)).empty());
    EXPECT_TRUE(names(scene->defs(static_cast<zr::kesto_sdk::interfaces::ILibInfo*>(nullptr))).empty());
}

TEST_F(SceneTest, ClearDefsEmptiesTheStoreAndNodesKeepWorking) {
    SceneRef scene = newScene();
    // Clearing an empty store returns 0.
    EXPECT_EQ(scene->clearDefs(), 0u);
    // Creating a node of an undefined type defines it, so together with "light" there are 2
    // definitions to clear.
    INode* node = scene->createNode("sphere", "", "");
    scene->defineNode("light");
    const int64_t live = fakes.liveNow();
    EXPECT_EQ(scene->clearDefs(), 2u);
    EXPECT_EQ(scene->defCount(), 0u);
    EXPECT_EQ(scene->findDef("sphere"), nullptr);
    // The count of live fakes stays the same, because retired definitions are kept for the nodes
    // made from them.
    EXPECT_EQ(fakes.liveNow(), live);  // retired, not freed: nodes share their descriptions
    EXPECT_EQ(scene->findNode("sphere"), node);
    EXPECT_EQ(node->type(), "sphere");
    // The type can be defined again, and nodes made from the new definition.
    EXPECT_NE(scene->createNode("sphere", "", ""), nullptr);
    EXPECT_EQ(scene->defCount(), 1u);
}

// ---- Naming ----

// Each request creates a node of its type; the type "?" asks for a name without creating a node
// (as a clone plans its names), and "-" removes the node of that name.
struct NamingRow {
    // Each pair is (type, name); the types "?" and "-" are the special requests described above.
    std::vector<std::pair<std::string, std::string>> requests;  // (type, name) in order
    // One result per request, in order: a name, "-", "<kept>" or "<null>".
    std::vector<std::string> expected;                          // the names given
};

class SceneNaming : public SceneTest, public testing::WithParamInterface<NamingRow> {};

// Runs a row's requests in order against one new scene and records what each one answered.
TEST_P(SceneNaming, Sequence) {
    SceneRef scene = newScene();
    std::vector<std::string> given;
    for (const auto& [type, name] : GetParam().requests) {
        if (type == "?") {
            given.push_back(scene->uniqueName(name.c_str(), "s", nullptr).buf());
        } else if (type == "-") {
            // "-" records whether removeNode found and removed a node of that name.
            given.push_back(scene->removeNode(String(name.c_str())) ? "-" : "<kept>");
        } else {
            INode* node = scene->createNode(type.c_str(), name.c_str(), "");
            // A failed creation is recorded as "<null>".
            given.push_back(node ? node->name().buf() : "<null>");
        }
    }
    EXPECT_EQ(given, GetParam().expected);
}

// Row by row: the first node takes the bare type name, then numbering starts at 0. A name asked
// for again gets one past its run's highest, so light3 leads to light5 and sphere007 to sphere8.
// Blanks become "_", a leading digit gets "_" in front, and an empty name falls back to the type.
// An illegal type reserves nothing. Names planned through "?" are as taken as real ones, and a
// removed name, bare or numbered, is free again.
INSTANTIATE_TEST_SUITE_P(
    Table, SceneNaming,
    testing::Values(
        NamingRow{{{"sphere", ""}, {"sphere", ""}, {"sphere", ""}, {"sphere", ""}}, {"sphere", "sphere0", "sphere1", "sphere2"}},
        NamingRow{{{"light", "light3"}, {"light", "light4"}, {"light", "light3"}}, {"light3", "light4", "light5"}},
        NamingRow{{{"s", "sphere7"}, {"s", "sphere007"}}, {"sphere7", "sphere8"}},
        NamingRow{{{"s", "_12"}, {"s", "_12"}, {"s", "_"}}, {"_12", "_13", "_"}},
        NamingRow{{{"s", "box0"}, {"s", "box"}, {"s", "box"}}, {"box0", "box", "box1"}},
        NamingRow{{{"s", "my node"}, {"s", "12"}, {"s", ""}}, {"my_node", "_12", "s"}},
        NamingRow{{{"1bad", "x"}, {"s", "x"}}, {"<null>", "x"}},
        // A name without digits taken by a node, by a planned name, or freed again.
        NamingRow{{{"s", "cube"}, {"?", "cube"}, {"s", "cube"}, {"?", "cube"}}, {"cube", "cube0", "cube1", "cube2"}},
        NamingRow{{{"?", "ball"}, {"s", "ball"}, {"s", "ball"}, {"?", "ball"}}, {"ball", "ball0", "ball1", "ball2"}},
        NamingRow{{{"s", "ring"}, {"-", "ring"}, {"s", "ring"}, {"s", "ring"}, {"-", "ring"}, {"?", "ring"}},
                  {"ring", "-", "ring", "ring0", "-", "ring"}},
        NamingRow{{{"s", "box"}, {"s", "box0"}, {"s", "box"}, {"-", "box0"}, {"s", "box"}},
                  {"box", "box0", "box1", "-", "box0"}}));

// The name's blank becomes "_" with a warning, and the requested text is kept as the display name.
// An explicit display name wins, and a name only renumbered keeps an empty one.
TEST_F(SceneTest, IllegalNameIsReplacedAndKeptAsDisplayName) {
    SceneRef scene = newScene();
    zr::test::ProcessLogCapture log;
    INode* node = scene->createNode("sphere", "my node", "");
    EXPECT_EQ(node->name(), "my_node");
    EXPECT_EQ(node->displayName(), "my node");
    EXPECT_EQ(errorsAndWarnings(log),
              std::vector<std::string>{"Cannot create node with illegal name 'my node', using 'my_node' instead."});
    INode* other = scene->createNode("sphere", "a b", "Shown");
    EXPECT_EQ(other->displayName(), "Shown");
    // Numbering alone keeps the display name empty.
    EXPECT_TRUE(scene->createNode("sphere", "my_node", "")->displayName().isEmpty());
}

// sphere, sphere0 and sphere1 exist. Removing sphere0 frees that suffix for the next request, and
// the request after it continues from the highest, sphere2.
TEST_F(SceneTest, FreedSuffixIsGivenAgain) {
    SceneRef scene = newScene();
    for (int i = 0; i < 3; ++i) scene->createNode("sphere", "", "");
    ASSERT_TRUE(scene->removeNode("sphere0"));
    EXPECT_EQ(scene->createNode("sphere", "", "")->name(), "sphere0");
    EXPECT_EQ(scene->createNode("sphere", "", "")->name(), "sphere2");
}

// Numbering stays right when names in the middle of a long run are freed and taken again.
TEST_F(SceneTest, NumberingAfterRemovalsInsideARun) {
    // 50 nodes take n and n0 through n48.
    SceneRef scene = newScene();
    for (int i = 0; i < 50; ++i) scene->createNode("n", "", "");
    for (const char* name : {"n10", "n3", "n40"}) ASSERT_TRUE(scene->removeNode(name));
    std::vector<std::string> given;
    for (int i = 0; i < 4; ++i) given.push_back(scene->createNode("n", "", "")->name().buf());
    // Freed suffixes are given lowest first, n3, n10 and n40, before the run continues at n49.
    EXPECT_EQ(given, (std::vector<std::string>{"n3", "n10", "n40", "n49"}));
    // Asking for the taken n20 gives one past the highest, n50, not a freed lower number.
    EXPECT_EQ(scene->createNode("n", "n20", "")->name(), "n50");
}

// Two nodes of one name in a file: the later one is numbered, with a warning, so that neither
// hides the other.
TEST_F(SceneTest, DuplicateNamesWhileLoadingStayApart) {
    SceneRef scene = newScene();
    // The loading flag makes creation follow the rules for reading a file.
    scene->loading = true;
    zr::test::ProcessLogCapture log;
    INode* first = scene->createNode("mesh", "part", "");
    INode* second = scene->createNode("mesh", "part", "");
    INode* odd = scene->createNode("mesh", "odd name", "");
    scene->loading = false;
    EXPECT_EQ(first->name(), "part");
    EXPECT_EQ(second->name(), "part0");
    EXPECT_EQ(odd->name(), "odd name");  // names from a file stay as written
    EXPECT_EQ(scene->findNode("part"), first);
    EXPECT_EQ(scene->findNode("part0"), second);
    EXPECT_EQ(errorsAndWarnings(log),
              std::vector<std::string>{"Cannot create node with duplicate name 'part', using 'part0' instead."});
    // Rebuilding the index after loading lets ordinary numbering see part0, so the next "part"
    // becomes part1.
    scene->rebuildNameIndex();
    EXPECT_EQ(scene->createNode("mesh", "part", "")->name(), "part1");
}

TEST_F(SceneTest, CloneNamesTranslateLookups) {
    SceneRef scene = newScene();
    INode* a = scene->createNode("mesh", "a", "");
    // While cloning, a taken name is numbered, and lookups of the old name are sent to the clone.
    scene->cloning = true;
    INode* b = scene->createNode("mesh", "a", "");
    EXPECT_EQ(b->name(), "a0");
    EXPECT_EQ(scene->findNode("a"), b);
    EXPECT_EQ(scene->resolveCloneName("a"), "a0");
    scene->cloning = false;
    // Once cloning is off, "a" finds the original again.
    EXPECT_EQ(scene->findNode("a"), a);
}

TEST_F(SceneTest, DeveloperModeWarnsAboutAutoNaming) {
    // The dev-mode flag may already have been read and cached, so the test skips when setting the
    // variable comes too late.
    zr::os::setEnv("KESTO_DEV", "1", true);
    if (!zr::kesto_sdk::impl::Scene::isDevMode()) GTEST_SKIP() << "developer mode was read before this test";
    SceneRef scene = newScene();
    scene->createNode("sphere", "", "");
    scene->createNode("namedUV", "", "");
    // Only the second pair is captured. Of those two, only the sphere's auto-naming is reported;
    // namedUV's is not.
    zr::test::ProcessLogCapture log;
    scene->createNode("sphere", "", "");
    scene->createNode("namedUV", "", "");
    EXPECT_EQ(errorsAndWarnings(log),
              std::vector<std::string>{"Scene " + std::to_string(scene->id()) +
                                       ": create 'sphere0' (auto-named from 'sphere')."});
}

// ---- Finding ----

TEST_F(SceneTest, QueriesByNameTypeAndLibrary) {
    SceneRef scene = newScene();
    // An int whose address is used only as a library key.
    int lib = 0;
    auto* libInfo = reinterpret_cast<zr::kesto_sdk::interfaces::ILibInfo*>(&lib);
    INode* def = scene->defineNode("light");
    // Giving light an extra base "emitter" lets nodeNames match nodes by a base, not only by their
    // own type.
    fake(def)->m_bases.push_back("emitter");
    fake(def)->m_lib = libInfo;
    scene->createNode("mesh", "m", "");
    scene->createNode("light", "l", "beta");
    scene->createNode("light", "k", "Alpha");
    EXPECT_EQ(scene->findNode(""), nullptr);
    EXPECT_EQ(scene->findNode("nothing"), nullptr);
    // An empty filter lists every node in creation order.
    EXPECT_EQ(texts(scene->nodeNames(String())), (std::vector<std::string>{"m", "l", "k"}));
    EXPECT_EQ(texts(scene->nodeNames("emitter")), (std::vector<std::string>{"l", "k"}));
    EXPECT_EQ(texts(scene->nodeNames(StringVector{"mesh", "light"})), (std::vector<std::string>{"m", "l", "k"}));
    EXPECT_EQ(names(scene->nodes("light", false)), (std::vector<std::string>{"l", "k"}));
    // Sorted by display name, so k ("Alpha") comes before l ("beta").
    EXPECT_EQ(names(scene->nodes(libInfo)), (std::vector<std::string>{"k", "l"}));  // by display name
    // Unknown names are skipped, while a repeated name is answered again, in the order asked.
    EXPECT_EQ(names(scene->findNodes(StringVector{"k", "none", "m", "k"}, false, false)),
              (std::vector<std::string>{"k", "m", "k"}));
    // An existing node is returned whatever type is requested; only the missing "made" is created.
    EXPECT_EQ(zr::kesto_sdk::impl::findOrCreateNode(scene.impl(), "m", "other").impl(), scene->findNode("m"));
    zr::kesto_sdk::Node made = zr::kesto_sdk::impl::findOrCreateNode(scene.impl(), "made", "other");
    EXPECT_EQ(made.impl(), scene->findNode("made"));
    EXPECT_EQ(scene->nodeCount(), 4u);
}

TEST_F(SceneTest, ParseInputPathFindsTheNodeThenHandsItTheRest) {
    SceneRef scene = newScene();
    scene->createNode("mesh", "m", "");
    zr::kesto_sdk::fakes::hookLog().pathsSeen.clear();
    // An empty path and an unknown node both give null without reaching any node.
    EXPECT_EQ(scene->parseInputPath(""), nullptr);
    EXPECT_EQ(scene->parseInputPath("nobody.x"), nullptr);
    scene->parseInputPath("m.arr[3].x");
    // The node part "m" is split off, and the rest reaches the node hook as the pieces arr, [3]
    // and x.
    EXPECT_EQ(zr::kesto_sdk::fakes::hookLog().pathsSeen, std::vector<std::string>{"arr|[3]|x"});
}

// ---- Removing and restoring ----

TEST_F(SceneTest, RemovalCutsLinksAndReleasesTheNode) {
    SceneRef scene = newScene();
    INode* a = scene->createNode("mesh", "a", "");
    INode* b = scene->createNode("mesh", "b", "");
    INode* c = scene->createNode("mesh", "c", "");
    // a refers to b and c, and c refers to b, so removing b must clean up two referrers.
    fake(a)->m_refsTo = {b, c};
    fake(c)->m_refsTo = {b};
    // The host's own reference keeps b alive after the scene lets go, so its state can still be
    // checked.
    zr::RefersTo<INode> held(b);
    EXPECT_TRUE(scene->removeNode(b));
    EXPECT_EQ(fake(b)->deepDisconnects, 1);
    EXPECT_EQ(fake(b)->removedNotices, 1);
    EXPECT_EQ(fake(a)->m_refsTo, std::vector<INode*>{c});
    EXPECT_TRUE(fake(c)->m_refsTo.empty());
    EXPECT_EQ(fake(b)->m_scene, nullptr);  // released, so detached
    EXPECT_EQ(fake(b)->refs(), 1);         // only the host's
    EXPECT_EQ(scene->findNode("b"), nullptr);
    EXPECT_EQ(texts(scene->nodeNames(String())), (std::vector<std::string>{"a", "c"}));
    EXPECT_FALSE(scene->removeNode("b"));
    EXPECT_FALSE(scene->removeNode(static_cast<INode*>(nullptr)));
    // The old node's name now belongs to another node: removing the old one leaves it alone.
    INode* newB = scene->createNode("mesh", "b", "");
    // The name "b" now belongs to newB, so removing the old pointer is refused and newB stays.
    EXPECT_FALSE(scene->removeNode(b));
    EXPECT_EQ(scene->findNode("b"), newB);
    EXPECT_FALSE(scene->canRemoveNode(nullptr));
}

TEST_F(SceneTest, RemovalWhileRecordingKeepsTheSameNodeForRestore) {
    SceneRef scene = newScene();
    scene->enableUndo();
    INode* a = scene->createNode("mesh", "a", "");
    // The undo action's prefix is stripped, so the marked name still removes node a.
    ASSERT_TRUE(scene->removeNode("$undo_add$a"));  // the undo markers come off
    EXPECT_EQ(scene->nodeCount(), 0u);
    // Three references remain: the store's and one for each of the two undo actions.
    EXPECT_EQ(fake(a)->refs(), 3);  // the removed-node store's, and one per undo action
    std::vector<INode*> seen;
    scene->forEachRemovedNode([&](INode* n) { seen.push_back(n); });
    EXPECT_EQ(seen, std::vector<INode*>{a});
    EXPECT_EQ(scene->restoreNode("x"), nullptr);
    fake(a)->m_dirty = false;
    // A marked redo name is stripped too. Restoring sets the node dirty and lists it again under
    // its name.
    EXPECT_EQ(scene->restoreNode("$redo_remove$a"), a);
    EXPECT_TRUE(fake(a)->m_dirty);
    EXPECT_EQ(scene->findNode("a"), a);
    EXPECT_EQ(scene->nodeCount(), 1u);
    EXPECT_EQ(scene->restoreNode("a"), nullptr);  // nothing kept any more
    // The restored node holds "a", so a new request is numbered.
    EXPECT_EQ(scene->createNode("mesh", "a", "")->name(), "a0");  // the restored name is taken
}

// A test scene whose well-known nodes are set by hand.
class KnownNodesScene : public zr::kesto_sdk::impl::Scene {
public:
    // Filled by index in the order of the comment; entries left null count as absent.
    INode* known[7] = {};  // global, state, world, settings, environment, beauty pass, camera
    INode* global(bool) override { return known[0]; }
    INode* state(bool) override { return known[1]; }
    INode* world(bool) override { return known[2]; }
    INode* settings(bool) override { return known[3]; }
    INode* environment() const override { return known[4]; }
    INode* beautyPass() const override { return known[5]; }
    INode* camera() const override { return known[6]; }
};

TEST_F(SceneTest, ProtectedNodesAreNotRemoved) {
    zr::RefersTo<KnownNodesScene> scene(new KnownNodesScene);
    const char* roles[] = {"global", "state", "world", "settings", "environment", "beauty", "camera"};
    // Each role is created as a plain "node" and then registered as that well-known node.
    for (int i = 0; i < 7; ++i) scene->known[i] = scene->createNode("node", roles[i], "");
    INode* material = scene->createNode("node", "material", "");
    INode* lens = scene->createNode("node", "lens", "");
    INode* sensor = scene->createNode("node", "sensor", "");
    INode* free = scene->createNode("node", "free", "");
    // The settings' default material and the camera's lens and sensor are protected through those
    // links.
    fake(scene->known[3])->m_nodeInputs["defaultMaterial"] = material;
    fake(scene->known[6])->m_nodeInputs["lens"] = lens;
    fake(scene->known[6])->m_nodeInputs["sensor"] = sensor;
    std::vector<std::string> kept(roles, roles + 7);
    kept.insert(kept.end(), {"material", "lens", "sensor"});
    for (const std::string& name : kept) {
        zr::test::ProcessLogCapture log;
        // Each protected node is refused with one error naming it.
        EXPECT_FALSE(scene->removeNode(name.c_str())) << name;
        EXPECT_EQ(errorsAndWarnings(log), std::vector<std::string>{"Cannot remove node " + name + "."});
    }
    EXPECT_TRUE(scene->canRemoveNode(free));
    EXPECT_TRUE(scene->removeNode(free));
    // 7 role nodes plus 4 others make 11, and only free goes.
    EXPECT_EQ(scene->nodeCount(), 10u);
}

TEST_F(SceneTest, RemoveNodesByNamesAnswersTheSetInBucketOrder) {
    SceneRef scene = newScene();
    for (int i = 0; i < 20; ++i) scene->createNode("mesh", "", "");
    // An empty list removes nothing.
    EXPECT_EQ(scene->removeNodes(StringVector()).size(), 0u);
    StringVector asked{"mesh3", "mesh7", "none", "mesh3", "mesh", "mesh12"};
    StringVector removed = scene->removeNodes(asked);
    // The result holds each removed name once, leaving out "none" and the repeat of mesh3. Its
    // order is the iteration order of a HashMap of those keys, not the order asked.
    zr::ds::HashMap<String, bool> expected{{"mesh3", true}, {"mesh7", true}, {"mesh", true}, {"mesh12", true}};
    std::vector<std::string> order;
    for (const auto& e : expected) order.emplace_back(e.key.buf());
    EXPECT_EQ(texts(removed), order);
    EXPECT_EQ(scene->nodeCount(), 16u);
    // Nodes not removed are not disconnected.
    EXPECT_EQ(fake(scene->findNode("mesh0"))->disconnects, 0);
}

TEST_F(SceneTest, RemoveNodesByType) {
    SceneRef scene = newScene();
    scene->createNode("mesh", "", "");
    scene->createNode("light", "", "");
    scene->createNode("mesh", "", "");
    // An empty type matches nothing.
    EXPECT_EQ(scene->removeNodes(String()).size(), 0u);
    // Both meshes go, in creation order; the light stays.
    EXPECT_EQ(texts(scene->removeNodes("mesh")), (std::vector<std::string>{"mesh", "mesh0"}));
    EXPECT_EQ(texts(scene->nodeNames(String())), std::vector<std::string>{"light"});
}

TEST_F(SceneTest, ClearEverythingReleasesAndDetaches) {
    SceneRef scene = newScene();
    scene->enableUndo();
    INode* kept = scene->createNode("mesh", "", "");
    zr::RefersTo<INode> held(scene->createNode("mesh", "", ""));
    scene->createNode("light", "", "");
    // kept now sits in the removed-node store, while held and the light stay listed.
    ASSERT_TRUE(scene->removeNode(kept));
    zr::RefersTo<INode> keptHeld(kept);
    // The return value counts the 2 listed nodes. The removed-node store is emptied too, since
    // restoreNode afterwards finds nothing.
    EXPECT_EQ(scene->clearNodes(false, StringVector{"light"}), 2u);
    EXPECT_EQ(scene->nodeCount(), 0u);
    EXPECT_EQ(scene->findNode("mesh0"), nullptr);
    EXPECT_EQ(scene->restoreNode("mesh"), nullptr);
    EXPECT_EQ(scene->defCount(), 2u);  // definitions stay
    for (INode* n : {held.impl(), keptHeld.impl()}) {
        EXPECT_EQ(fake(n)->m_scene, nullptr);
        EXPECT_EQ(fake(n)->refs(), 1);
    }
    // Clearing frees every name, so numbering starts over at the bare type name.
    EXPECT_EQ(scene->createNode("mesh", "", "")->name(), "mesh");  // names are free again
}

// No state node references anything, so every node is unreferenced.
TEST_F(SceneTest, ClearUnreferencedWithoutAStateRemovesEveryNode) {
    SceneRef scene = newScene();
    scene->createNode("mesh", "", "");
    scene->createNode("lamp", "", "");
    // Listing "lamp" spares it: only the mesh goes, leaving the count at 1.
    EXPECT_EQ(scene->clearNodes(true, StringVector{"lamp"}), 1u);
    EXPECT_EQ(texts(scene->nodeNames(StringVector())), std::vector<std::string>{"lamp"});
    // With an empty list the lamp goes as well, and a third call finds nothing to remove.
    EXPECT_EQ(scene->clearNodes(true, StringVector()), 1u);
    EXPECT_EQ(scene->nodeCount(), 0u);
    EXPECT_EQ(scene->clearNodes(true, StringVector()), 0u);
}

TEST_F(SceneTest, ForEachRemovedNodeMayChangeTheStore) {
    SceneRef scene = newScene();
    scene->enableUndo();
    for (int i = 0; i < 3; ++i) scene->createNode("mesh", "", "");
    for (const char* name : {"mesh", "mesh0", "mesh1"}) scene->removeNode(name);
    int calls = 0;
    // Restoring from inside the callback changes the store while it is being walked, yet each of
    // the three nodes is visited once and comes back.
    scene->forEachRemovedNode([&](INode* n) {
        ++calls;
        scene->restoreNode(n->name());
    });
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(scene->nodeCount(), 3u);
}

TEST_F(SceneTest, WithoutANodeImplementationNothingIsMade) {
    // Removes the node hooks and keeps the previous ones, which are put back after the block.
    const auto* before = zr::kesto_sdk::impl::setNodeHooks(nullptr);
    {
        SceneRef scene = newScene();
        zr::test::ProcessLogCapture log;
        // Without hooks, no definition is made and no node is created; one error explains why.
        EXPECT_EQ(scene->createNode("mesh", "", ""), nullptr);
        EXPECT_EQ(scene->defCount(), 0u);
        EXPECT_EQ(errorsAndWarnings(log), std::vector<std::string>{"Cannot define node type 'mesh': no node implementation."});
    }
    zr::kesto_sdk::impl::setNodeHooks(before);
}

// ---- Scale ----

// 100k nodes of one type: numbering, lookups and removals stay correct at scene scale.
TEST_F(SceneTest, HundredThousandNodes) {
    SceneRef scene = newScene();
    constexpr int kCount = 100000;
    // The names run sphere, then sphere0 to sphere99998.
    for (int i = 0; i < kCount; ++i) scene->createNode("sphere", "", "");
    EXPECT_EQ(scene->nodeCount(), uint64_t(kCount));
    EXPECT_NE(scene->findNode("sphere"), nullptr);
    EXPECT_NE(scene->findNode("sphere99998"), nullptr);
    EXPECT_EQ(scene->findNode("sphere99999"), nullptr);
    ASSERT_TRUE(scene->removeNode("sphere5000"));
    // The freed number 5000 is reused before the run continues at 99999.
    EXPECT_EQ(scene->createNode("sphere", "", "")->name(), "sphere5000");
    EXPECT_EQ(scene->createNode("sphere", "", "")->name(), "sphere99999");
}

}  // namespace

namespace {

// Nothing in the test program exports the core node marker: every new scene warns, and works.
TEST(CoreNodes, MissingMarkerIsAWarningEveryTime) {
    // Counts live scenes from this point, so the check is not thrown off by scenes alive elsewhere
    // in the process.
    const int64_t before = zr::kesto_sdk::Scene::instanceCount();
    for (int i = 0; i < 2; ++i) {
        zr::test::ProcessLogCapture log;
        EXPECT_FALSE(zr::kesto_sdk::impl::checkCoreNodesLinked());
        // Without a new line, the log would fold the scene's repeated warning into the checker's.
        zr::logNewLine();  // the log folds a line repeated at once
        zr::kesto_sdk::Scene scene;
        ASSERT_FALSE(scene.isNull());
        EXPECT_EQ(scene.nodeCount(), 0u);
        EXPECT_EQ(zr::kesto_sdk::Scene::instanceCount(), before + 1);
        // Two copies of the warning: one from the direct check and one from constructing the
        // scene.
        EXPECT_EQ(errorsAndWarnings(log), std::vector<std::string>(2, "Core node implementations are not linked."));
    }
    // Each loop's scene is destroyed at the end of its iteration.
    EXPECT_EQ(zr::kesto_sdk::Scene::instanceCount(), before);
}

}  // namespace
