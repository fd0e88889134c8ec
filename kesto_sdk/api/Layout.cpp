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
    LayoutVector out;
    if (!m_ptr) return out;
    try {
        // The count is asked again on every step, as a caller walking the children would.
        for (uint64_t i = 0; i < layoutCount(); ++i) out.push_back(layout(i));
    } catch (...) {
        detail::logCaught("layouts");
        return LayoutVector();
    }
    return out;
}

}  // namespace zr::kesto_sdk
