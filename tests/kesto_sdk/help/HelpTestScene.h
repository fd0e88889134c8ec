#pragma once

// What the help-page tests share: a scene holding the built-in node types, into which a test
// reads definitions of its own, and checks that every object the test made is gone at its end.

#include <gtest/gtest.h>

#include <string>

#include "core/platform/LogCapture.h"
#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/nodes/Layout.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/nodes/NodeIterator.h"
#include "kesto_sdk/scene/Scene.h"

namespace zr::kesto_sdk::test {

class HelpTestScene : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scene.loadDefs("load-core-nodes-only")); }
    void TearDown() override {
        scene = Scene(nullptr);
        EXPECT_EQ(impl::Scene::liveCount(), m_scenes) << "scenes";
        EXPECT_EQ(impl_nodeInstanceCount(), m_nodes) << "nodes";
        EXPECT_EQ(impl_inputInstanceCount(), m_inputs) << "inputs";
        EXPECT_EQ(impl_outputInstanceCount(), m_outputs) << "outputs";
        EXPECT_EQ(impl::Layout::liveCount(), m_layouts) << "layout items";
        EXPECT_EQ(impl::NodeIterator::liveCount(), m_lists) << "node lists";
    }

    /// Reads definition text into the scene; the read must succeed.
    void readDefs(const char* text) { ASSERT_TRUE(scene.parseDefs(text)) << text; }
    /// The definition of `type`, borrowed from the scene; null when there is none.
    interfaces::INode* def(const char* type) {
        return static_cast<impl::Scene*>(scene.impl())->findDef(String(type));
    }
    /// The help section of `type`'s definition as text.
    std::string section(const char* type, bool fullPage = false) {
        const String text = def(type) ? def(type)->htmlHelp(fullPage, String("auto")) : String();
        return std::string(text.buf(), text.len());
    }

private:
    // Counted before the scene below is made.
    int64_t m_scenes = impl::Scene::liveCount();
    int64_t m_nodes = impl_nodeInstanceCount();
    int64_t m_inputs = impl_inputInstanceCount();
    int64_t m_outputs = impl_outputInstanceCount();
    int64_t m_layouts = impl::Layout::liveCount();
    int64_t m_lists = impl::NodeIterator::liveCount();

protected:
    Scene scene;
};

}  // namespace zr::kesto_sdk::test
