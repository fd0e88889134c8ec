// Copies of nodes within a scene and between scenes, with and without what they depend on, and
// copies of whole scenes, on scenes with the built-in node types, seen through the public
// handles.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/scene/Scene.h"
#include "tests/core/platform/LogCapture.h"

namespace {

namespace ks = zr::kesto_sdk;
using zr::String;
using zr::StringVector;

std::vector<std::string> texts(const StringVector& list) {
    std::vector<std::string> out;
    for (uint64_t i = 0; i < list.size(); ++i) out.emplace_back(list[i].buf());
    return out;
}

std::vector<std::string> names(const ks::NodeVector& nodes) {
    std::vector<std::string> out;
    for (const ks::Node& node : nodes) out.emplace_back(node.name().buf());
    return out;
}

bool logged(const zr::test::LogCapture& log, const std::string& text) {
    const auto all = log.texts();
    return std::find(all.begin(), all.end(), text) != all.end();
}

// The node whose output feeds `input`, or a null handle.
ks::Node feeder(const ks::Input& input) { return input.output().node(); }

// Writes what a scene tells its observers, one line per call.
class Recorder : public ks::SceneObserver {
public:
    void onNodeAdded(ks::Node node) override { lines.push_back("added " + std::string(node.name().buf())); }
    void onInputChanged(ks::Input input) override { lines.push_back("changed " + std::string(input.path().buf())); }
    void onInputConnected(ks::Input input) override {
        lines.push_back("connected " + std::string(input.path().buf()));
    }
    void onBeginEventGroup() override { lines.push_back("begin event"); }
    void onEndEventGroup() override { lines.push_back("end event"); }
    void onBeginUndoGroup() override { lines.push_back("begin undo"); }
    void onEndUndoGroup() override { lines.push_back("end undo"); }

    std::vector<std::string> lines;
};

// Each test has a scene with the built-in node types; every scene, node, input and output made
// in a test is gone at its end.
class SceneCloneTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scene.loadDefs("load-core-nodes-only")); }
    void TearDown() override {
        scene = ks::Scene(nullptr);
        EXPECT_EQ(ks::impl::Scene::liveCount(), m_scenes);
        EXPECT_EQ(ks::impl::Node::liveCount(), m_nodes);
        EXPECT_EQ(ks::impl::Input::liveCount(), m_inputs);
        EXPECT_EQ(ks::impl::Output::liveCount(), m_outputs);
    }

    static ks::Scene newScene() {
        ks::Scene other;
        EXPECT_TRUE(other.loadDefs("load-core-nodes-only"));
        return other;
    }

    // In `in`: a checker "tex", a dielectric "mat" whose transmittance is fed by tex's colour,
    // and a blend material "blend" whose first material is mat.
    static void buildMaterials(ks::Scene& in) {
        ks::Node tex = in.createNode("checker", "tex", "");
        ks::Node mat = in.createNode("dielectric", "mat", "");
        ks::Node blend = in.createNode("blendMaterial", "blend", "");
        ASSERT_TRUE(tex && mat && blend);
        ASSERT_TRUE(mat["ior"].set(1.7));
        ASSERT_TRUE(mat["transmittance"].connect(tex.output("outColor")));
        ASSERT_TRUE(blend["material1"].setNode(mat));
    }

private:
    // Counted before the scene below is made.
    int64_t m_scenes = ks::impl::Scene::liveCount();
    int64_t m_nodes = ks::impl::Node::liveCount();
    int64_t m_inputs = ks::impl::Input::liveCount();
    int64_t m_outputs = ks::impl::Output::liveCount();

protected:
    ks::Scene scene;
};

// ---- Within one scene ----

TEST_F(SceneCloneTest, ACloneTakesTheNextFreeNameTheTypeAndTheValues) {
    buildMaterials(scene);
    ks::Node mat = scene.findNode("mat");
    ks::Node copy = scene.cloneNode(mat);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy.name(), "mat0");
    EXPECT_EQ(copy.type(), "dielectric");
    EXPECT_DOUBLE_EQ(copy["ior"].asReal(), 1.7);
    EXPECT_EQ(scene.nodeCount(), 4u);
    EXPECT_EQ(scene.findNode("mat0"), copy);
    // The source is untouched, and a later node of that base takes the next number.
    EXPECT_EQ(mat.name(), "mat");
    EXPECT_EQ(feeder(mat["transmittance"]).name(), "tex");
    EXPECT_EQ(scene.createNode("dielectric", "mat", "").name(), "mat1");
    EXPECT_EQ(scene.cloneNode("mat").name(), "mat2");
    EXPECT_EQ(copy.clone(false).name(), "mat3");  // the node's own shortcut
}

TEST_F(SceneCloneTest, WithoutDependenciesTheCloneKeepsItsLinksToTheSources) {
    buildMaterials(scene);
    ks::Node blend = scene.cloneNode("blend", false);
    ks::Node mat = scene.cloneNode("mat", false);
    EXPECT_EQ(blend["material1"].asNode(), scene.findNode("mat"));
    EXPECT_EQ(feeder(mat["transmittance"]), scene.findNode("tex"));
    EXPECT_EQ(scene.nodeCount(), 5u);
}

TEST_F(SceneCloneTest, WithDependenciesTheCopiedGroupIsWiredToItself) {
    buildMaterials(scene);
    ks::Node copy = scene.cloneNode("blend", true);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy.name(), "blend0");  // the requested node's copy, never a dependency's
    ks::Node mat = copy["material1"].asNode();
    ASSERT_TRUE(mat);
    EXPECT_EQ(mat.name(), "mat0");
    EXPECT_DOUBLE_EQ(mat["ior"].asReal(), 1.7);
    EXPECT_EQ(feeder(mat["transmittance"]).name(), "tex0");
    EXPECT_EQ(scene.nodeCount(), 6u);
    // The sources keep their own links.
    EXPECT_EQ(scene.findNode("blend")["material1"].asNode().name(), "mat");
    EXPECT_EQ(feeder(scene.findNode("mat")["transmittance"]).name(), "tex");
    EXPECT_EQ(scene.findNode("tex").output("outColor").inputCount(), 1u);
}

// ---- Between scenes ----

TEST_F(SceneCloneTest, IntoAnotherSceneTheGroupIsRewiredThereAndOutlivesItsSource) {
    ks::Node copy;
    {
        ks::Scene source = newScene();
        buildMaterials(source);
        scene.createNode("dielectric", "mat", "");  // takes the name the copy would have had
        copy = scene.cloneNode(source.findNode("blend"), true);
        ASSERT_TRUE(copy);
        EXPECT_EQ(source.nodeCount(), 3u);
    }
    EXPECT_EQ(copy.name(), "blend");
    EXPECT_EQ(copy.scene(), scene);
    ks::Node mat = copy["material1"].asNode();
    EXPECT_EQ(mat.name(), "mat0");
    EXPECT_EQ(mat.scene(), scene);
    ks::Node tex = feeder(mat["transmittance"]);
    EXPECT_EQ(tex.name(), "tex");
    EXPECT_EQ(tex.scene(), scene);
    EXPECT_EQ(scene.nodeCount(), 4u);
    // Edited after the source is gone: nothing reaches into it.
    mat["transmittance"].disconnect();
    EXPECT_FALSE(mat["transmittance"].connected());
    EXPECT_TRUE(scene.removeNode(tex));
}

TEST_F(SceneCloneTest, IntoAnotherSceneWithoutDependenciesLinksGoToTheNodesOfTheSameName) {
    ks::Scene source = newScene();
    buildMaterials(source);
    zr::test::ProcessLogCapture log;
    ks::Node lone = scene.cloneNode(source.findNode("blend"), false);
    ASSERT_TRUE(lone);
    EXPECT_FALSE(lone["material1"].asNode());  // nothing named mat here: cleared, not left pointing away
    EXPECT_TRUE(logged(log, "Failed to find node 'mat' in cloned scene."));

    ks::Node mine = scene.createNode("dielectric", "mat", "");
    ks::Node linked = scene.cloneNode(source.findNode("blend"), false);
    EXPECT_EQ(linked.name(), "blend0");
    EXPECT_EQ(linked["material1"].asNode(), mine);
}

// ---- Several names ----

TEST_F(SceneCloneTest, CloneNodesIsOneUndoStepThatUndoAndRedoReplayWhole) {
    buildMaterials(scene);
    scene.enableUndo();
    Recorder events;
    scene.subscribe(&events);
    ks::NodeVector copies = scene.cloneNodes(StringVector{"mat", "tex"}, false);
    EXPECT_EQ(names(copies), (std::vector<std::string>{"tex0", "mat0"}));  // dependencies first
    // Named together, the two copies are wired to each other, not to the sources.
    EXPECT_EQ(feeder(scene.findNode("mat0")["transmittance"]).name(), "tex0");
    EXPECT_EQ(texts(scene.undoList()), (std::vector<std::string>{"Remove 2 cloned nodes."}));
    EXPECT_EQ(std::count(events.lines.begin(), events.lines.end(), "begin event"), 1);
    EXPECT_EQ(std::count(events.lines.begin(), events.lines.end(), "begin undo"), 1);
    EXPECT_EQ(events.lines.front(), "begin event");
    EXPECT_EQ(events.lines.back(), "end event");
    scene.unsubscribe(&events);

    ASSERT_TRUE(scene.undo(1));
    EXPECT_EQ(scene.nodeCount(), 3u);
    EXPECT_FALSE(scene.findNode("mat0"));
    EXPECT_EQ(texts(scene.redoList()), (std::vector<std::string>{"Clone 2 nodes."}));
    EXPECT_EQ(scene.findNode("tex").output("outColor").inputCount(), 1u);

    ASSERT_TRUE(scene.redo(1));
    EXPECT_EQ(scene.nodeCount(), 5u);
    ks::Node mat0 = scene.findNode("mat0");
    ASSERT_TRUE(mat0);
    EXPECT_EQ(feeder(mat0["transmittance"]).name(), "tex0");  // the copies come back wired
    EXPECT_DOUBLE_EQ(mat0["ior"].asReal(), 1.7);

    scene.cloneNodes(StringVector{"blend"}, true);
    EXPECT_EQ(texts(scene.undoList())[0], "Remove 1 cloned node.");
    ASSERT_TRUE(scene.undo(1));
    ASSERT_TRUE(scene.redo(1));
    ks::Node blend0 = scene.findNode("blend0");
    ASSERT_TRUE(blend0);
    ks::Node mat1 = blend0["material1"].asNode();
    EXPECT_EQ(mat1.name(), "mat1");
    EXPECT_EQ(feeder(mat1["transmittance"]).name(), "tex1");
}

TEST_F(SceneCloneTest, ObserversSeeOneGroupWithTheAdditionsDependenciesFirst) {
    buildMaterials(scene);
    Recorder events;
    scene.subscribe(&events);
    scene.cloneNode("blend", true, false);
    std::vector<std::string> added;
    for (const auto& line : events.lines)
        if (line.rfind("added ", 0) == 0) added.push_back(line);
    EXPECT_EQ(added, (std::vector<std::string>{"added tex0", "added mat0", "added blend0"}));
    EXPECT_EQ(events.lines.front(), "begin event");
    EXPECT_EQ(events.lines.back(), "end event");
    // The relinking comes before the additions.
    const auto firstAdded = std::find(events.lines.begin(), events.lines.end(), "added tex0");
    EXPECT_NE(std::find(events.lines.begin(), firstAdded, "changed blend0.material1"), firstAdded);
    EXPECT_NE(std::find(events.lines.begin(), firstAdded, "connected mat0.transmittance"), firstAdded);
    scene.unsubscribe(&events);
}

TEST_F(SceneCloneTest, WithEventsOffNoObserverHearsAndNothingIsRecorded) {
    buildMaterials(scene);
    scene.enableUndo();
    Recorder events;
    scene.subscribe(&events);
    scene.disableEvents();
    ASSERT_TRUE(scene.cloneNode("blend", true));
    scene.enableEvents();
    EXPECT_EQ(std::count(events.lines.begin(), events.lines.end(), "added blend0"), 0);
    EXPECT_FALSE(scene.canUndo());
    scene.unsubscribe(&events);
}

TEST_F(SceneCloneTest, NothingToCloneAnswersNullWithoutAGroup) {
    scene.enableUndo();
    Recorder events;
    scene.subscribe(&events);
    EXPECT_FALSE(scene.cloneNode(ks::Node()));
    EXPECT_FALSE(scene.cloneNode("nothing"));
    EXPECT_TRUE(scene.cloneNodes(StringVector()).empty());
    EXPECT_TRUE(events.lines.empty());
    EXPECT_FALSE(scene.canUndo());
    scene.unsubscribe(&events);
    // A node that left its scene has none to clone into.
    ks::Node gone = scene.createNode("checker", "gone", "");
    scene.clearNodes(false, StringVector());
    EXPECT_FALSE(gone.clone(true));
}

// The copy asked for is answered only while it is in the scene.
TEST_F(SceneCloneTest, AnObserverMayRemoveACopyAsItIsAnnounced) {
    buildMaterials(scene);
    struct Remover : ks::SceneObserver {
        ks::Scene* scene = nullptr;
        void onNodeAdded(ks::Node node) override {
            if (node.name() == "blend0" || node.name() == "tex0") scene->removeNode(node);
        }
    } remover;
    remover.scene = &scene;
    scene.subscribe(&remover);
    EXPECT_FALSE(scene.cloneNode("blend", true));
    scene.unsubscribe(&remover);
    EXPECT_FALSE(scene.findNode("blend0"));
    EXPECT_FALSE(scene.findNode("tex0"));
    ks::Node mat0 = scene.findNode("mat0");
    ASSERT_TRUE(mat0);
    EXPECT_FALSE(mat0["transmittance"].connected());
    EXPECT_EQ(scene.nodeCount(), 4u);
}

// ---- Display names ----

TEST_F(SceneCloneTest, DisplayNamesAreNumberedPastThoseOfTheSameType) {
    struct Row {
        const char* shown;
        bool unique;
        std::vector<std::string> expected;  // display names of two successive clones
    };
    const Row rows[] = {
        {"Lamp", true, {"Lamp0", "Lamp1"}},
        {"Lamp2", true, {"Lamp3", "Lamp4"}},
        {"Lamp", false, {"Lamp", "Lamp"}},
    };
    for (const Row& row : rows) {
        ks::Scene local = newScene();
        ks::Node lamp = local.createNode("pointLight", "light", row.shown);
        local.createNode("sphere", "ball", "Lamp7");  // another type does not count
        std::vector<std::string> shown;
        for (int i = 0; i < 2; ++i) shown.emplace_back(local.cloneNode(lamp, false, row.unique).displayName().buf());
        EXPECT_EQ(shown, row.expected) << row.shown << " " << row.unique;
    }
    // One list shares its numbering.
    ks::Node lamp = scene.createNode("pointLight", "light", "Lamp");
    ks::NodeVector copies = scene.cloneNodes(StringVector{"light", "light"});
    ASSERT_EQ(copies.size(), 2u);
    std::vector<std::string> shown;
    for (const ks::Node& copy : copies) shown.emplace_back(copy.displayName().buf());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"Lamp0", "Lamp1"}));
}

TEST_F(SceneCloneTest, APathShowingItsFileNameKeepsIt) {
    ks::Node path = scene.createNode("path", "wood", "");
    ASSERT_TRUE(path["file"].set("wood"));
    ASSERT_TRUE(path["ext"].set(".png"));
    const String shown = path.displayName();
    ks::Node copy = scene.cloneNode(path);
    EXPECT_EQ(copy.name(), "wood0");
    EXPECT_EQ(copy.displayName(), shown);
    EXPECT_TRUE(copy["name"].asString().isEmpty());
}

// ---- Whole scenes ----

TEST_F(SceneCloneTest, ASceneCopyIsEqualIndependentDirtyAndWithoutHistory) {
    buildMaterials(scene);
    ASSERT_TRUE(scene.world(true));
    scene.enableUndo();
    scene.createNode("sphere", "gone", "");
    ASSERT_TRUE(scene.removeNode("gone"));
    Recorder events;
    scene.subscribe(&events);

    ks::Scene copy = scene.clone();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.id(), scene.id());
    EXPECT_TRUE(copy.isDirty());
    EXPECT_FALSE(copy.canUndo());
    EXPECT_EQ(copy.defCount(), scene.defCount());
    // The copies are listed dependencies first.
    std::vector<std::string> copied = texts(copy.nodeNames(""));
    std::vector<std::string> original = texts(scene.nodeNames(""));
    std::sort(copied.begin(), copied.end());
    std::sort(original.begin(), original.end());
    EXPECT_EQ(copied, original);
    ks::Node mat = copy.findNode("mat");
    ASSERT_TRUE(mat);
    EXPECT_NE(mat, scene.findNode("mat"));
    EXPECT_EQ(mat.type(), "dielectric");
    EXPECT_DOUBLE_EQ(mat["ior"].asReal(), 1.7);
    EXPECT_EQ(feeder(mat["transmittance"]), copy.findNode("tex"));
    EXPECT_EQ(copy.findNode("blend")["material1"].asNode(), mat);
    EXPECT_EQ(copy.state()["world"].asNode(), copy.world());
    EXPECT_TRUE(events.lines.empty());

    // Independent: edits of one are not seen in the other, nor by the other's observers.
    ASSERT_TRUE(mat["ior"].set(1.2));
    EXPECT_DOUBLE_EQ(scene.findNode("mat")["ior"].asReal(), 1.7);
    EXPECT_TRUE(events.lines.empty());
    scene.unsubscribe(&events);
    ks::Node kept = copy.restoreNode("gone");  // the kept node came along
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept.scene(), copy);

    // The copy outlives its source.
    scene = ks::Scene(nullptr);
    EXPECT_EQ(copy.findNode("blend")["material1"].asNode().name(), "mat");
    EXPECT_EQ(copy.createNode("dielectric", "mat", "").name(), "mat0");
    EXPECT_TRUE(copy.removeNode("tex"));
    EXPECT_FALSE(mat["transmittance"].connected());
}

}  // namespace
