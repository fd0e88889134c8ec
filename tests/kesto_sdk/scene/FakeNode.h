#pragma once

// A stand-in for the node implementation: nodes that know their name, type, bases, display name,
// library, scene link and the nodes they reference, installed into the scene through its node
// hooks. Every other node operation answers a neutral value (see tests/kesto_sdk/api/Fakes.h).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/scene/NodeHooks.h"
#include "kesto_sdk/scene/Scene.h"
#include "tests/kesto_sdk/api/Fakes.h"

namespace zr::kesto_sdk::fakes {

using interfaces::IInput;
using interfaces::ILibInfo;
using interfaces::INode;
using interfaces::INodeIterator;

class FakeNode : public StubNode {
public:
    FakeNode(impl::Scene* scene, String type, String name) : m_scene(scene), m_type(type), m_name(name) {}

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
};

inline FakeNode* fake(INode* node) { return static_cast<FakeNode*>(node); }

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
    };
    return hooks;
}

/// Installs the fake hooks for a test's lifetime and checks that every fake node is gone at
/// its end.
class FakeNodes {
public:
    FakeNodes() : m_before(impl::setNodeHooks(&fakeHooks())), m_live(fakesAlive()) {}
    ~FakeNodes() { impl::setNodeHooks(m_before); }
    int64_t liveNow() const { return fakesAlive() - m_live; }

private:
    const impl::NodeHooks* m_before;
    int64_t m_live;
};

}  // namespace zr::kesto_sdk::fakes
