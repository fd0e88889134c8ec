#pragma once

#include "kesto_sdk/api/OpList.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk {

namespace interfaces {

/// One choice of an enumerated input: its position, its integer, real and text values, and its
/// label and help by language.
class ZR_API IEnumItem : public IRefCounted {
public:
#define ZR_OP ZR_DECLARE_INTERFACE_OP
#include "kesto_sdk/api/ops/IEnumItem.def"
#undef ZR_OP
};

}  // namespace interfaces

/// Handle of an enumeration item. A null handle answers index -1, intValue -1, realValue -1.0.
class ZR_API EnumItem : public RefersTo<interfaces::IEnumItem> {
public:
    using RefersTo::RefersTo;
    EnumItem() = default;
    EnumItem(const EnumItem&) = default;
    EnumItem(EnumItem&&) = default;
    EnumItem& operator=(const EnumItem&) = default;
    EnumItem& operator=(EnumItem&&) = default;
    ~EnumItem() override = default;

#define ZR_OP ZR_DECLARE_HANDLE_OP
#include "kesto_sdk/api/ops/IEnumItem.def"
#undef ZR_OP
};

}  // namespace zr::kesto_sdk
