#pragma once

// The operations of nodes, inputs and outputs that the object model does not carry out yet
// (typed reads and writes, connecting, evaluation, events, callbacks, queries) answer here, in one
// place: each answers its row's neutral value, or the value-initialised result for rows whose
// neutral is a handle. The implementation classes derive from these bases and override what
// they carry out, so an operation moves out of this list by being written, nothing else.

#include <type_traits>

#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Output.h"
#include "kesto_sdk/icons/FallbackNodeSvg.h"

namespace zr::kesto_sdk::impl {

/// Nothing, or the value-initialised result.
template <class T>
T pendingResult() {
    if constexpr (!std::is_void_v<T>) return T{};
}

#define ZR_PENDING_OP(Kind, HandleResult, InterfaceResult, name, HandleParams, InterfaceParams, CallArgs, Neutral) \
    ZR_PENDING_OP_##Kind(InterfaceResult, name, InterfaceParams, Neutral)
#define ZR_PENDING_OP_RESULT(InterfaceResult, name, InterfaceParams, Neutral) \
    InterfaceResult name InterfaceParams override { return pendingResult<InterfaceResult>(); }
#define ZR_PENDING_OP_Value(InterfaceResult, name, InterfaceParams, Neutral) \
    InterfaceResult name InterfaceParams override { return Neutral; }
#define ZR_PENDING_OP_Borrow ZR_PENDING_OP_RESULT
#define ZR_PENDING_OP_Adopt ZR_PENDING_OP_RESULT
#define ZR_PENDING_OP_List ZR_PENDING_OP_RESULT
#define ZR_PENDING_OP_Void ZR_PENDING_OP_RESULT
#define ZR_PENDING_OP_Custom ZR_PENDING_OP_RESULT
#define ZR_PENDING_OP_Hidden ZR_PENDING_OP_RESULT

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

/// Every operation of an input, answering its neutral value.
class PendingInputOps : public interfaces::IInput {
public:
#define ZR_OP ZR_PENDING_OP
#include "kesto_sdk/api/ops/IAttr.def"
#include "kesto_sdk/api/ops/IInputContainer.def"
#include "kesto_sdk/api/ops/IInput.def"
#undef ZR_OP
};

/// Every operation of an output, answering its neutral value.
class PendingOutputOps : public interfaces::IOutput {
public:
#define ZR_OP ZR_PENDING_OP
#include "kesto_sdk/api/ops/IAttr.def"
#include "kesto_sdk/api/ops/IOutput.def"
#undef ZR_OP
};

/// Every operation of a node, answering its neutral value.
class PendingNodeOps : public interfaces::INode {
public:
#define ZR_OP ZR_PENDING_OP
#include "kesto_sdk/api/ops/IInputContainer.def"
#include "kesto_sdk/api/ops/INode.def"
#undef ZR_OP
};

#pragma GCC diagnostic pop

#undef ZR_PENDING_OP_Hidden
#undef ZR_PENDING_OP_Custom
#undef ZR_PENDING_OP_Void
#undef ZR_PENDING_OP_List
#undef ZR_PENDING_OP_Adopt
#undef ZR_PENDING_OP_Borrow
#undef ZR_PENDING_OP_Value
#undef ZR_PENDING_OP_RESULT
#undef ZR_PENDING_OP

}  // namespace zr::kesto_sdk::impl
