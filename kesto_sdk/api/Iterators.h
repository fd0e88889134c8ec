#pragma once

#include "kesto_sdk/api/OpList.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk {

namespace interfaces {

/// A cursor over a list of nodes.
class ZR_API INodeIterator : public IRefCounted {
public:
#define ZR_OP ZR_DECLARE_INTERFACE_OP
#include "kesto_sdk/api/ops/INodeIterator.def"
#undef ZR_OP
};

/// A cursor over a list of scene paths.
class ZR_API IPathIterator : public IRefCounted {
public:
#define ZR_OP ZR_DECLARE_INTERFACE_OP
#include "kesto_sdk/api/ops/IPathIterator.def"
#undef ZR_OP
};

}  // namespace interfaces

}  // namespace zr::kesto_sdk
