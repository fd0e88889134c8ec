/*
 * Defines the texture set handle: its default constructor makes a new set, the operation rows
 * forward to m_ptr, and a presence test is generated per channel.
 */
#include "kesto_sdk/api/PbrTextureSet.h"

#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/internal/HandleForwarding.h"

namespace zr::kesto_sdk {

PbrTextureSet::PbrTextureSet() : RefersTo(impl_createTextureSet()) {}

#define ZR_OP ZR_DEFINE_HANDLE_OP
#define ZR_HANDLE_CLASS PbrTextureSet
#define ZR_HANDLE_TARGET m_ptr
#include "kesto_sdk/api/ops/IPbrTextureSet.def"
#undef ZR_HANDLE_TARGET
#undef ZR_HANDLE_CLASS
#undef ZR_OP

// The channel method makes the null test and catches.
#define ZR_PBR_CHANNEL_TEST(name, Name) \
    bool PbrTextureSet::has##Name() const { return !name().isEmpty(); }
// Example: hasAO() returns !ao().isEmpty().
ZR_PBR_CHANNELS(ZR_PBR_CHANNEL_TEST)
#undef ZR_PBR_CHANNEL_TEST

}  // namespace zr::kesto_sdk
