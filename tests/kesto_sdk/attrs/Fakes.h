#pragma once

// The node and input fakes with the few answers that values and descriptions ask of them: a
// node's id, hash and types, an input's hash. Built on the stubs of the SDK interfaces, which
// count their references and themselves (fakesAlive()).

#include <cstdint>
#include <utility>

#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "tests/kesto_sdk/api/Fakes.h"

namespace zr::kesto_sdk::fakes {

/// A node with an id, a hash and a type list.
class NamedNode : public StubNode {
public:
    explicit NamedNode(String id, uint64_t hash = 0, StringVector types = StringVector())
        : m_id(std::move(id)), m_hash(hash), m_types(std::move(types)) {}

    using StubNode::isTypeOf;
    String id() const override { return m_id; }
    /// The given hash; the skip list of the request is kept.
    uint64_t hash(StringVector skip) const override {
        lastSkip = skip;
        return m_hash;
    }
    /// A listed type, in any case.
    bool isTypeOf(String type) const override { return m_types.find(type, true) >= 0; }
    mutable StringVector lastSkip;

private:
    String m_id;
    uint64_t m_hash;
    StringVector m_types;
};

/// An input with a hash; it keeps the skip list of the last hash request.
class HashedInput : public StubInput {
public:
    explicit HashedInput(uint64_t hash) : m_hash(hash) {}
    uint64_t hash(StringVector skip) const override {
        lastSkip = skip;
        return m_hash;
    }
    mutable StringVector lastSkip;

private:
    uint64_t m_hash;
};

}  // namespace zr::kesto_sdk::fakes
