/*
 * Defines the Path handle's methods: each IPath operation row expands into a body forwarding to
 * m_ptr, with the row's neutral result for a null handle.
 */
#include "kesto_sdk/api/Path.h"

#include "kesto_sdk/api/HandleVectors.h"
#include "kesto_sdk/api/Iterators.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/internal/HandleForwarding.h"

namespace zr::kesto_sdk {

#define ZR_OP ZR_DEFINE_HANDLE_OP
#define ZR_HANDLE_CLASS Path
#define ZR_HANDLE_TARGET m_ptr
#include "kesto_sdk/api/ops/IPath.def"
#undef ZR_HANDLE_TARGET
#undef ZR_HANDLE_CLASS
#undef ZR_OP

}  // namespace zr::kesto_sdk
