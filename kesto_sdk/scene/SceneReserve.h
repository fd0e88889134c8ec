#pragma once

// Room made ahead in a scene's node table, for an importer that knows about how many nodes it
// is about to add but holds only the scene's handle.

#include <cstdint>

#include "core/Api.h"
#include "kesto_sdk/api/Scene.h"

namespace zr::kesto_sdk::impl {

/// Makes room in the node table of `scene` for `count` more nodes, so that the table grows once
/// rather than step by step (see Scene::reserveNodes); nothing for a null scene or one of
/// another implementation.
ZR_API void reserveNodes(const kesto_sdk::Scene& scene, uint64_t count, bool longNames);

}  // namespace zr::kesto_sdk::impl
