#pragma once

#include "core/Api.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/PbrTextureSet.h"

namespace zr::kesto_sdk::impl {

/// Gives `newNode` (a "principled" or "uber" material that a "pbr" material `oldNode` is being
/// converted into) the texture network that `oldNode`'s texture set stands for: one texture node
/// per channel the set resolves, named after `newNode`, wired into the inputs the channel
/// drives. `textures` finds the set's files; a default set is made when it is null. Does nothing
/// for other types, or when the set's path is not a file or resolves no channel.
ZR_API void convertMaterial(const kesto_sdk::Node& oldNode, const kesto_sdk::Node& newNode,
                            PbrTextureSet textures = PbrTextureSet(nullptr));

}  // namespace zr::kesto_sdk::impl
