#pragma once

#include "kesto_sdk/api/OpList.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk {

namespace interfaces {

/// What inputs and outputs share: identity, value type and description.
class ZR_API IAttr {
public:
#define ZR_OP ZR_DECLARE_INTERFACE_OP
#include "kesto_sdk/api/ops/IAttr.def"
#undef ZR_OP

protected:
    ~IAttr() = default;
};

}  // namespace interfaces

}  // namespace zr::kesto_sdk
