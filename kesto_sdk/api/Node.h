#pragma once

#include "kesto_sdk/api/OpList.h"
#include "kesto_sdk/api/Types.h"
#include "kesto_sdk/api/InputContainer.h"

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

/// Handle of a node.
class ZR_API Node : public RefersTo<interfaces::INode> {
public:
    using RefersTo::RefersTo;
    Node() = default;
    Node(const Node&) = default;
    Node(Node&&) = default;
    Node& operator=(const Node&) = default;
    Node& operator=(Node&&) = default;
    ~Node() override = default;

#define ZR_OP ZR_DECLARE_HANDLE_OP
#include "kesto_sdk/api/ops/INode.def"
#undef ZR_OP
};

}  // namespace zr::kesto_sdk
