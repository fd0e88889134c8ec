#pragma once

// Test objects behind the SDK interfaces: a counted probe base that tracks live objects, and
// stubs whose every operation is defined from the interface's operation list, answering a
// value-initialised result. A test derives from a stub and overrides what it exercises.

#include <gtest/gtest.h>

#include <atomic>
#include <type_traits>
#include <utility>
#include <vector>

#include "kesto_sdk/api/Iterators.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/RefCounted.h"

namespace zr::kesto_sdk::probes {

/// Probe objects alive now, of every kind; every test ends with it back at 0.
inline std::atomic<int> g_live{0};

/// Counting as the library's objects do: 0 in a new object, deleted by the decRef() that takes
/// the count from 1 to 0.
template <class Interface>
class Counted : public Interface {
public:
    Counted() { ++g_live; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    ~Counted() override { --g_live; }
    void incRef() override { ++m_refs; }
    void decRef() override {
        if (--m_refs == 0) delete this;
    }
    int refs() const { return m_refs; }

private:
    std::atomic<int> m_refs{0};
};

/// A new probe of class P and a handle of class H holding it (the handle's is its only reference).
template <class P, class H>
std::pair<P*, H> held() {
    auto* p = new P;
    return {p, H(p)};
}

/// A test that ends with every probe it made destroyed.
class LeakCheckedTest : public ::testing::Test {
protected:
    void SetUp() override { m_liveBefore = g_live; }
    void TearDown() override { EXPECT_EQ(g_live, m_liveBefore) << "probes left alive"; }

private:
    int m_liveBefore = 0;
};

/// The result a stubbed operation answers: value-initialised, nothing for void.
template <class T>
T zeroResult() {
    if constexpr (std::is_void_v<T>) {
        return;
    } else if constexpr (std::is_reference_v<T>) {
        static std::remove_cvref_t<T> value{};
        return value;
    } else {
        return T{};
    }
}

/// A cursor list over borrowed probes, made as the library hands iterators out: holding one
/// reference for the caller, and one on each element.
template <class Interface, class Element>
class ListIterator : public Counted<Interface> {
public:
    explicit ListIterator(std::vector<Element*> items) : m_items(std::move(items)) {
        for (auto* p : m_items) p->incRef();
        this->incRef();
    }
    ~ListIterator() override {
        for (auto* p : m_items) p->decRef();
    }
    uint64_t count() const override { return m_items.size(); }
    Element* first() override {
        if (m_items.empty()) return nullptr;
        m_cursor = 0;
        return m_items[0];
    }
    Element* next() override {
        if (++m_cursor >= int64_t(m_items.size())) {
            m_cursor = -1;
            return nullptr;
        }
        return m_items[m_cursor];
    }

protected:
    std::vector<Element*> m_items;
    int64_t m_cursor = -1;
};

/// A node iterator over a list of nodes.
class NodeList : public ListIterator<interfaces::INodeIterator, interfaces::INode> {
public:
    using ListIterator::ListIterator;
    bool contains(interfaces::INode* node) const override {
        for (auto* p : m_items)
            if (p == node) return true;
        return false;
    }
};

}  // namespace zr::kesto_sdk::probes

/// One stubbed operation of an operation list (see kesto_sdk/api/OpList.h); its parameters go
/// unused.
#define ZR_STUB_OP(Kind, HandleResult, InterfaceResult, name, HandleParams, InterfaceParams, CallArgs, Neutral) \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wunused-parameter\"")                      \
    InterfaceResult name InterfaceParams override {                                                             \
        return ::zr::kesto_sdk::probes::zeroResult<InterfaceResult>();                                          \
    }                                                                                                           \
    _Pragma("GCC diagnostic pop")

namespace zr::kesto_sdk::probes {

/// A node whose every operation answers a value-initialised result.
class StubNode : public Counted<interfaces::INode> {
public:
#define ZR_OP ZR_STUB_OP
#include "kesto_sdk/api/ops/INode.def"
#include "kesto_sdk/api/ops/IInputContainer.def"
#undef ZR_OP
};

}  // namespace zr::kesto_sdk::probes
