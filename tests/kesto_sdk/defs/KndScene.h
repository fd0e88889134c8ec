#pragma once

// What the document and layout tests share: a scene to read definition documents into, the
// log lines a read leaves, and checks that every object the test made is gone at its end.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/scene/Scene.h"
#include "kesto_sdk/nodes/LibInfo.h"
#include "kesto_sdk/defs/KndReader.h"
#include "core/platform/LogCapture.h"
#include "kesto_sdk/attrs/AttrInfo.h"
#include "kesto_sdk/attrs/AttrValue.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/nodes/Layout.h"
#include "kesto_sdk/nodes/Node.h"

namespace zr::kesto_sdk::test {

/// The root type as the built-in definitions declare it: every type inherits its library stamp.
inline const char* const kRootType = R"({
  "node": { "abstract": true, "inputs": {
    "name": { "type": "string", "value": "" },
    "_libID": { "type": "string", "value": "" },
    "_libPrefix": { "type": "string", "value": "" } } } })";

class KndSceneTest : public ::testing::Test {
protected:
    void TearDown() override {
        m_scene = Scene(nullptr);
        EXPECT_EQ(impl::Scene::liveCount(), m_scenes) << "scenes";
        EXPECT_EQ(impl_nodeInstanceCount(), m_nodes) << "nodes";
        EXPECT_EQ(impl_inputInstanceCount(), m_inputs) << "inputs";
        EXPECT_EQ(impl_outputInstanceCount(), m_outputs) << "outputs";
        EXPECT_EQ(impl::AttrInfo::liveCount(), m_infos) << "descriptions";
        EXPECT_EQ(impl::AttrValue::liveCount(), m_values) << "values";
        EXPECT_EQ(impl::Layout::liveCount(), m_layouts) << "layout items";
        EXPECT_EQ(impl::LibInfo::liveCount(), m_libs) << "libraries";
    }

    impl::Scene* scene() { return static_cast<impl::Scene*>(m_scene.impl()); }
    Scene& handle() { return m_scene; }

    /// Reads `text` (no library) and answers what the reader answered.
    bool read(const char* text, impl::LibInfo* library = nullptr) {
        return impl::readKnd(scene(), String(text), library);
    }
    /// The root type, then `text`; both must read.
    void readWithRoot(const char* text) {
        ASSERT_TRUE(read(kRootType)) << joined();
        ASSERT_TRUE(read(text)) << joined();
    }

    impl::Node* def(const char* type) { return impl::Node::fromInterface(scene()->findDef(String(type))); }

    /// The Error lines of the log, without their "KND: " and final '.'.
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const auto& [type, text] : m_log.messages()) {
            if (type != LogType::Error) continue;
            std::string line = text;
            if (line.rfind("KND: ", 0) == 0) line = line.substr(5);
            if (!line.empty() && line.back() == '.') line.pop_back();
            out.push_back(line);
        }
        return out;
    }
    bool logged(const std::string& error) const {
        const auto all = errors();
        return std::find(all.begin(), all.end(), error) != all.end();
    }
    std::string joined() const {
        std::string out;
        for (const auto& [type, text] : m_log.messages()) out += text + "\n";
        return out;
    }
    void clearLog() { m_log.clear(); }

    /// The input names of `node` in order, joined by spaces.
    static std::string inputNames(interfaces::INode* node) {
        std::string out;
        for (uint64_t i = 0; i < node->inputCount(); ++i)
            out += (out.empty() ? "" : " ") + std::string(node->input(i)->name().buf());
        return out;
    }
    /// The bases of `node` joined by spaces.
    static std::string bases(interfaces::INode* node) {
        std::string out;
        const StringVector all = node->bases();
        for (const String& base : all) out += (out.empty() ? "" : " ") + std::string(base.buf());
        return out;
    }
    /// A layout tree as text: kind letters (L layout, H header, I input, O object, A object
    /// array, S separator) with names, children in brackets.
    static std::string tree(interfaces::ILayout* item) {
        if (!item) return "-";
        static const char kinds[] = "?LHIOAS";
        const int kind = static_cast<int>(item->type());
        std::string out(1, kind >= 0 && kind < 7 ? kinds[kind] : '?');
        if (!item->name().isEmpty()) out += ":" + std::string(item->name().buf());
        if (item->layoutCount() != 0) {
            out += "[";
            for (uint64_t i = 0; i < item->layoutCount(); ++i)
                out += (i ? " " : "") + tree(item->layout(i));
            out += "]";
        }
        return out;
    }

private:
    // Declared first, so they are taken before the scene is made.
    int64_t m_scenes = impl::Scene::liveCount();
    int64_t m_nodes = impl_nodeInstanceCount();
    int64_t m_inputs = impl_inputInstanceCount();
    int64_t m_outputs = impl_outputInstanceCount();
    int64_t m_infos = impl::AttrInfo::liveCount();
    int64_t m_values = impl::AttrValue::liveCount();
    int64_t m_layouts = impl::Layout::liveCount();
    int64_t m_libs = impl::LibInfo::liveCount();
    zr::test::ProcessLogCapture m_log;
    Scene m_scene;
};

}  // namespace zr::kesto_sdk::test
