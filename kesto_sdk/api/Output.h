#pragma once

#include "kesto_sdk/api/OpList.h"
#include "kesto_sdk/api/Types.h"
#include "kesto_sdk/api/Attr.h"

namespace zr::kesto_sdk {

namespace interfaces {

/// An output of a node: evaluated through the node's Eval callback.
class ZR_API IOutput : public IRefCounted, public IAttr {
public:
#define ZR_OP ZR_DECLARE_INTERFACE_OP
#include "kesto_sdk/api/ops/IOutput.def"
#undef ZR_OP
};

}  // namespace interfaces

/// Handle of an output.
class ZR_API Output : public RefersTo<interfaces::IOutput> {
public:
    using RefersTo::RefersTo;
    Output() = default;
    Output(const Output&) = default;
    Output(Output&&) = default;
    Output& operator=(const Output&) = default;
    Output& operator=(Output&&) = default;
    ~Output() override = default;

#define ZR_OP ZR_DECLARE_HANDLE_OP
#include "kesto_sdk/api/ops/IOutput.def"
#undef ZR_OP
};

}  // namespace zr::kesto_sdk
