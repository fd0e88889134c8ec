/*
 * Defines the LibInfo handle's methods: each ILibInfo operation row expands into a body forwarding
 * to m_ptr.
 */
#include "kesto_sdk/api/LibInfo.h"

#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/api/internal/HandleForwarding.h"

namespace zr::kesto_sdk {

#define ZR_OP ZR_DEFINE_HANDLE_OP
#define ZR_HANDLE_CLASS LibInfo
#define ZR_HANDLE_TARGET m_ptr
#include "kesto_sdk/api/ops/ILibInfo.def"
#undef ZR_HANDLE_TARGET
#undef ZR_HANDLE_CLASS
#undef ZR_OP

}  // namespace zr::kesto_sdk
