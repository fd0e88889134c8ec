#pragma once

#include "kesto_sdk/api/OpList.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk {

namespace interfaces {

/// A cursor over a fixed list of nodes. `first` moves the cursor to the first node and `next`
/// to the following one; both answer null past the last node (and `first` on an empty list).
/// Returned nodes are borrowed. An iterator handed out by an operation holds one reference for
/// the caller, who releases it.
class ZR_API INodeIterator : public IRefCounted {
public:
#define ZR_OP ZR_DECLARE_INTERFACE_OP
#include "kesto_sdk/api/ops/INodeIterator.def"
#undef ZR_OP
};

/// A cursor over a fixed list of scene paths, walked like INodeIterator; returned paths are
/// borrowed.
class ZR_API IPathIterator : public IRefCounted {
public:
#define ZR_OP ZR_DECLARE_INTERFACE_OP
#include "kesto_sdk/api/ops/IPathIterator.def"
#undef ZR_OP
};

}  // namespace interfaces

}  // namespace zr::kesto_sdk

/// The number of live path iterator objects (a 32-bit counter widened with its sign).
extern "C" ZR_API int64_t impl_pathiteratorInstanceCount();
