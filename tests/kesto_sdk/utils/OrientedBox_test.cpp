/*
 * Checks computeObb, which fits an oriented bounding box around a buffer of float positions. It is
 * compared against boxes known by construction, a brute-force search over random orientations, and
 * the principal-axes fit in the impl namespace. The limit argument picks the method. With no more
 * points than the limit the tests expect a minimum-volume box; with more points, or a limit of 0
 * or below, they expect exactly the impl::principalAxesBox result. Helpers read the result's 4 x 4
 * frame by rows, the first three the unit axes and the fourth the centre, and read extents as half
 * lengths. Fixed seeds make every random set repeat from run to run.
 */
#include "kesto_sdk/utils/OrientedBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core/values/MathQuat.h"
#include "tests/core/platform/LogCapture.h"

namespace zr::kesto_sdk {
namespace {

using math::Vec3;
using math::Vec3f;

BufRef viewOf(std::vector<Vec3f>& points, DataType type = DataType::Vec3f) {
    // Only the vector's pointer, element count and type are set, so the vector must outlive the
    // view; stride and offset are left to BufRef's own initial values.
    BufRef view;
    view.ptr = points.data();
    view.type = type;
    view.count = points.size();
    return view;
}

// Rows 0..2 of the frame are the box axes and row 3 its centre; extents are half lengths, so the
// volume is 8 times their product.
Vec3 axis(const math::ObbT<double>& box, int k) { return {box.frame[k][0], box.frame[k][1], box.frame[k][2]}; }
Vec3 centre(const math::ObbT<double>& box) { return {box.frame[3][0], box.frame[3][1], box.frame[3][2]}; }
double volume(const math::ObbT<double>& box) { return 8.0 * box.extents.x * box.extents.y * box.extents.z; }

/// Every point inside the box, up to `slack` along each axis.
void expectContains(const math::ObbT<double>& box, const std::vector<Vec3f>& points, double slack) {
    for (const Vec3f& p : points) {
        // Each point's offset from the centre is projected onto each axis, and that distance may
        // exceed the half length by at most the slack.
        const Vec3 d = Vec3{p.x, p.y, p.z} - centre(box);
        for (int k = 0; k < 3; ++k) ASSERT_LE(std::fabs(math::dot(d, axis(box, k))), box.extents[k] + slack);
    }
}

/// A right-handed frame of unit axes, rows of the library's layout.
void expectFrame(const math::ObbT<double>& box) {
    // Each axis must be of unit length with a zero fourth column. A triple product of +1 means the
    // axes form a right-handed frame rather than a mirrored one.
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(math::length(axis(box, k)), 1.0, 1e-9);
        EXPECT_EQ(box.frame[k][3], 0.0);
    }
    EXPECT_NEAR(math::dot(math::cross(axis(box, 0), axis(box, 1)), axis(box, 2)), 1.0, 1e-9);
    EXPECT_EQ(box.frame[3][3], 1.0);
}

math::Mat3 randomRotation(std::mt19937& rng) {
    // Normalising a quaternion of four standard normal draws gives a rotation spread evenly over
    // all orientations, and the draws depend only on the seeded generator.
    std::normal_distribution<double> normal;
    math::Quat q{normal(rng), normal(rng), normal(rng), normal(rng)};
    const double len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    q = {q.x / len, q.y / len, q.z / len, q.w / len};
    return math::rotationMatrix(q);
}

// Row k of a rotation serves as the k-th box direction, matching the row layout of the frame.
Vec3 row(const math::Mat3& m, int k) { return {m[k][0], m[k][1], m[k][2]}; }

TEST(OrientedBox, UnusableBuffersGiveTheEmptyBox) {
    zr::test::ProcessLogCapture log;
    std::vector<Vec3f> none;
    std::vector<math::Vec3d> wide(4, math::Vec3d{1, 2, 3});
    BufRef doubles;
    doubles.ptr = wide.data();
    doubles.type = DataType::Vec3d;
    doubles.count = wide.size();
    // The empty buffer and the Vec3d buffer must both give the identity frame with zero extents.
    for (const math::ObbT<double>& box : {computeObb(viewOf(none), 100), computeObb(doubles, 100)}) {
        const double want[19] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0};
        for (int i = 0; i < 16; ++i) EXPECT_EQ(box.frame[i / 4][i % 4], want[i]) << i;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(box.extents[i], 0.0);
    }
    // Each unusable buffer logs one error, in the order of the calls.
    const std::vector<std::string> want = {"Empty buffer passed to computeObb.",
                                           "Incompatible buffer type (Vec3d) passed to computeObb."};
    EXPECT_EQ(log.texts(LogType::Error), want);
}

TEST(OrientedBox, AxisAlignedCornersOnBothPaths) {
    std::vector<Vec3f> corners;
    // Bits 0, 1 and 2 of i choose the sign along x, y and z, giving the eight corners of a box
    // centred on the origin with half lengths 1, 2 and 3.
    for (int i = 0; i < 8; ++i) corners.push_back({i & 1 ? 1.f : -1.f, i & 2 ? 2.f : -2.f, i & 4 ? 3.f : -3.f});
    // With eight points, limits 100 and 8 take the minimum-volume path and 7, 0 and -1 take the
    // principal-axes path; both must find this same box.
    for (int64_t limit : {int64_t(100), int64_t(8), int64_t(7), int64_t(0), int64_t(-1)}) {
        const math::ObbT<double> box = computeObb(viewOf(corners, DataType::Pos3f), limit);
        expectFrame(box);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(centre(box)[k], 0.0, 1e-6) << "limit " << limit;
        double extents[3] = {box.extents.x, box.extents.y, box.extents.z};
        // The axes may come back in any order, so the extents are sorted before they are compared.
        std::sort(extents, extents + 3);
        EXPECT_NEAR(extents[0], 1.0, 1e-6) << "limit " << limit;
        EXPECT_NEAR(extents[1], 2.0, 1e-6) << "limit " << limit;
        EXPECT_NEAR(extents[2], 3.0, 1e-6) << "limit " << limit;
    }
}

TEST(OrientedBox, RotatedBoxCornersGiveTheBoxBack) {
    std::mt19937 rng(37);
    for (int trial = 0; trial < 8; ++trial) {
        const math::Mat3 r = randomRotation(rng);
        // These half lengths give a volume of 8 x 0.75 x 1.5 x 2.25 = 20.25, and the off-origin
        // mid tests that the centre is found and not assumed.
        const Vec3 half{0.75, 1.5, 2.25}, mid{0.5, -0.25, 0.125};
        std::vector<Vec3f> corners;
        for (int i = 0; i < 8; ++i) {
            const Vec3 p = mid + row(r, 0) * (i & 1 ? half.x : -half.x) + row(r, 1) * (i & 2 ? half.y : -half.y) +
                           row(r, 2) * (i & 4 ? half.z : -half.z);
            corners.push_back({float(p.x), float(p.y), float(p.z)});
        }
        const math::ObbT<double> box = computeObb(viewOf(corners), 1000);
        expectFrame(box);
        // A volume ratio of 1 means the fitted box is the constructed box and not a larger one
        // that also holds the corners.
        EXPECT_NEAR(volume(box) / (8.0 * half.x * half.y * half.z), 1.0, 1e-6) << "trial " << trial;
        expectContains(box, corners, 1e-6);
        // Each axis is one of the box's own.
        for (int k = 0; k < 3; ++k) {
            double best = 0.0;
            // An |dot| of 1 with some row of r means the axis is parallel to one of the
            // constructed box's axes, in either direction.
            for (int j = 0; j < 3; ++j) best = std::max(best, std::fabs(math::dot(axis(box, k), row(r, j))));
            EXPECT_NEAR(best, 1.0, 1e-6) << "trial " << trial << ", axis " << k;
        }
    }
}

/// The smallest volume of the boxes along `samples` random orientations.
double bruteForceVolume(const std::vector<Vec3f>& points, int samples, std::mt19937& rng) {
    // Points are widened to double so that boxAlong sees the same values computeObb reads. The
    // smallest volume over the samples is an upper bound on the true minimum, so a correct fit can
    // never exceed it.
    std::vector<Vec3> wide;
    for (const Vec3f& p : points) wide.push_back({p.x, p.y, p.z});
    double best = std::numeric_limits<double>::infinity();
    for (int s = 0; s < samples; ++s) {
        const math::Mat3 r = randomRotation(rng);
        const Vec3 axes[3] = {row(r, 0), row(r, 1), row(r, 2)};
        best = std::min(best, impl::boxAlong(wide, axes).volume());
    }
    return best;
}

/// Turning the box's axes a little about any axis, by angles from coarse to near rounding,
/// never fits a smaller box: the search found a true minimum, not a point near one.
void expectNoSmallerBoxNearby(const math::ObbT<double>& box, const std::vector<Vec3f>& points) {
    std::vector<Vec3> wide;
    for (const Vec3f& p : points) wide.push_back({p.x, p.y, p.z});
    const Vec3 axes[3] = {axis(box, 0), axis(box, 1), axis(box, 2)};
    // The found volume is recomputed with boxAlong, so both sides of each comparison come from the
    // same arithmetic.
    const double found = impl::boxAlong(wide, axes).volume();
    for (int about = 0; about < 3; ++about)
        for (double angle : {1e-2, -1e-2, 1e-4, -1e-4, 1e-6, -1e-6}) {
            // Rodrigues' rotation of each axis about axes[about].
            const Vec3 k = axes[about];
            Vec3 turned[3];
            for (int j = 0; j < 3; ++j)
                turned[j] = axes[j] * std::cos(angle) + math::cross(k, axes[j]) * std::sin(angle) +
                            k * (math::dot(k, axes[j]) * (1.0 - std::cos(angle)));
            // The relative slack of 1e-12 absorbs rounding, so only a real decrease in volume at
            // some angle fails.
            EXPECT_GE(impl::boxAlong(wide, turned).volume(), found * (1.0 - 1e-12))
                << "about axis " << about << " by " << angle;
        }
}

TEST(OrientedBox, RandomSetsNeverLoseToABruteForceSearch) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int trial = 0; trial < 6; ++trial) {
        // Squashed, turned clouds: a cube, a ball and a slab of points.
        const math::Mat3 r = randomRotation(rng);
        // The stretch changes per trial: trial 0 is 1 x 0.5 x 0.2, and trial 5 is 3 x 0.5 x 0.7.
        const Vec3 stretch{1.0 + trial % 3, 0.5, 0.2 + 0.1 * trial};
        std::vector<Vec3f> points;
        while (points.size() < 150) {
            Vec3 p{unit(rng), unit(rng), unit(rng)};
            // Odd trials drop points outside the unit sphere, so their cloud fills a ball; even
            // trials fill a cube.
            if (trial % 2 == 1 && math::length(p) > 1.0) continue;
            p = {p.x * stretch.x, p.y * stretch.y, p.z * stretch.z};
            const Vec3 q = row(r, 0) * p.x + row(r, 1) * p.y + row(r, 2) * p.z;
            // The shift by (3, 0, -1) makes containment fail for any box that assumed a centre at
            // the origin.
            points.push_back({float(q.x + 3.0), float(q.y), float(q.z - 1.0)});
        }
        // With 150 points a limit of 150 takes the minimum-volume path, and 149 below forces the
        // principal-axes box compared at the next check.
        const math::ObbT<double> box = computeObb(viewOf(points), 150);
        expectFrame(box);
        expectContains(box, points, 1e-6);
        const double brute = bruteForceVolume(points, 4000, rng);
        EXPECT_LE(volume(box), brute * (1.0 + 1e-9)) << "trial " << trial;
        const math::ObbT<double> principal = computeObb(viewOf(points), 149);
        EXPECT_LE(volume(box), volume(principal) * (1.0 + 1e-9)) << "trial " << trial;
        expectNoSmallerBoxNearby(box, points);
    }
}

TEST(OrientedBox, PrincipalAxesAboveTheLimit) {
    std::mt19937 rng(5);
    std::normal_distribution<double> normal;
    const math::Mat3 r = randomRotation(rng);
    std::vector<Vec3f> points;
    std::vector<Vec3> wide;
    for (int i = 0; i < 400; ++i) {
        // The standard deviations 4, 2 and 0.5 along the rows of r make row 0 the widest spread.
        const Vec3 p = row(r, 0) * (4.0 * normal(rng)) + row(r, 1) * (2.0 * normal(rng)) + row(r, 2) * (0.5 * normal(rng));
        points.push_back({float(p.x), float(p.y), float(p.z)});
        // wide holds the values after float rounding, so principalAxesBox sees exactly what
        // computeObb reads.
        wide.push_back({points.back().x, points.back().y, points.back().z});
    }
    impl::BoxFit want;
    ASSERT_TRUE(impl::principalAxesBox(wide, want));
    // All four limits are below the 400 points. INT64_MIN checks that the extreme negative value
    // still picks the principal-axes path.
    for (int64_t limit : {int64_t(399), int64_t(0), int64_t(-5), INT64_MIN}) {
        const math::ObbT<double> box = computeObb(viewOf(points), limit);
        expectFrame(box);
        expectContains(box, points, 1e-6);
        for (int k = 0; k < 3; ++k) {
            // The 1e-12 tolerance requires the same computation as principalAxesBox, not just a
            // similar box.
            EXPECT_NEAR(box.extents[k], want.extents[k], 1e-12);
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(box.frame[k][j], want.axes[k][j], 1e-12);
        }
        // The axes follow the spread: the widest first.
        EXPECT_NEAR(std::fabs(math::dot(axis(box, 0), row(r, 0))), 1.0, 0.05);
    }
    // At the limit: the minimum-volume box, never larger.
    EXPECT_LE(volume(computeObb(viewOf(points), 400)), volume(computeObb(viewOf(points), 399)) * (1.0 + 1e-9));
}

TEST(OrientedBox, InterleavedViewIsReadWithItsStrideAndOffset) {
    struct Vertex {
        float weight;
        float position[3];
        float uv[2];
    };
    std::vector<Vertex> vertices;
    std::vector<Vec3f> packed;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(-1.f, 1.f);
    for (int i = 0; i < 60; ++i) {
        // Weight 999 and uv of -500 and 500 lie far outside the positions, so reading any wrong
        // field would change the box.
        Vertex v{999.f, {unit(rng) * 3.f, unit(rng), unit(rng) * 0.5f}, {-500.f, 500.f}};
        vertices.push_back(v);
        packed.push_back({v.position[0], v.position[1], v.position[2]});
    }
    BufRef view;
    view.ptr = vertices.data();
    view.type = DataType::Pos3f;
    view.count = vertices.size();
    // The stride steps over a whole Vertex, and the offset starts each read at its position field.
    view.stride = sizeof(Vertex);
    view.offset = offsetof(Vertex, position);
    // With 60 points, a limit of 1000 takes the minimum-volume path and a limit of 10 takes the
    // principal-axes path.
    for (int64_t limit : {int64_t(1000), int64_t(10)}) {
        const math::ObbT<double> fromView = computeObb(view, limit);
        const math::ObbT<double> fromPacked = computeObb(viewOf(packed), limit);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_EQ(fromView.frame[i][j], fromPacked.frame[i][j]);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(fromView.extents[k], fromPacked.extents[k]);
        expectContains(fromView, packed, 1e-6);
    }
}

TEST(OrientedBox, DegenerateSets) {
    zr::test::ProcessLogCapture log;
    std::vector<Vec3f> one{{1, 2, 3}};
    math::ObbT<double> box = computeObb(viewOf(one), 100);
    EXPECT_NEAR(centre(box).x, 1.0, 1e-12);
    // A single point gives a box of zero extents placed on that point.
    EXPECT_EQ(volume(box), 0.0);

    // Points in a plane, on a line, and fewer than four: boxes of no volume that hold them.
    std::vector<Vec3f> plane, line, three{{0, 0, 0}, {1, 0, 0}, {0, 1, 1}};
    for (int i = 0; i < 50; ++i) {
        // Every plane point has z = x + y, so all of them lie in one plane; the line points step
        // along (1, 2, -1).
        plane.push_back({float(i % 7), float(i % 5) * 0.5f, float(i % 7) + float(i % 5) * 0.5f});
        line.push_back({float(i), 2.f * float(i), -float(i)});
    }
    for (std::vector<Vec3f>* points : {&plane, &line, &three}) {
        box = computeObb(viewOf(*points), 100);
        expectFrame(box);
        expectContains(box, *points, 1e-5);
        // A flat set must come back with its smallest extent at 0, within the slack.
        EXPECT_NEAR(std::min({box.extents.x, box.extents.y, box.extents.z}), 0.0, 1e-5);
    }

    // Points that are not numbers are left out, with a warning.
    std::vector<Vec3f> withNan{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {NAN, 0, 0}, {0, INFINITY, 0}};
    box = computeObb(viewOf(withNan), 100);
    EXPECT_TRUE(std::isfinite(volume(box)));
    // Only the first four points are finite, and the box must still hold those.
    withNan.resize(4);
    expectContains(box, withNan, 1e-6);
    // The two dropped points produce one warning that gives their count.
    EXPECT_EQ(log.texts(LogType::Warning), std::vector<std::string>{"computeObb left out 2 points that are not finite."});
}

}  // namespace
}  // namespace zr::kesto_sdk
