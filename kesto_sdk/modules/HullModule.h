#pragma once

// The table of the convex hull module (qhull), which searches the minimum-volume box.

#include <vector>

#include "kesto_sdk/modules/PackageModules.h"
#include "kesto_sdk/utils/OrientedBox.h"

namespace zr::kesto_sdk::impl {

struct HullModule {
    ModuleHeader header;
    /// minimumVolumeBox of OrientedBox.h.
    bool (*minimumVolumeBox)(const std::vector<math::Vec3>& points, BoxFit& out, int threads);
};

}  // namespace zr::kesto_sdk::impl
