/*
 * Checks how definitions are filed into categories and how orderByDependencies places each given
 * node after the nodes that feed its inputs. It also checks that a dependency cycle leaves the
 * given order unchanged and logs one warning. A scene's defs(category) lists definitions by name
 * under those same categories.
 */
#include "kesto_sdk/scene/NodeOrder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/nodes/NodeFixtures.h"
#include "kesto_sdk/scene/Scene.h"
#include "tests/core/platform/LogCapture.h"

namespace {

using zr::String;
using zr::StringVector;
using zr::kesto_sdk::AttrType;
using zr::kesto_sdk::impl::definitionCategory;
using zr::kesto_sdk::impl::Node;
using zr::kesto_sdk::impl::orderByDependencies;
using zr::kesto_sdk::interfaces::INode;
using zr::kesto_sdk::test::FakeScene;
using zr::kesto_sdk::test::LiveCounts;
using Nodes = zr::ds::Vector<INode*>;

// Joins node names with single spaces, so an order can be compared as one string such as "b a".
std::string names(const Nodes& nodes) {
    std::string text;
    for (INode* node : nodes) text += (text.empty() ? "" : " ") + std::string(node->name().buf());
    return text;
}

class NodeOrderTest : public ::testing::Test {
protected:
    // Gives every type two real inputs, x and y, and one real output, out, so link can wire any
    // two of them.
    Node* define(const char* type, StringVector bases = StringVector()) {
        Node* node = scene.define(type);
        node->setBases(std::move(bases));
        node->createInput(String("x"), AttrType::Real);
        node->createInput(String("y"), AttrType::Real);
        node->createOutput(String("out"), AttrType::Real);
        return node;
    }
    // Connects input `slot` of `to` to the output of `from`.
    static void link(Node* to, const char* slot, Node* from) {
        ASSERT_TRUE(to->findInputNamed(String(slot))->attachTo(from->findOutputNamed(String("out"))));
    }

    LiveCounts live;  // first: checked after everything below has gone
    FakeScene scene;
};

// glossy, with bases texture and material, lands in material, so material is tried before texture.
// lens and dir have no bases yet land in camera and path, and an unknown base falls to misc.
TEST_F(NodeOrderTest, EachDefinitionInTheFirstCategoryThatTakesIt) {
    struct Row {
        const char* type;
        std::vector<const char*> bases;
        const char* category;
    };
    const Row rows[] = {
        {"lens", {}, "camera"},
        {"glossy", {"texture", "material"}, "material"},
        {"noise", {"texture"}, "texture"},
        {"dir", {}, "path"},
        {"beauty", {"renderPass"}, "pass"},
        {"sky", {"environment"}, "environment"},
        {"oddity", {"somethingElse"}, "misc."},
    };
    for (const Row& row : rows) {
        StringVector bases;
        for (const char* base : row.bases) bases.push_back(String(base));
        EXPECT_EQ(std::string(definitionCategory(define(row.type, bases)).buf()), row.category) << row.type;
    }
}

// a reads from b and b reads from c. With false, only the given nodes come back, upstream first.
// With true, c is pulled in ahead of them. Without b, c and a have no direct link and keep the
// given order.
TEST_F(NodeOrderTest, DependencyOrderKeepsToTheGivenNodesUnlessAskedForMore) {
    Node* a = define("a");
    Node* b = define("b");
    Node* c = define("c");
    link(a, "x", b);
    link(b, "x", c);
    const Nodes given{a, b};
    EXPECT_EQ(names(orderByDependencies(given, false)), "b a");
    EXPECT_EQ(names(orderByDependencies(given, true)), "c b a");
    EXPECT_EQ(names(orderByDependencies(Nodes{c, a}, false)), "c a");
}

// a and b feed each other, so neither can come first; the given order comes back unchanged, with
// exactly one warning.
TEST_F(NodeOrderTest, ACycleIsLoggedAndKeepsTheGivenOrder) {
    Node* a = define("a");
    Node* b = define("b");
    link(a, "x", b);
    link(b, "x", a);
    zr::test::ProcessLogCapture log;
    EXPECT_EQ(names(orderByDependencies(Nodes{a, b}, false)), "a b");
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Dependency cycle detected, failure to link nodes may occur."});
}

// Definitions made through the public Scene are filed under categories, and each list comes back
// sorted by name: sensor was defined before lens, yet the order is "lens sensor". glossy is filed
// only under material and not also under texture. The last check confirms that every definition
// node is freed along with the scene.
TEST(NodeOrderSceneTest, AScenesDefinitionsByCategory) {
    namespace ks = zr::kesto_sdk;
    const int64_t nodesBefore = Node::liveCount();
    {
        ks::Scene scene;
        for (const char* type : {"sensor", "lens", "glossy", "oddity"}) scene.defineNode(type);
        // setBases lives on the implementation node, so the public handle is converted first.
        Node::fromInterface(scene.findDef("glossy").impl())
            ->setBases(StringVector{String("node"), String("texture"), String("material")});
        auto listed = [&](const char* category) {
            std::string text;
            for (const ks::Node& def : scene.defs(String(category)))
                text += (text.empty() ? "" : " ") + std::string(def.name().buf());
            return text;
        };
        EXPECT_EQ(listed("camera"), "lens sensor");
        EXPECT_EQ(listed("material"), "glossy");
        EXPECT_EQ(listed("texture"), "");
        EXPECT_EQ(listed("misc."), "oddity");
    }
    EXPECT_EQ(Node::liveCount(), nodesBefore);
}

}  // namespace
