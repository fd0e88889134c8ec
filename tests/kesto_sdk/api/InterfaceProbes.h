#pragma once

// Helpers for tests of the handles over probes (tests/kesto_sdk/api/Probes.h): a probe made with
// its handle, a fixture that checks every probe went, node lists handed out as the library's
// iterators are, and ZR_STUB_OP, which stubs every operation of a list so that a test derives
// from the stub and overrides (or mocks) only what it exercises.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "kesto_sdk/api/Iterators.h"
#include "tests/kesto_sdk/api/Probes.h"

/// One stubbed operation of an operation list (see kesto_sdk/api/OpList.h): it answers a
/// value-initialised result and leaves its parameters unused.
#define ZR_STUB_OP(Kind, HandleResult, InterfaceResult, name, HandleParams, InterfaceParams, CallArgs, Neutral) \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wunused-parameter\"")                      \
    InterfaceResult name InterfaceParams override {                                                             \
        return ::zr::kesto_sdk::probes::neutralResult<InterfaceResult>();                                       \
    }                                                                                                           \
    _Pragma("GCC diagnostic pop")

namespace zr::kesto_sdk::probes {

/// A new probe of class P and a handle of class H holding it (the handle's is its only reference).
template <class P, class H>
std::pair<P*, H> held() {
    auto* p = new P;
    return {p, H(p)};
}

/// A test that ends with every probe it made destroyed.
class LeakCheckedTest : public ::testing::Test {
protected:
    void SetUp() override { m_liveBefore = g_liveProbes; }
    void TearDown() override { EXPECT_EQ(g_liveProbes, m_liveBefore) << "probes left alive"; }
    /// Probes made by this test that are alive now.
    int probesAlive() const { return g_liveProbes - m_liveBefore; }

private:
    int m_liveBefore = 0;
};

/// A node list as the library hands one out: holding one reference for the caller and one on
/// each node; a cursor walked by first() and next().
class NodeList : public Probe<interfaces::INodeIterator> {
public:
    explicit NodeList(std::vector<interfaces::INode*> nodes) : m_nodes(std::move(nodes)) {
        for (auto* n : m_nodes) n->incRef();
        incRef();
    }
    uint64_t count() const override { return m_nodes.size(); }
    bool contains(interfaces::INode* node) const override {
        for (auto* n : m_nodes)
            if (n == node) return true;
        return false;
    }
    interfaces::INode* first() override {
        if (m_nodes.empty()) return nullptr;
        m_cursor = 0;
        return m_nodes[0];
    }
    interfaces::INode* next() override {
        if (++m_cursor >= int64_t(m_nodes.size())) {
            m_cursor = -1;
            return nullptr;
        }
        return m_nodes[m_cursor];
    }

protected:
    ~NodeList() override {
        for (auto* n : m_nodes) n->decRef();
    }

private:
    std::vector<interfaces::INode*> m_nodes;
    int64_t m_cursor = -1;
};

/// A node whose every operation answers a value-initialised result.
class StubNode : public Probe<interfaces::INode> {
public:
#define ZR_OP ZR_STUB_OP
#include "kesto_sdk/api/ops/INode.def"
#include "kesto_sdk/api/ops/IInputContainer.def"
#undef ZR_OP
};

}  // namespace zr::kesto_sdk::probes
