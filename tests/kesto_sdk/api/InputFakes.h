#pragma once

// Fakes of the interfaces behind the Input and Output handles. Every operation of a fake answers
// the empty value of its result type (false, 0, null, empty); tests derive from a fake and mock
// the operations they look at. Fakes count their references like the library's objects and count
// themselves while alive, so a test can check that every reference taken was given back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <type_traits>

#include "kesto_sdk/api/AttrInfo.h"
#include "kesto_sdk/api/EnumItem.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Output.h"

namespace zr::kesto_sdk::test {

/// The number of fake objects alive.
inline std::atomic<int>& fakesAlive() {
    static std::atomic<int> alive{0};
    return alive;
}

/// What an operation that nobody mocked answers.
template <class R>
R emptyResult() {
    if constexpr (!std::is_void_v<R>) return R{};
}

/// A counted fake of interface I, starting at count 0 like a new library object.
template <class I>
class Counted : public I {
public:
    Counted() { ++fakesAlive(); }
    ~Counted() override { --fakesAlive(); }
    void incRef() override { ++m_refs; }
    void decRef() override {
        if (--m_refs == 0) delete this;
    }
    int refs() const { return m_refs; }

private:
    std::atomic<int> m_refs{0};
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define ZR_FAKE_OP(Kind, HandleResult, InterfaceResult, name, HandleParams, InterfaceParams, CallArgs, Neutral) \
    InterfaceResult name InterfaceParams override { return emptyResult<InterfaceResult>(); }

class FakeInput : public Counted<interfaces::IInput> {
public:
#define ZR_OP ZR_FAKE_OP
#include "kesto_sdk/api/ops/IAttr.def"
#include "kesto_sdk/api/ops/IInput.def"
#include "kesto_sdk/api/ops/IInputContainer.def"
#undef ZR_OP
};

class FakeOutput : public Counted<interfaces::IOutput> {
public:
#define ZR_OP ZR_FAKE_OP
#include "kesto_sdk/api/ops/IAttr.def"
#include "kesto_sdk/api/ops/IOutput.def"
#undef ZR_OP
};

class FakeNode : public Counted<interfaces::INode> {
public:
#define ZR_OP ZR_FAKE_OP
#include "kesto_sdk/api/ops/IInputContainer.def"
#include "kesto_sdk/api/ops/INode.def"
#undef ZR_OP
};

class FakeAttrInfo : public Counted<interfaces::IAttrInfo> {
public:
#define ZR_OP ZR_FAKE_OP
#include "kesto_sdk/api/ops/IAttrInfo.def"
#undef ZR_OP
};

class FakeEnumItem : public Counted<interfaces::IEnumItem> {
public:
#define ZR_OP ZR_FAKE_OP
#include "kesto_sdk/api/ops/IEnumItem.def"
#undef ZR_OP
};

#undef ZR_FAKE_OP
#pragma GCC diagnostic pop

/// Holds one reference on a new fake for the test's owner (as a node holds its inputs) and
/// gives it back at the end of the scope.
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

/// Equality for checking typed results: tolerance equality for math values, identity for handles,
/// every field for a BufRef.
template <class T>
bool same(const T& a, const T& b) {
    return a == b;
}
inline bool same(const BufRef& a, const BufRef& b) {
    return a.ptr == b.ptr && a.type == b.type && a.count == b.count && a.stride == b.stride &&
           a.offset == b.offset && a.takeOwnership == b.takeOwnership;
}

/// A test whose fakes are all gone at its end.
class FakesTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(fakesAlive(), 0); }
};

}  // namespace zr::kesto_sdk::test
