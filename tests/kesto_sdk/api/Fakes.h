#pragma once

// Counted fakes of the objects behind the SDK interfaces, for every test that talks to them.
//
// - Fake<I>: the base of every fake. It counts its references like the library's objects (0 in
//   a new one; the last decRef() deletes it) and counts itself while alive (fakesAlive()).
// - StubX: a fake of interface X whose every operation answers its value-initialised result
//   (false, 0, null, empty). The stubs are generated from each interface's operation list by
//   ZR_STUB_OP, so they follow the list as it grows. A test derives from a stub and overrides, or
//   mocks with MOCK_METHOD, only what it exercises; ZR_MOCK_OP mocks a whole list.
// - LeakCheckedTest: a fixture that fails a test leaving any of its fakes alive.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "kesto_sdk/api/Iterators.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/PbrTextureSet.h"

/// One stubbed operation of an operation list (see kesto_sdk/api/OpList.h): it answers a
/// value-initialised result and leaves its parameters unused.
#define ZR_STUB_OP(Kind, HandleResult, InterfaceResult, name, HandleParams, InterfaceParams, CallArgs, Neutral) \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wunused-parameter\"")                      \
    InterfaceResult name InterfaceParams override {                                                             \
        return ::zr::kesto_sdk::fakes::neutralResult<InterfaceResult>();                                        \
    }                                                                                                           \
    _Pragma("GCC diagnostic pop")

/// One GoogleMock method of an operation list: `(String name) const` becomes the arguments
/// `(String name)` and the qualifiers `(const, override)`.
#define ZR_MOCK_OP(Kind, HandleResult, InterfaceResult, name, HandleParams, InterfaceParams, CallArgs, Neutral) \
    MOCK_METHOD(InterfaceResult, name, ZR_MOCK_ARGS(InterfaceParams), ZR_MOCK_SPEC(InterfaceParams));

// ZR_MOCK_OP's parts: a parameter list and its qualifier are split by turning `(params) const`
// into `(params), const`.
#define ZR_MOCK_SPLIT(...) (__VA_ARGS__),
#define ZR_MOCK_FIRST(...) ZR_MOCK_FIRST_I(__VA_ARGS__)
#define ZR_MOCK_FIRST_I(first, ...) first
#define ZR_MOCK_REST(...) ZR_MOCK_REST_I(__VA_ARGS__)
#define ZR_MOCK_REST_I(first, ...) __VA_ARGS__
#define ZR_MOCK_CAT(a, b) ZR_MOCK_CAT_I(a, b)
#define ZR_MOCK_CAT_I(a, b) a##b##_END
#define ZR_MOCK_QUALS__END (override)
#define ZR_MOCK_QUALS_const_END (const, override)
#define ZR_MOCK_ARGS(params) ZR_MOCK_FIRST(ZR_MOCK_SPLIT params)
#define ZR_MOCK_SPEC(params) ZR_MOCK_CAT(ZR_MOCK_QUALS_, ZR_MOCK_REST(ZR_MOCK_SPLIT params))

namespace zr::kesto_sdk::fakes {

namespace detail {
inline std::atomic<int> g_fakesAlive{0};
}  // namespace detail

/// The number of fakes alive now, of every kind.
inline int fakesAlive() { return detail::g_fakesAlive.load(); }

/// What a stubbed operation answers.
template <class R>
R neutralResult() {
    if constexpr (!std::is_void_v<R>) return R{};
}

/// A fake object behind interface `I`, counted like the library's objects: its count is 0 when
/// new, and the decRef() that takes it to 0 deletes it.
template <class I>
class Fake : public I {
public:
    Fake() { detail::g_fakesAlive.fetch_add(1); }
    void incRef() override { m_refs.fetch_add(1); }
    void decRef() override {
        if (m_refs.fetch_sub(1) == 1) delete this;
    }
    /// The current reference count.
    int refs() const { return m_refs.load(); }

protected:
    ~Fake() override { detail::g_fakesAlive.fetch_sub(1); }

private:
    std::atomic<int> m_refs{0};
};

// One stub per interface: every operation of its lists, answering neutral results.
#define ZR_OP ZR_STUB_OP

class StubAttrInfo : public Fake<interfaces::IAttrInfo> {
public:
#include "kesto_sdk/api/ops/IAttrInfo.def"
};

class StubEnumItem : public Fake<interfaces::IEnumItem> {
public:
#include "kesto_sdk/api/ops/IEnumItem.def"
};

class StubInput : public Fake<interfaces::IInput> {
public:
#include "kesto_sdk/api/ops/IAttr.def"
#include "kesto_sdk/api/ops/IInput.def"
#include "kesto_sdk/api/ops/IInputContainer.def"
};

class StubLayout : public Fake<interfaces::ILayout> {
public:
#include "kesto_sdk/api/ops/ILayout.def"
};

class StubLibInfo : public Fake<interfaces::ILibInfo> {
public:
#include "kesto_sdk/api/ops/ILibInfo.def"
};

class StubNode : public Fake<interfaces::INode> {
public:
#include "kesto_sdk/api/ops/IInputContainer.def"
#include "kesto_sdk/api/ops/INode.def"
};

class StubNodeIterator : public Fake<interfaces::INodeIterator> {
public:
#include "kesto_sdk/api/ops/INodeIterator.def"
};

class StubOutput : public Fake<interfaces::IOutput> {
public:
#include "kesto_sdk/api/ops/IAttr.def"
#include "kesto_sdk/api/ops/IOutput.def"
};

class StubPath : public Fake<interfaces::IPath> {
public:
#include "kesto_sdk/api/ops/IPath.def"
};

class StubPathIterator : public Fake<interfaces::IPathIterator> {
public:
#include "kesto_sdk/api/ops/IPathIterator.def"
};

class StubPbrTextureSet : public Fake<interfaces::IPbrTextureSet> {
public:
#include "kesto_sdk/api/ops/IPbrTextureSet.def"
};

class StubScene : public Fake<interfaces::IScene> {
public:
#include "kesto_sdk/api/ops/IScene.def"
};

class StubSvg : public Fake<interfaces::ISvg> {
public:
#include "kesto_sdk/api/ops/ISvg.def"
};

#undef ZR_OP

/// A list as the library hands one out: made holding one reference for the caller and one on
/// each element, walked by first() and next(). With `failAt`, next() throws "walk failed" when
/// it would reach that position, as a list that breaks part way.
template <class Stub, class Element>
class ListOf : public Stub {
public:
    explicit ListOf(std::vector<Element*> items, size_t failAt = SIZE_MAX)
        : m_items(std::move(items)), m_failAt(failAt) {
        for (Element* item : m_items) item->incRef();
        this->incRef();
    }
    uint64_t count() const override { return m_items.size(); }
    bool contains(Element* element) const override {
        for (Element* item : m_items)
            if (item == element) return true;
        return false;
    }
    Element* first() override {
        m_pos = 0;
        return at();
    }
    Element* next() override {
        if (++m_pos == m_failAt) throw std::runtime_error("walk failed");
        return at();
    }

protected:
    ~ListOf() override {
        for (Element* item : m_items) item->decRef();
    }

private:
    Element* at() const { return m_pos < m_items.size() ? m_items[m_pos] : nullptr; }
    std::vector<Element*> m_items;
    size_t m_failAt;
    size_t m_pos = 0;
};
using NodeList = ListOf<StubNodeIterator, interfaces::INode>;
using PathList = ListOf<StubPathIterator, interfaces::IPath>;

/// A new fake of class F and a handle of class H holding it: the handle's reference is the
/// fake's only one.
template <class F, class H>
std::pair<F*, H> held() {
    auto* fake = new F;
    return {fake, H(fake)};
}

/// Holds one reference on a new fake for the scope, as an owner would (a node holding its
/// inputs), and gives it back at the end.
template <class F>
class Owned {
public:
    template <class... Args>
    explicit Owned(Args&&... args) : m_fake(new F(std::forward<Args>(args)...)) {
        m_fake->incRef();
    }
    ~Owned() { m_fake->decRef(); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    F* operator->() const { return m_fake; }
    F& operator*() const { return *m_fake; }
    F* get() const { return m_fake; }

private:
    F* m_fake;
};

/// A test that ends with every fake it made destroyed. The count starts when the fixture is
/// made, so fakes that a derived fixture makes in its members count too.
class LeakCheckedTest : public ::testing::Test {
protected:
    LeakCheckedTest() : m_aliveBefore(fakesAlive()) {}
    void TearDown() override { EXPECT_EQ(fakesAlive(), m_aliveBefore) << "fakes left alive"; }
    /// The fakes made by this test that are alive now.
    int ownFakesAlive() const { return fakesAlive() - m_aliveBefore; }

private:
    int m_aliveBefore;
};

}  // namespace zr::kesto_sdk::fakes
