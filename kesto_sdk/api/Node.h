#pragma once

#include "kesto_sdk/api/InputContainer.h"
#include "kesto_sdk/api/NodeCallbacks.h"
#include "kesto_sdk/api/OpList.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk {

namespace interfaces {

/// A node of a scene: its inputs and outputs, events, callbacks and queries.
class ZR_API INode : public IRefCounted, public IInputContainer {
public:
#define ZR_OP ZR_DECLARE_INTERFACE_OP
#include "kesto_sdk/api/ops/INode.def"
#undef ZR_OP
};

}  // namespace interfaces

/// Handle of a node. A null handle answers the neutral value of each method: indexIn -1,
/// svgIcon(false) the library's fallback icon, pointCloud a zero view, data() null, and empty,
/// null, false or 0 otherwise.
class ZR_API Node : public RefersTo<interfaces::INode> {
public:
    using RefersTo::RefersTo;
    Node() = default;
    Node(const Node&) = default;
    Node(Node&&) = default;
    Node& operator=(const Node&) = default;
    Node& operator=(Node&&) = default;
    ~Node() override = default;

    /// The number of live node objects.
    static int64_t instanceCount();

#define ZR_OP ZR_DECLARE_HANDLE_OP
#include "kesto_sdk/api/ops/IInputContainer.def"
#include "kesto_sdk/api/ops/INode.def"
#undef ZR_OP

    /// The input of that name: the same operation as input(String), which adds an ad hoc input
    /// (after logging a lookup error) when there is none; probe with findInput() or hasInput().
    Input operator[](String name) const;
    /// The input at that position: the same operation as input(uint64_t).
    Input operator[](uint64_t index) const;

    /// A new vector of the node's inputs in their order; empty on a null handle.
    InputVector inputs() const;
    /// A new vector of the node's outputs in their order; empty on a null handle.
    OutputVector outputs() const;
};

}  // namespace zr::kesto_sdk

/// The number of live node objects, widened with its sign.
extern "C" ZR_API int64_t impl_nodeInstanceCount();

// The classes of the results come last: their own headers may include this one, and Node is
// complete by then whichever header a host includes first.
#include "kesto_sdk/api/HandleVectors.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Layout.h"
#include "kesto_sdk/api/LibInfo.h"
#include "kesto_sdk/api/Output.h"
#include "kesto_sdk/api/Path.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/api/Svg.h"
