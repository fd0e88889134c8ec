#pragma once

#include "kesto_sdk/api/OpList.h"
#include "kesto_sdk/api/Svg.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk {

namespace interfaces {

/// A node library: the built-in definitions, a definition file or a native library, with its
/// description. A failed load is kept in `ok` and `status`.
class ZR_API ILibInfo : public IRefCounted {
public:
#define ZR_OP ZR_DECLARE_INTERFACE_OP
#include "kesto_sdk/api/ops/ILibInfo.def"
#undef ZR_OP
};

}  // namespace interfaces

/// Handle of a node library. A null handle answers false, empty texts and a null Svg.
class ZR_API LibInfo : public RefersTo<interfaces::ILibInfo> {
public:
    using RefersTo::RefersTo;
    LibInfo() = default;
    LibInfo(const LibInfo&) = default;
    LibInfo(LibInfo&&) = default;
    LibInfo& operator=(const LibInfo&) = default;
    LibInfo& operator=(LibInfo&&) = default;
    ~LibInfo() override = default;

#define ZR_OP ZR_DECLARE_HANDLE_OP
#include "kesto_sdk/api/ops/ILibInfo.def"
#undef ZR_OP
};

}  // namespace zr::kesto_sdk
