#pragma once

#include "kesto_sdk/api/OpList.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk {

namespace interfaces {

/// Texture files found for the channels of a physically based material.
class ZR_API IPbrTextureSet : public IRefCounted {
public:
#define ZR_OP ZR_DECLARE_INTERFACE_OP
#include "kesto_sdk/api/ops/IPbrTextureSet.def"
#undef ZR_OP
};

}  // namespace interfaces

/// Handle of a PBR texture set.
class ZR_API PbrTextureSet : public RefersTo<interfaces::IPbrTextureSet> {
public:
    using RefersTo::RefersTo;
    PbrTextureSet() = default;
    PbrTextureSet(const PbrTextureSet&) = default;
    PbrTextureSet(PbrTextureSet&&) = default;
    PbrTextureSet& operator=(const PbrTextureSet&) = default;
    PbrTextureSet& operator=(PbrTextureSet&&) = default;
    ~PbrTextureSet() override = default;

#define ZR_OP ZR_DECLARE_HANDLE_OP
#include "kesto_sdk/api/ops/IPbrTextureSet.def"
#undef ZR_OP
};

}  // namespace zr::kesto_sdk
