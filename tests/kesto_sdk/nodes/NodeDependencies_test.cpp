#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/platform/LogCapture.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/nodes/NodeFixtures.h"

namespace {

using zr::String;
using zr::kesto_sdk::AttrType;
using zr::kesto_sdk::impl::Input;
using zr::kesto_sdk::impl::Node;
using zr::kesto_sdk::impl::Output;
using zr::kesto_sdk::test::FakeScene;
using zr::kesto_sdk::test::in;
using zr::kesto_sdk::test::LiveCounts;
using zr::kesto_sdk::test::out;
using zr::test::ProcessLogCapture;

// A chain longer than the walks keep room for: each link's input is connected to the output of
// the link before it, so every link depends on all those before it.
class NodeDependenciesTest : public ::testing::Test {
protected:
    static constexpr int kLinks = 5000;

    NodeDependenciesTest() {
        Node* type = scene.define("link");
        type->createInput(String("in"), AttrType::Real);
        type->createInput(String("ref"), AttrType::Node);
        type->createOutput(String("out"), AttrType::Real);
        for (int i = 0; i < kLinks; ++i) {
            links.push_back(scene.create(type, ("l" + std::to_string(i)).c_str()));
            if (i > 0) {
                EXPECT_TRUE(inputOf(i)->connect(outputOf(i - 1))) << i;
            }
        }
    }

    Input* inputOf(int link) const { return in(links[size_t(link)]->findInputNamed(String("in"))); }
    Output* outputOf(int link) const { return out(links[size_t(link)]->findOutputNamed(String("out"))); }
    bool dependsOn(int from, int to) const { return links[size_t(from)]->dependsOn(links[size_t(to)]); }

    LiveCounts live;
    FakeScene scene;
    std::vector<Node*> links;
};

// Walks of every length answer alike, before and after a walk over the whole chain, and the
// connections that would close a cycle are refused.
TEST_F(NodeDependenciesTest, DependenciesAlongAChainOfAnyLength) {
    const struct {
        int from, to;
        bool depends;
    } rows[] = {
        {1, 0, true},           {10, 3, true},           {3, 10, false},         {kLinks - 1, 0, true},
        {0, kLinks - 1, false}, {kLinks - 1, kLinks - 2, true}, {2, 2, false}, {kLinks / 2, kLinks - 1, false},
        {kLinks - 1, kLinks / 2, true}, {1, 0, true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(dependsOn(row.from, row.to), row.depends) << row.from << " -> " << row.to;
    EXPECT_FALSE(inputOf(0)->canConnect(outputOf(kLinks - 1)));
    EXPECT_FALSE(inputOf(5)->canConnect(outputOf(9)));
    EXPECT_TRUE(inputOf(9)->canConnect(outputOf(5)));

    // A node reference is a dependency too; cutting the chain ends the dependencies across it.
    Input* ref = links[0]->findInputNamed(String("ref"));
    {
        ProcessLogCapture log;
        EXPECT_FALSE(ref->set(links[kLinks - 1]));
        EXPECT_EQ(log.texts(), std::vector<std::string>{"Cannot assign 'l4999' to 'l0.ref', as it would create a cycle."});
    }
    inputOf(kLinks / 2)->disconnect();
    EXPECT_FALSE(dependsOn(kLinks - 1, 0));
    EXPECT_TRUE(dependsOn(kLinks - 1, kLinks / 2));
    EXPECT_TRUE(ref->set(links[kLinks - 1]));
    EXPECT_TRUE(dependsOn(0, kLinks / 2 + 1));
    EXPECT_FALSE(dependsOn(0, kLinks / 2 - 1));
}

// Walks on several threads at once each use their own room.
TEST_F(NodeDependenciesTest, WalksOnSeveralThreadsAnswerAlike) {
    constexpr int kThreads = 4;
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < 20; ++k) {
                const int near = (t * 97 + k * 13) % (kLinks - 1) + 1;
                if (!dependsOn(near, near - 1) || dependsOn(near - 1, near)) ++wrong[size_t(t)];
                if (k % 5 == 0 && !dependsOn(kLinks - 1, 0)) ++wrong[size_t(t)];
            }
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[size_t(t)], 0) << t;
}

}  // namespace
