#pragma once

#include "kesto_sdk/api/HandleVectors.h"
#include "kesto_sdk/api/OpList.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk {

/// The kind of a layout item.
enum class LayoutType : uint32_t {
    Invalid = 0,
    /// The root of a node type's layout tree.
    Layout = 1,
    Header = 2,
    Input = 3,
    Object = 4,
    ObjectArray = 5,
    Separator = 6,
};

namespace interfaces {

/// One item of a node type's layout tree: a header, an input, an object or object array with
/// members of their own, or a separator. Child items are borrowed from their parent.
class ZR_API ILayout : public IRefCounted {
public:
#define ZR_OP ZR_DECLARE_INTERFACE_OP
#include "kesto_sdk/api/ops/ILayout.def"
#undef ZR_OP
};

}  // namespace interfaces

/// Handle of a layout item. A null handle answers `expand` true, `type` Invalid and false to
/// every kind test (`isInvalid` included).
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

    /// The child item at `index`, as layout(index); a null handle past the last child.
    Layout operator[](uint64_t index) const { return layout(index); }
    /// A new vector of the child items in display order; empty on a null handle.
    LayoutVector layouts() const;
};

}  // namespace zr::kesto_sdk
