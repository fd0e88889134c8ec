#pragma once

// Stand-ins for nodes and inputs: every interface operation answers a default, and the few that
// values and descriptions call answer what the test gives them. Each fake counts its live
// objects, so a test sees exactly which references a value took and released.

#include <cstdint>
#include <type_traits>
#include <utility>

#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"

namespace zr::kesto_sdk::test {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

/// Nothing, or the value-initialised result.
template <class T>
T stubResult() {
    if constexpr (!std::is_void_v<T>) return T{};
}

// Every listed operation of the interfaces: nothing, or the default of its result type.
#define ZR_STUB_OP(Kind, HandleResult, InterfaceResult, name, HandleParams, InterfaceParams, CallArgs, Neutral) \
    InterfaceResult name InterfaceParams override { return stubResult<InterfaceResult>(); }

class StubNode : public interfaces::INode {
public:
#define ZR_OP ZR_STUB_OP
#include "kesto_sdk/api/ops/IInputContainer.def"
#include "kesto_sdk/api/ops/INode.def"
#undef ZR_OP
};

class StubInput : public interfaces::IInput {
public:
#define ZR_OP ZR_STUB_OP
#include "kesto_sdk/api/ops/IAttr.def"
#include "kesto_sdk/api/ops/IInputContainer.def"
#include "kesto_sdk/api/ops/IInput.def"
#undef ZR_OP
};

#undef ZR_STUB_OP
#pragma GCC diagnostic pop

/// A reference count the test can read, deleting at zero like the library's objects.
template <class Base>
class Counted : public Base {
public:
    void incRef() override { ++m_refs; }
    void decRef() override {
        if (--m_refs == 0) delete this;
    }
    int refs() const { return m_refs; }

private:
    int m_refs = 0;
};

/// A node with an id, a hash and a type list.
class FakeNode : public Counted<StubNode> {
public:
    explicit FakeNode(String id, uint64_t hash = 0, StringVector types = StringVector())
        : m_id(std::move(id)), m_hash(hash), m_types(std::move(types)) {
        ++s_live;
    }
    ~FakeNode() override { --s_live; }

    String fakeId() const { return m_id; }
    uint64_t fakeHash() const { return m_hash; }
    bool fakeIsTypeOf(const String& name) const { return m_types.find(name, true) >= 0; }
    static int live() { return s_live; }

private:
    String m_id;
    uint64_t m_hash;
    StringVector m_types;
    static inline int s_live = 0;
};

/// An input with a hash; it keeps the skip list of the last hash request.
class FakeInput : public Counted<StubInput> {
public:
    explicit FakeInput(uint64_t hash) : m_hash(hash) { ++s_live; }
    ~FakeInput() override { --s_live; }
    uint64_t hash(StringVector skip) const override {
        lastSkip = skip;
        return m_hash;
    }
    mutable StringVector lastSkip;
    static int live() { return s_live; }

private:
    uint64_t m_hash;
    static inline int s_live = 0;
};

}  // namespace zr::kesto_sdk::test
