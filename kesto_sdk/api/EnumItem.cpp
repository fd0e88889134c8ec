/*
 * Defines every EnumItem handle operation listed in IEnumItem.def, each expanded by the
 * handle-forwarding macro to act on m_ptr.
 */
#include "kesto_sdk/api/EnumItem.h"

#include "kesto_sdk/api/internal/HandleForwarding.h"

namespace zr::kesto_sdk {

#define ZR_OP ZR_DEFINE_HANDLE_OP
#define ZR_HANDLE_CLASS EnumItem
#define ZR_HANDLE_TARGET m_ptr
#include "kesto_sdk/api/ops/IEnumItem.def"
#undef ZR_HANDLE_TARGET
#undef ZR_HANDLE_CLASS
#undef ZR_OP

}  // namespace zr::kesto_sdk
