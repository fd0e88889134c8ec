#pragma once

// What the node and input tests share: a live-object check, a stand-in scene that records what
// nodes report to it, and the small "mat" node type.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/platform/LogCapture.h"
#include "core/values/String.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Output.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/attrs/AttrInfo.h"
#include "kesto_sdk/attrs/AttrValue.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/nodes/SceneSeam.h"

namespace zr::kesto_sdk::test {

/// Checks, when it goes, that as many nodes, inputs, outputs, descriptions and values live as
/// when it was made. Declare it first in a fixture, so that it goes last.
class LiveCounts {
public:
    LiveCounts()
        : m_nodes(impl_nodeInstanceCount()),
          m_inputs(impl_inputInstanceCount()),
          m_outputs(impl_outputInstanceCount()),
          m_infos(impl::AttrInfo::liveCount()),
          m_values(impl::AttrValue::liveCount()) {}
    ~LiveCounts() {
        EXPECT_EQ(impl_nodeInstanceCount(), m_nodes) << "nodes";
        EXPECT_EQ(impl_inputInstanceCount(), m_inputs) << "inputs";
        EXPECT_EQ(impl_outputInstanceCount(), m_outputs) << "outputs";
        EXPECT_EQ(impl::AttrInfo::liveCount(), m_infos) << "descriptions";
        EXPECT_EQ(impl::AttrValue::liveCount(), m_values) << "values";
    }
    LiveCounts(const LiveCounts&) = delete;
    LiveCounts& operator=(const LiveCounts&) = delete;

private:
    int64_t m_nodes, m_inputs, m_outputs, m_infos, m_values;
};

/// Nothing, or the value-initialised result.
template <class T>
T stubAnswer() {
    if constexpr (!std::is_void_v<T>) return T{};
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
/// The public face of a stand-in scene; it lives as long as its FakeScene.
class StubScene : public interfaces::IScene {
public:
    void incRef() override {}
    void decRef() override {}
#define ZR_OP(Kind, HandleResult, InterfaceResult, name, HandleParams, InterfaceParams, CallArgs, Neutral) \
    InterfaceResult name InterfaceParams override { return stubAnswer<InterfaceResult>(); }
#include "kesto_sdk/api/ops/IScene.def"
#undef ZR_OP
};
#pragma GCC diagnostic pop

/// Releases a node when the holder goes.
struct ReleaseNode {
    void operator()(impl::Node* node) const {
        if (node) node->decRef();
    }
};
using NodePtr = std::unique_ptr<impl::Node, ReleaseNode>;

/// A scene as its nodes see it. It holds one reference of every node it made or was given and
/// finds them by name; every report of a node is recorded as a line such as "added mat1.x".
class FakeScene : public impl::SceneLink {
public:
    FakeScene() = default;
    FakeScene(const FakeScene&) = delete;
    FakeScene& operator=(const FakeScene&) = delete;
    ~FakeScene() {
        for (impl::Node* node : m_nodes) {
            node->setScene(nullptr);
            node->decRef();
        }
    }

    /// A new prototype of `type` in this scene, named after its type.
    impl::Node* define(const char* type) { return keep(new impl::Node(this, String(type), String(type))); }
    /// A node made from `prototype` in this scene.
    impl::Node* create(const impl::Node* prototype, const char* name) {
        return keep(prototype->create(this, String(name)));
    }
    /// Takes over the caller's reference of `node`.
    impl::Node* keep(impl::Node* node) {
        m_nodes.push_back(node);
        return node;
    }

    interfaces::IScene* sceneInterface() override { return &m_face; }
    interfaces::INode* nodeNamed(const String& name) override {
        for (impl::Node* node : m_nodes)
            if (node->name() == name) return node;
        return nullptr;
    }
    void markDirty() override { events.push_back("dirty"); }
    void notifyInputAdded(interfaces::IInput* input) override { record("added", input); }
    void notifyInputRemoved(interfaces::IInput* input) override { record("removed", input); }
    void notifyInputChanged(interfaces::IInput* input, const impl::AttrValue&) override { record("changed", input); }
    void notifyInputConnected(interfaces::IInput* input, interfaces::IOutput* output, interfaces::IOutput*) override {
        record(output ? "connected" : "disconnected", input);
    }

    /// The recorded reports, oldest first.
    std::vector<std::string> events;

private:
    void record(const char* what, interfaces::IInput* input) {
        events.push_back(std::string(what) + " " + input->path().buf());
    }

    StubScene m_face;
    std::vector<impl::Node*> m_nodes;
};

/// The input behind an interface pointer of this library.
inline impl::Input* in(interfaces::IInput* input) { return static_cast<impl::Input*>(input); }
/// The output behind an interface pointer of this library.
inline impl::Output* out(interfaces::IOutput* output) { return static_cast<impl::Output*>(output); }

/// Builds the "mat" node type: Real "x"; Object "coat" with Real "weight" (default 0.5); Array of
/// Object "layers" whose element [0] has Real "weight" (default 0.25) and String "label"; Node
/// "ref"; and an output "out" of type Rgba.
inline impl::Node* defineMat(FakeScene& scene) {
    impl::Node* mat = scene.define("mat");
    mat->createInput(String("x"), AttrType::Real);
    interfaces::IInput* coat = mat->createInput(String("coat"), AttrType::Object);
    in(coat->createInput(String("weight"), AttrType::Real))->setDefault(0.5);
    interfaces::IInput* layers = mat->createArray(String("layers"), AttrType::Object);
    interfaces::IInput* first = layers->appendElement();
    in(first->createInput(String("weight"), AttrType::Real))->setDefault(0.25);
    first->createInput(String("label"), AttrType::String);
    mat->createInput(String("ref"), AttrType::Node);
    mat->createOutput(String("out"), AttrType::Rgba);
    return mat;
}

/// The texts of the recorded log lines.
inline std::vector<std::string> texts(const zr::test::LogCapture& log) { return log.texts(); }

}  // namespace zr::kesto_sdk::test
