#pragma once

#include "kesto_sdk/api/OpList.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk {

namespace interfaces {

/// The description of an attribute: defaults, ranges, labels, help, enumeration.
class ZR_API IAttrInfo : public IRefCounted {
public:
#define ZR_OP ZR_DECLARE_INTERFACE_OP
#include "kesto_sdk/api/ops/IAttrInfo.def"
#undef ZR_OP
};

}  // namespace interfaces

}  // namespace zr::kesto_sdk
