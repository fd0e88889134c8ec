#pragma once

#include "kesto_sdk/api/OpList.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk {

namespace interfaces {

/// One item of a node type's layout tree.
class ZR_API ILayout : public IRefCounted {
public:
#define ZR_OP ZR_DECLARE_INTERFACE_OP
#include "kesto_sdk/api/ops/ILayout.def"
#undef ZR_OP
};

}  // namespace interfaces

/// Handle of a layout item.
class ZR_API Layout : public RefersTo<interfaces::ILayout> {
public:
    using RefersTo::RefersTo;
    Layout() = default;
    Layout(const Layout&) = default;
    Layout(Layout&&) = default;
    Layout& operator=(const Layout&) = default;
    Layout& operator=(Layout&&) = default;
    ~Layout() override = default;

#define ZR_OP ZR_DECLARE_HANDLE_OP
#include "kesto_sdk/api/ops/ILayout.def"
#undef ZR_OP
};

}  // namespace zr::kesto_sdk
