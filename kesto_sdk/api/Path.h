#pragma once

#include "kesto_sdk/api/HandleVectors.h"
#include "kesto_sdk/api/OpList.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk {

namespace interfaces {

/// One instancing path from the world root to a node, root first.
class ZR_API IPath : public IRefCounted {
public:
#define ZR_OP ZR_DECLARE_INTERFACE_OP
#include "kesto_sdk/api/ops/IPath.def"
#undef ZR_OP
};

}  // namespace interfaces

/// Handle of a scene path. A null handle answers `visible` true, `transform` the identity, null
/// nodes, empty texts and a new empty NodeVector.
class ZR_API Path : public RefersTo<interfaces::IPath> {
public:
    using RefersTo::RefersTo;
    Path() = default;
    Path(const Path&) = default;
    Path(Path&&) = default;
    Path& operator=(const Path&) = default;
    Path& operator=(Path&&) = default;
    ~Path() override = default;

#define ZR_OP ZR_DECLARE_HANDLE_OP
#include "kesto_sdk/api/ops/IPath.def"
#undef ZR_OP
};

}  // namespace zr::kesto_sdk

/// The number of live scene path objects (a 32-bit counter widened with its sign).
extern "C" ZR_API int64_t impl_pathInstanceCount();
