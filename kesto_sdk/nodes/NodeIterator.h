#pragma once

// A fixed, reference-holding list of nodes with a cursor: how the scene, the nodes and the
// definition reader hand out lists of nodes. On request the list is put in dependency order,
// every node after the nodes it refers to through node values and connections, so that readers,
// writers and linkers meet referenced nodes first.

#include <cstdint>

#include "core/Api.h"
#include "core/values/RefCounted.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "core/values/Vector.h"
#include "kesto_sdk/api/HandleVectors.h"
#include "kesto_sdk/api/Iterators.h"

namespace zr::kesto_sdk::impl {

/// A list of borrowed node pointers.
using NodePtrs = ds::Vector<interfaces::INode*>;

/// The category of definitions that fit none of the named ones.
inline constexpr const char* kMiscCategory = "misc.";

/// A node list with a cursor. It holds one reference on every node of its list; a new iterator
/// holds one reference for its creator. One thread at a time.
class ZR_API NodeIterator final : public Counted<interfaces::INodeIterator> {
public:
    /// Any list: `nodes` as given, or with `ordered` in dependency order, keeping the nodes they
    /// depend on only `withDependencies`.
    NodeIterator(const NodePtrs& nodes, bool ordered, bool withDependencies);
    /// A scene's nodes, those of `types` only (every node when empty); in the scene's order, or
    /// with `ordered` in dependency order.
    NodeIterator(const NodePtrs& sceneNodes, const StringVector& types, bool ordered);
    /// Node definitions: all of them (dependency order with `ordered`) when `category` is empty;
    /// otherwise those of that category, by id or with `ordered` in dependency order (empty for
    /// an unknown category). "misc." holds the definitions that fit no other category.
    NodeIterator(const NodePtrs& definitions, const String& category, bool ordered);

#define ZR_OP(Kind, HandleResult, InterfaceResult, name, HandleParams, InterfaceParams, CallArgs, Neutral) \
    InterfaceResult name InterfaceParams override;
#include "kesto_sdk/api/ops/INodeIterator.def"
#undef ZR_OP

    /// `nodes` (those of `types` only when it is not empty) with every node after the nodes its
    /// node-valued inputs and connections lead to; referenced nodes outside `nodes` join the
    /// list. A dependency cycle is logged and answered with `nodes` in their given order.
    static NodePtrs orderByDependencies(const NodePtrs& nodes, const StringVector& types);
    /// `nodes` alone (no null), each after those of them it leads to, directly or through
    /// other nodes. A dependency cycle is logged and answered with `nodes` in their given order.
    static NodePtrs orderWithin(const NodePtrs& nodes);

    /// The category names in table order, "misc." last.
    static StringVector categories();
    /// The category a definition belongs to: the first whose type list it is a type of;
    /// "misc." when it fits none.
    static String categoryOf(interfaces::INode* definition);

    /// Live iterators in the process; for leak checks.
    static int64_t liveCount();

    /// Appends the list to `out` as handles and passes the list's references on to them, so
    /// that each node is touched once instead of once to take a reference and once to drop one.
    /// Only while the caller holds the iterator's one reference (no one else reads the list);
    /// false, and nothing done, otherwise. The list is empty afterwards.
    bool handOver(NodeVector& out);

private:
    ~NodeIterator() override;
    /// Takes the references of the final list.
    void holdList();

    NodePtrs m_nodes;
    int64_t m_cursor = -1;
};

/// What `NodeIterator::handOver` does, for any node iterator: false, and nothing done, for one
/// that is not this library's own list or that someone else holds too.
ZR_API bool handOverNodes(interfaces::INodeIterator* iterator, NodeVector& out);

}  // namespace zr::kesto_sdk::impl
