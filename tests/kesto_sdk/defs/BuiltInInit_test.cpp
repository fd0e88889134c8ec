// A host may give a built-in type callbacks of its own: the built-in library finds them in the
// program's own module. A scene whose built-in definitions are copied from the ones the process
// read once must run each such definition's Init once, as a scene that reads them does.

#include <gtest/gtest.h>

#include <atomic>

#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/nodes/NodeHooks.h"
#include "kesto_sdk/scene/Scene.h"

namespace {
std::atomic<int> g_bevelInits{0};
}  // namespace

extern "C" __attribute__((visibility("default"))) bool bevelInit(zr::kesto_sdk::interfaces::INode*, void**) {
    g_bevelInits.fetch_add(1);
    return true;
}
extern "C" __attribute__((visibility("default"))) bool bevelFree(zr::kesto_sdk::interfaces::INode*, void**) {
    return true;
}

namespace zr::kesto_sdk {
namespace {

using SceneRef = RefersTo<impl::Scene>;

SceneRef sceneWithBuiltIns() {
    SceneRef scene(static_cast<impl::Scene*>(impl_createScene()));
    EXPECT_TRUE(scene->loadDefs(String("load-core-nodes-only")));
    return scene;
}

TEST(BuiltInInit, ACopiedDefinitionRunsItsInitOnce) {
    if (!impl::nodeHooks()) GTEST_SKIP() << "no node implementation in this program";
    sceneWithBuiltIns();  // the process reads the built-in definitions once, here or before
    for (int round = 0; round < 2; ++round) {
        const int before = g_bevelInits.load();
        SceneRef scene = sceneWithBuiltIns();
        int withInit = 0;
        for (uint64_t i = 0; i < scene->defCount(); ++i) {
            const auto* def = impl::Node::fromInterface(scene->findDef(i));
            withInit += def && def->hasNodeInit() ? 1 : 0;
        }
        ASSERT_GE(withInit, 1) << "the bevel definition found no Init";
        EXPECT_EQ(g_bevelInits.load() - before, withInit) << "round " << round;
    }
}

}  // namespace
}  // namespace zr::kesto_sdk
