// computeObb(): reading the point view, choosing between the minimum-volume box and the
// principal-axes box, and the principal-axes box itself (Eigen's symmetric eigen solver).

#include "kesto_sdk/utils/OrientedBox.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>

#include "core/platform/Log.h"
#include "core/values/DataType.h"
#include "kesto_sdk/modules/HullModule.h"

namespace zr::kesto_sdk {

namespace impl {

using math::Vec3;

BoxFit boxAlong(const std::vector<Vec3>& points, const Vec3 (&axes)[3]) {
    BoxFit fit;
    double lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        fit.axes[k] = axes[k];
        lo[k] = std::numeric_limits<double>::infinity();
        hi[k] = -std::numeric_limits<double>::infinity();
    }
    for (const Vec3& p : points)
        for (int k = 0; k < 3; ++k) {
            const double d = math::dot(p, axes[k]);
            lo[k] = std::min(lo[k], d);
            hi[k] = std::max(hi[k], d);
        }
    fit.centre = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        fit.centre = fit.centre + axes[k] * ((lo[k] + hi[k]) * 0.5);
        fit.extents[k] = (hi[k] - lo[k]) * 0.5;
    }
    return fit;
}

bool principalAxesBox(const std::vector<Vec3>& points, BoxFit& out) {
    if (points.empty()) return false;
    Eigen::Vector3d mean = Eigen::Vector3d::Zero();
    for (const Vec3& p : points) mean += Eigen::Vector3d(p.x, p.y, p.z);
    mean /= double(points.size());
    Eigen::Matrix3d covariance = Eigen::Matrix3d::Zero();
    for (const Vec3& p : points) {
        const Eigen::Vector3d d = Eigen::Vector3d(p.x, p.y, p.z) - mean;
        covariance.noalias() += d * d.transpose();
    }
    covariance /= double(points.size());
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(covariance);
    if (solver.info() != Eigen::Success || !solver.eigenvectors().allFinite()) return false;
    // Largest spread first; the third axis completes a right-handed frame.
    const Eigen::Matrix3d& v = solver.eigenvectors();
    Vec3 axes[3] = {math::normalized(Vec3{v(0, 2), v(1, 2), v(2, 2)}),
                    math::normalized(Vec3{v(0, 1), v(1, 1), v(2, 1)}), {}};
    axes[2] = math::normalized(math::cross(axes[0], axes[1]));
    out = boxAlong(points, axes);
    return true;
}

math::ObbT<double> toObb(const BoxFit& fit) {
    math::ObbT<double> obb{};
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 3; ++j) obb.frame.m[k][j] = fit.axes[k][j];
        obb.frame.m[k][3] = 0.0;
    }
    obb.frame.m[3][0] = fit.centre.x;
    obb.frame.m[3][1] = fit.centre.y;
    obb.frame.m[3][2] = fit.centre.z;
    obb.frame.m[3][3] = 1.0;
    obb.extents = fit.extents;
    return obb;
}

const math::Obbd& defaultObb() {
    static const math::Obbd box{math::Mat4d::identity(), math::Vec3d{0.0, 0.0, 0.0}};
    return box;
}

}  // namespace impl

namespace {

/// The box returned for unusable input: unit axes at the origin, extents 0.
const math::ObbT<double>& emptyBox() {
    static const math::ObbT<double> box = [] {
        impl::BoxFit fit;
        fit.extents = {0, 0, 0};
        return impl::toObb(fit);
    }();
    return box;
}

}  // namespace

math::ObbT<double> computeObb(BufRef points, int64_t limit) {
    if (points.count == 0) {
        logError("Empty buffer passed to computeObb.");
        return emptyBox();
    }
    if (points.type != DataType::Vec3f && points.type != DataType::Pos3f) {
        logError("Incompatible buffer type (%s) passed to computeObb.", dataTypeName(points.type));
        return emptyBox();
    }
    if (const char* why = points.validityError()) {
        logError("Invalid buffer passed to computeObb: %s", why);
        return emptyBox();
    }

    // Each element through the view's own offset and stride; three floats, maybe unaligned.
    std::vector<math::Vec3> read;
    read.reserve(points.count);
    uint64_t skipped = 0;
    for (uint64_t i = 0; i < points.count; ++i) {
        float xyz[3];
        std::memcpy(xyz, points.element(i), sizeof xyz);
        if (std::isfinite(xyz[0]) && std::isfinite(xyz[1]) && std::isfinite(xyz[2]))
            read.push_back({xyz[0], xyz[1], xyz[2]});
        else
            ++skipped;
    }
    if (skipped)
        logWarning("computeObb left out %llu points that are not finite.", static_cast<unsigned long long>(skipped));
    if (read.empty()) return emptyBox();

    // Above the caller's limit (compared in 64 bits, so no count wraps), the principal axes.
    const bool large = limit < 0 || points.count > uint64_t(limit);
    impl::BoxFit fit;  // the unit box stays when a fit fails
    try {
        // Without the convex hull module the principal-axes box stands in for the exact one, as
        // it does for points without a solid hull.
        const impl::HullModule* hull = large ? nullptr : impl::hullModule();
        if (hull)
            hull->minimumVolumeBox(read, fit, 4);
        else
            impl::principalAxesBox(read, fit);
    } catch (const std::exception& e) {  // no worker thread, no memory: report, keep the unit box
        logError("computeObb failed: %s", e.what());
    }
    return impl::toObb(fit);
}

}  // namespace zr::kesto_sdk
