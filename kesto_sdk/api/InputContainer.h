#pragma once

#include "kesto_sdk/api/OpList.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk {

namespace interfaces {

/// An owner of named inputs: a node, or an object or array input.
class ZR_API IInputContainer {
public:
#define ZR_OP ZR_DECLARE_INTERFACE_OP
#include "kesto_sdk/api/ops/IInputContainer.def"
#undef ZR_OP

protected:
    ~IInputContainer() = default;
};

}  // namespace interfaces

}  // namespace zr::kesto_sdk
