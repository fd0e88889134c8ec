// The list each node keeps of the inputs that hold it: removing a node visits only those, so the
// list must name every input that holds the node after any way of storing or clearing one.
// Each case ends by checking the lists against a walk of every input of the scene, then removes
// the held node and checks that no input anywhere still holds it.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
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

ks::impl::Node* own(const ks::Node& node) { return ks::impl::Node::fromInterface(node.impl()); }

// Adds every input below `input` (itself included) that holds `target` to `holders` as its node.
void holdersBelow(ks::Input input, const ks::Node& owner, const ks::Node& target, std::set<ks::impl::Node*>& holders) {
    if (input.type() == ks::AttrType::Node && input.asNode(false) == target) holders.insert(own(owner));
    if (input.type() != ks::AttrType::Array && input.type() != ks::AttrType::Object) return;
    for (uint64_t i = 0; i < input.inputCount(); ++i) holdersBelow(input.input(i), owner, target, holders);
}

// The nodes of `scene` with an input that holds `target`, found by walking every input.
std::set<ks::impl::Node*> walkedHolders(const ks::Scene& scene, const ks::Node& target) {
    std::set<ks::impl::Node*> holders;
    for (const ks::Node& node : scene.nodes(String()))
        for (uint64_t i = 0; i < node.inputCount(); ++i) holdersBelow(node.input(i), node, target, holders);
    return holders;
}

// Every node of the scene lists at least the nodes the walk finds holding it.
void expectListsCoverHolders(const ks::Scene& scene, const char* when) {
    for (const ks::Node& target : scene.nodes(String())) {
        const auto listed = own(target)->referringNodes();
        const std::set<ks::impl::Node*> named(listed.begin(), listed.end());
        for (ks::impl::Node* holder : walkedHolders(scene, target))
            EXPECT_TRUE(named.count(holder)) << when << ": " << holder->name().buf() << " holds "
                                             << target.name().buf() << " but is not listed";
    }
}

// Removes `target` and checks that no other node of the scene still holds it.
void expectRemovalClears(ks::Scene& scene, const char* name, const char* when) {
    ks::Node target = scene.findNode(name);
    ASSERT_TRUE(target) << when;
    ASSERT_TRUE(scene.removeNode(target)) << when;
    auto holders = walkedHolders(scene, target);
    EXPECT_TRUE(holders.empty()) << when << ": an input still holds the removed " << name;
}

class NodeReferrersTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
        ball = scene.createNode("sphere", "ball", "");
        paint = scene.createNode("quickMaterial", "paint", "");
        ASSERT_TRUE(ball && paint);
    }
    void TearDown() override {
        ball = ks::Node();
        paint = ks::Node();
        scene = ks::Scene(nullptr);
        EXPECT_EQ(ks::impl::Scene::liveCount(), m_scenes);
        EXPECT_EQ(ks::impl::Node::liveCount(), m_nodes);
        EXPECT_EQ(ks::impl::Input::liveCount(), m_inputs);
    }

private:
    int64_t m_scenes = ks::impl::Scene::liveCount();
    int64_t m_nodes = ks::impl::Node::liveCount();
    int64_t m_inputs = ks::impl::Input::liveCount();

protected:
    ks::Scene scene;
    ks::Node ball;
    ks::Node paint;
};

TEST_F(NodeReferrersTest, WritesOverwritesAndResetsKeepTheListsExact) {
    ks::Input held = ball.createInput("material", ks::AttrType::Node);
    ASSERT_TRUE(held.setNode(paint));
    ASSERT_TRUE(held.setNode(paint));  // the same node again is listed once
    EXPECT_EQ(own(paint)->referringNodes().size, 1u);
    ks::Node other = scene.createNode("quickMaterial", "other", "");
    ASSERT_TRUE(held.setNode(other));
    EXPECT_EQ(own(paint)->referringNodes().size, 0u);
    EXPECT_EQ(own(other)->referringNodes().size, 1u);
    ASSERT_TRUE(held.setNode(ks::Node()));
    EXPECT_EQ(own(other)->referringNodes().size, 0u);
    ASSERT_TRUE(held.setNode(paint));
    expectListsCoverHolders(scene, "after writes");
    expectRemovalClears(scene, "paint", "written");
    EXPECT_TRUE(held.asNode(false).isNull());
}

TEST_F(NodeReferrersTest, ArrayElementsAndObjectMembersAreListedUnderTheirNode) {
    ks::Input list = ball.createArray("materials", ks::AttrType::Node);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(list.appendElement().setNode(paint));
    ks::Input object = ball.createInput("bag", ks::AttrType::Object);
    ASSERT_TRUE(object.createInput("inner", ks::AttrType::Node).setNode(paint));
    expectListsCoverHolders(scene, "after appends");
    // Taking elements out takes their holds with them.
    ASSERT_TRUE(list.removeInput(uint64_t(1)));
    ASSERT_TRUE(list.clearInputs());
    expectListsCoverHolders(scene, "after element removal");
    ASSERT_TRUE(list.appendElement().setNode(paint));
    expectRemovalClears(scene, "paint", "elements and members");
    EXPECT_TRUE(object.input("inner").asNode(false).isNull());
}

TEST_F(NodeReferrersTest, UndoAndRedoOfARemovalBringTheHoldsBackExactly) {
    scene.enableUndo();
    ks::Input held = ball.createInput("material", ks::AttrType::Node);
    ASSERT_TRUE(held.setNode(paint));
    ASSERT_TRUE(scene.removeNode(paint));
    EXPECT_TRUE(held.asNode(false).isNull());
    ASSERT_TRUE(scene.undo());
    ks::Node back = scene.findNode("paint");
    ASSERT_TRUE(back);
    EXPECT_EQ(held.asNode(false), back);
    expectListsCoverHolders(scene, "after undo");
    ASSERT_TRUE(scene.redo());
    EXPECT_TRUE(held.asNode(false).isNull());
    ASSERT_TRUE(scene.undo());
    expectListsCoverHolders(scene, "after redo and undo");
    expectRemovalClears(scene, "paint", "restored by undo");
}

TEST_F(NodeReferrersTest, ClonesHoldWhatTheirSourcesHeldOrTheirOwnCopies) {
    ASSERT_TRUE(ball.createInput("material", ks::AttrType::Node).setNode(paint));
    ks::Node alone = scene.cloneNode(ball, false, false);
    ks::Node withDeps = scene.cloneNode(ball, true, false);
    ASSERT_TRUE(alone && withDeps);
    ks::Node paintCopy = withDeps["material"].asNode(false);
    ASSERT_TRUE(paintCopy && paintCopy != paint);
    expectListsCoverHolders(scene, "after cloning");
    expectRemovalClears(scene, paintCopy.name().buf(), "the copied material");
    EXPECT_EQ(ball["material"].asNode(false), paint);
    EXPECT_EQ(alone["material"].asNode(false), paint);
    expectRemovalClears(scene, "paint", "the shared material");
    EXPECT_TRUE(alone["material"].asNode(false).isNull());

    // A whole-scene copy lists its own holds, apart from the source's.
    ASSERT_TRUE(ball["material"].setNode(scene.createNode("quickMaterial", "again", "")));
    ks::Scene copy = scene.clone();
    ASSERT_TRUE(copy);
    expectListsCoverHolders(copy, "in a scene copy");
    expectRemovalClears(copy, "again", "in a scene copy");
    EXPECT_TRUE(ball["material"].asNode(false));
}

TEST_F(NodeReferrersTest, ConversionMovesTheHoldsToTheReplacement) {
    scene.enableUndo();
    ks::Node metal = scene.createNode("conductor", "metal", "");
    ASSERT_TRUE(ball.createInput("material", ks::AttrType::Node).setNode(metal));
    ASSERT_TRUE(metal.createInput("partner", ks::AttrType::Node).setNode(paint));
    ks::Node layered = metal.convertTo("principled");
    ASSERT_TRUE(layered);
    expectListsCoverHolders(scene, "after converting");
    ASSERT_TRUE(scene.undo());
    expectListsCoverHolders(scene, "after undoing the conversion");
    ASSERT_TRUE(scene.redo());
    expectListsCoverHolders(scene, "after redoing the conversion");
    expectRemovalClears(scene, "paint", "held by a converted node");
    ks::Node held = ball["material"].asNode(false);
    ASSERT_TRUE(held);
    expectRemovalClears(scene, held.name().buf(), "the converted node");
}

TEST_F(NodeReferrersTest, ASceneReadBackListsItsHolds) {
    ks::Input list = ball.createArray("materials", ks::AttrType::Node);
    ASSERT_TRUE(list.appendElement().setNode(paint));
    ASSERT_TRUE(ball.createInput("material", ks::AttrType::Node).setNode(paint));
    const String text = scene.serialize(false);
    ASSERT_FALSE(text.isEmpty());
    ks::Scene read;
    ASSERT_TRUE(read.loadDefs("load-core-nodes-only"));
    ASSERT_TRUE(read.parse(text));
    expectListsCoverHolders(read, "after a read");
    expectRemovalClears(read, "paint", "read back");
}

TEST_F(NodeReferrersTest, CyclesAreRefusedWhicheverWayAChainIsBuilt) {
    // Each link holds the one made before it; then each link is held by the one made after it.
    std::vector<ks::Node> forward{ball};
    for (int i = 1; i < 40; ++i) {
        forward.push_back(scene.createNode("sphere", ("f" + std::to_string(i)).c_str(), ""));
        ASSERT_TRUE(forward.back().createInput("next", ks::AttrType::Node).setNode(forward[forward.size() - 2]));
    }
    std::vector<ks::Node> backward{paint};
    for (int i = 1; i < 40; ++i) {
        backward.push_back(scene.createNode("sphere", ("b" + std::to_string(i)).c_str(), ""));
        ASSERT_TRUE(backward[backward.size() - 2].createInput("next", ks::AttrType::Node).setNode(backward.back()));
    }
    {
        zr::test::LogCapture log;
        EXPECT_FALSE(ball.createInput("back", ks::AttrType::Node).setNode(forward.back()));
        EXPECT_FALSE(backward.back().createInput("back", ks::AttrType::Node).setNode(paint));
        // Through a connection: the material's output feeding the chain's far end closes a loop.
        ks::Node tex = scene.createNode("checker", "tex", "");
        ASSERT_TRUE(tex.createInput("loop", ks::AttrType::Node).setNode(forward.back()));
        EXPECT_FALSE(ball.createInput("colour", ks::AttrType::Rgba).connect(tex.output("outColor")));
    }
    // The far end of the first chain may lead into the second; the second's far end then may
    // not lead back.
    EXPECT_TRUE(forward.back().createInput("other", ks::AttrType::Node).setNode(paint));
    {
        zr::test::LogCapture log;
        EXPECT_FALSE(backward.back().createInput("other", ks::AttrType::Node).setNode(forward.back()));
    }
    expectListsCoverHolders(scene, "after the chains");
}

// The first referrer is kept in place and the rest in a list made for them: the set is a
// multiset across both (an input listed twice for a moment stays listed until removed twice).
TEST(NodeReferrersSet, CountsEachInputAcrossThePlaceAndTheList) {
    auto* a = reinterpret_cast<ks::impl::Input*>(uintptr_t(0x10));
    auto* b = reinterpret_cast<ks::impl::Input*>(uintptr_t(0x20));
    auto* c = reinterpret_cast<ks::impl::Input*>(uintptr_t(0x30));
    auto listed = [](const ks::impl::NodeReferrers& set) {
        std::multiset<ks::impl::Input*> out;
        set.forEach([&](ks::impl::Input* input) { out.insert(input); });
        return out;
    };
    ks::impl::NodeReferrers set;
    EXPECT_TRUE(set.empty());
    set.add(a);
    set.add(a);
    set.remove(a);
    EXPECT_EQ(listed(set), (std::multiset<ks::impl::Input*>{a}));
    set.remove(a);
    EXPECT_TRUE(set.empty());
    set.add(a);
    set.add(b);
    set.remove(a);  // the place empties while the list still holds b
    EXPECT_FALSE(set.empty());
    set.add(c);
    EXPECT_EQ(listed(set), (std::multiset<ks::impl::Input*>{b, c}));
    set.remove(b);
    set.remove(c);
    set.remove(c);  // an input not listed changes nothing
    EXPECT_TRUE(set.empty());
}

}  // namespace
