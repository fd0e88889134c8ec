#pragma once

// The table of the convex hull module (qhull), which searches the minimum-volume box.

#include <vector>

#include "core/values/MathVec.h"
#include "kesto_sdk/modules/PackageModules.h"

namespace zr::kesto_sdk::impl {

// The box the search answers (utils/OrientedBox.h): the tables sit below the floors that use them.
struct BoxFit;

struct HullModule {
    ModuleHeader header;
    /// minimumVolumeBox of OrientedBox.h.
    bool (*minimumVolumeBox)(const std::vector<math::Vec3>& points, BoxFit& out, int threads);
};

}  // namespace zr::kesto_sdk::impl
