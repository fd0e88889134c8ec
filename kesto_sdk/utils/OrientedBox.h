#pragma once

// The two boxes behind computeObb(): the minimum-volume box of a point set and the box along
// its principal axes, on points widened to double.

#include <vector>

#include "core/Api.h"
#include "core/values/MathBox.h"
#include "core/values/MathVec.h"
#include "kesto_sdk/api/OrientedBox.h"

namespace zr::kesto_sdk::impl {

/// A box as three unit axes (a right-handed frame), its centre and its half-lengths.
struct BoxFit {
    math::Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    math::Vec3 centre{0, 0, 0};
    math::Vec3 extents{1, 1, 1};

    double volume() const { return 8.0 * extents.x * extents.y * extents.z; }
};

/// The box with the given unit `axes` that just holds `points`.
ZR_API BoxFit boxAlong(const std::vector<math::Vec3>& points, const math::Vec3 (&axes)[3]);

/// The box along the principal axes of `points` (eigenvectors of their covariance); false when
/// there are no points or the eigen solver fails.
ZR_API bool principalAxesBox(const std::vector<math::Vec3>& points, BoxFit& out);

/// The minimum-volume box of `points`, searched over the orientations in which two adjacent
/// faces of the box are flush with edges of the points' convex hull (O'Rourke's
/// characterisation), on `threads` worker threads. Sets without a solid hull (fewer than four
/// points, all in a plane or on a line) get the principal-axes box, whose volume is then zero.
/// False when there are no points. Defined in the convex hull module (HullModule.h).
ZR_API bool minimumVolumeBox(const std::vector<math::Vec3>& points, BoxFit& out, int threads = 4);

/// `fit` in the library's layout: axes in rows 0 to 2, centre in row 3, then the extents.
ZR_API math::ObbT<double> toObb(const BoxFit& fit);

/// What a failed oriented-box computation answers: the identity frame with zero extents.
ZR_API const math::Obbd& defaultObb();

}  // namespace zr::kesto_sdk::impl
