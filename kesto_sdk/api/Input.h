#pragma once

#include "kesto_sdk/api/OpList.h"
#include "kesto_sdk/api/Types.h"
#include "kesto_sdk/api/Attr.h"
#include "kesto_sdk/api/InputContainer.h"

namespace zr::kesto_sdk {

namespace interfaces {

/// An input of a node: its value, children, connection and metadata.
class ZR_API IInput : public IRefCounted, public IAttr, public IInputContainer {
public:
#define ZR_OP ZR_DECLARE_INTERFACE_OP
#include "kesto_sdk/api/ops/IInput.def"
#undef ZR_OP
};

}  // namespace interfaces

/// Handle of an input.
class ZR_API Input : public RefersTo<interfaces::IInput> {
public:
    using RefersTo::RefersTo;
    Input() = default;
    Input(const Input&) = default;
    Input(Input&&) = default;
    Input& operator=(const Input&) = default;
    Input& operator=(Input&&) = default;
    ~Input() override = default;

#define ZR_OP ZR_DECLARE_HANDLE_OP
#include "kesto_sdk/api/ops/IInput.def"
#undef ZR_OP
};

}  // namespace zr::kesto_sdk
