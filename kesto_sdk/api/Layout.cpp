/*
 * Defines the Layout handle: each ILayout operation row expands into a body forwarding to m_ptr,
 * and layouts() collects the child items by index.
 */
#include "kesto_sdk/api/Layout.h"

#include "kesto_sdk/api/HandleVectors.h"
#include "kesto_sdk/api/internal/HandleForwarding.h"

namespace zr::kesto_sdk {

#define ZR_OP ZR_DEFINE_HANDLE_OP
#define ZR_HANDLE_CLASS Layout
#define ZR_HANDLE_TARGET m_ptr
#include "kesto_sdk/api/ops/ILayout.def"
#undef ZR_HANDLE_TARGET
#undef ZR_HANDLE_CLASS
#undef ZR_OP

LayoutVector Layout::layouts() const {
    return detail::collectByIndex<LayoutVector>([this] { return layoutCount(); },
                                                [this](uint64_t i) { return layout(i); });
}

}  // namespace zr::kesto_sdk
