#pragma once

// A stand-in for the node implementation: nodes that know their name, type, bases, display name,
// library, scene link, the nodes they reference and a few value inputs and outputs, installed
// into the scene through its node hooks. Every other operation answers a neutral value.

#include <atomic>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/attrs/AttrValue.h"
#include "kesto_sdk/nodes/NodeHooks.h"
#include "kesto_sdk/scene/Scene.h"
#include "tests/kesto_sdk/api/Fakes.h"

namespace zr::kesto_sdk::fakes {

using interfaces::IInput;
using interfaces::ILibInfo;
using interfaces::INode;
using interfaces::INodeIterator;
using interfaces::IOutput;
using impl::AttrValue;

template <class T>
T neutralOf() {
    if constexpr (!std::is_void_v<T>) return T{};
}

// Every INode operation answering its neutral value.
class NeutralNode : public INode {
public:
    void incRef() override { m_refs.fetch_add(1); }
    void decRef() override {
        if (m_refs.fetch_sub(1) == 1) delete this;
    }
    int32_t refs() const { return m_refs.load(); }

// The generated bodies ignore their parameters.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define ZR_OP(Kind, HandleResult, InterfaceResult, name, HandleParams, InterfaceParams, CallArgs, Neutral) \
    InterfaceResult name InterfaceParams override { return neutralOf<InterfaceResult>(); }
#include "kesto_sdk/api/ops/IInputContainer.def"
#include "kesto_sdk/api/ops/INode.def"
#undef ZR_OP
#pragma GCC diagnostic pop

protected:
    virtual ~NeutralNode() = default;

private:
    std::atomic<int32_t> m_refs{0};
};

class FakeNode : public NeutralNode {
public:
    FakeNode(impl::Scene* scene, String type, String name) : m_scene(scene), m_type(type), m_name(name) {
        live().fetch_add(1);
    }

    static std::atomic<int64_t>& live() {
        static std::atomic<int64_t> count{0};
        return count;
    }

    String type() const override { return m_type; }
    String name() const override { return m_name; }
    StringVector bases() const override { return m_bases; }
    bool isTypeOf(String type) const override { return type == m_type || m_bases.contains(type); }
    bool isTypeOf(StringVector types) const override {
        for (uint64_t i = 0; i < types.size(); ++i)
            if (isTypeOf(types[i])) return true;
        return false;
    }
    String displayName() const override { return m_displayName; }
    String label(String) const override { return m_displayName.isEmpty() ? m_name : m_displayName; }
    bool setDisplayName(String text) override {
        m_displayName = text;
        return true;
    }
    ILibInfo* libInfo() const override { return m_lib; }
    void setDirty(bool dirty) override { m_dirty = dirty; }
    interfaces::IScene* scene(bool) const override { return m_scene; }

    impl::Scene* m_scene;
    String m_type;
    String m_name;
    StringVector m_bases;
    String m_displayName;
    ILibInfo* m_lib = nullptr;
    bool m_dirty = false;
    std::vector<INode*> m_refsTo;                 // nodes held by node-typed inputs
    std::map<std::string, INode*> m_nodeInputs;  // named node-typed inputs, for protected nodes
    int disconnects = 0;
    int deepDisconnects = 0;
    int removedNotices = 0;
    std::vector<RefersTo<IInput>> m_inputs;    // held as a node holds its inputs
    std::vector<RefersTo<IOutput>> m_outputs;

protected:
    ~FakeNode() override { live().fetch_sub(1); }
};

inline FakeNode* fake(INode* node) { return static_cast<FakeNode*>(node); }

/// An output of a fake node, labelled with its name.
class FakeOutput : public StubOutput {
public:
    FakeOutput(FakeNode* node, String name) : m_node(node), m_name(name) {}
    String name() const override { return m_name; }
    String label(String) const override { return m_name; }
    INode* node() const override { return m_node; }

    FakeNode* m_node;
    String m_name;
};

/// An input of a fake node holding an attribute value. write() stores a value and tells the
/// node's scene as a node's typed write does; connect() and disconnect() tell it of connections.
class FakeInput : public StubInput {
public:
    FakeInput(FakeNode* node, String name, AttrValue value, FakeInput* parent = nullptr)
        : m_node(node), m_name(name), m_parent(parent), m_value(std::move(value)) {}

    String name() const override { return m_name; }
    AttrType type() const override { return m_value.type(); }
    String path() const override {
        const String up = m_parent ? m_parent->path() : m_node->name();
        return m_name.startsWith("[") ? up + m_name : up + "." + m_name;
    }
    String desc() const override { return m_value.toString(); }
    INode* node() const override { return m_node; }
    IInput* parent() const override { return m_parent; }
    String label(String) const override { return m_label.isEmpty() ? m_name : m_label; }
    bool isBuffer(DataType) const override { return m_value.type() == AttrType::Buffer; }
    bool isRgba() const override { return m_value.type() == AttrType::Rgba; }
    bool isArrayElement(AttrType) const override { return m_name.startsWith("["); }
    interfaces::IAttrInfo* attrInfo() const override { return m_info; }
    IOutput* output() const override { return m_output.impl(); }
    bool connected() const override { return !m_output.isNull(); }

    bool connect(IOutput* output) override {
        if (!output) {
            disconnect();
            return true;
        }
        RefersTo<IOutput> before = m_output;
        m_output = output;
        if (m_node->m_scene) m_node->m_scene->notifyInputConnected(this, output, before.impl());
        return true;
    }
    void disconnect() override {
        if (m_output.isNull()) return;
        RefersTo<IOutput> before = m_output;
        m_output = nullptr;
        if (m_node->m_scene) m_node->m_scene->notifyInputConnected(this, nullptr, before.impl());
    }
    /// Stores `value` and, when it differs in text, tells the scene with the value it replaced.
    bool write(const AttrValue& value) {
        AttrValue before = m_value;
        m_value = value;
        ++writes;
        if (m_node->m_scene && before.toString() != value.toString()) m_node->m_scene->notifyInputChanged(this, before);
        return true;
    }

    FakeNode* m_node;
    String m_name;
    FakeInput* m_parent;
    AttrValue m_value;
    String m_label;
    interfaces::IAttrInfo* m_info = nullptr;
    RefersTo<IOutput> m_output;
    int writes = 0;
};

inline FakeInput* fake(IInput* input) { return static_cast<FakeInput*>(input); }

/// A new value input of `node` (a member of `parent` when given), held by the node.
inline FakeInput* addInput(INode* node, const char* name, AttrValue value, FakeInput* parent = nullptr) {
    auto* input = new FakeInput(fake(node), name, std::move(value), parent);
    fake(node)->m_inputs.emplace_back(input);
    return input;
}

/// A new output of `node`, held by the node.
inline FakeOutput* addOutput(INode* node, const char* name) {
    auto* output = new FakeOutput(fake(node), name);
    fake(node)->m_outputs.emplace_back(output);
    return output;
}

// What the hooks saw, for the tests to read.
struct HookLog {
    std::vector<std::string> pathsSeen;  // element texts handed to findInputByPath, joined by "|"
};

inline HookLog& hookLog() {
    static HookLog log;
    return log;
}

inline const impl::NodeHooks& fakeHooks() {
    static const impl::NodeHooks hooks{
        // newDefinition
        [](impl::Scene* scene, const String& type) -> INode* {
            auto* def = new FakeNode(scene, type, type);
            def->m_bases.push_back("node");
            def->incRef();
            return def;
        },
        // createFromDefinition
        [](INode* definition, impl::Scene* scene, const String& name) -> INode* {
            auto* node = new FakeNode(scene, definition->type(), name);
            node->m_bases = fake(definition)->m_bases;  // shared, as nodes share their type's data
            node->m_lib = fake(definition)->m_lib;
            node->incRef();
            return node;
        },
        // detach
        [](INode* node, bool) { fake(node)->m_scene = nullptr; },
        // disconnect
        [](INode* node, bool deep) {
            ++fake(node)->disconnects;
            if (deep) ++fake(node)->deepDisconnects;
        },
        // dropReferencesTo
        [](INode* holder, INode* target) { std::erase(fake(holder)->m_refsTo, target); },
        // findInputByPath
        [](INode*, impl::InputPathElements& elements) -> IInput* {
            std::string seen;
            for (const auto& e : elements) seen += std::string(seen.empty() ? "" : "|") + e.text.buf();
            hookLog().pathsSeen.push_back(seen);
            return nullptr;
        },
        // nodeInputValue
        [](INode* node, const char* input) -> INode* {
            auto& inputs = fake(node)->m_nodeInputs;
            auto it = inputs.find(input);
            return it == inputs.end() ? nullptr : it->second;
        },
        // notifyRemoved
        [](INode* node) { ++fake(node)->removedNotices; },
        // inputValue
        [](IInput* input) { return fake(input)->m_value; },
        // setInputValue
        [](IInput* input, const AttrValue& value) { return fake(input)->write(value); },
        // notifyConverted
        [](INode*, INode*) {},
        // forEachLink: fake nodes have no links to copy
        nullptr,
        // markRemoved, heldByValues, referringNodes: left to the scene, as for a node of another
        // implementation
        nullptr,
        nullptr,
        nullptr,
    };
    return hooks;
}

/// Installs the fake hooks for a test's lifetime and checks that every fake node is gone at
/// its end.
class FakeNodes {
public:
    FakeNodes() : m_before(impl::setNodeHooks(&fakeHooks())), m_live(FakeNode::live().load()) {}
    ~FakeNodes() { impl::setNodeHooks(m_before); }
    int64_t liveNow() const { return FakeNode::live().load() - m_live; }

private:
    const impl::NodeHooks* m_before;
    int64_t m_live;
};

}  // namespace zr::kesto_sdk::fakes
