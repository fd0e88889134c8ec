// The geometric part of the upgrade of older scenes: image dome angles, the axis convention that
// files before April 2020 used, and the inverted placement scale of 3-D textures.

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/values/MathTransform.h"
#include "kesto_sdk/api/Path.h"
#include "kesto_sdk/scene/EulerRotation.h"
#include "kesto_sdk/scene/HandleInputs.h"
#include "kesto_sdk/scene/SceneUpgrade.h"

namespace zr::kesto_sdk::impl::upgrade {

namespace {

using math::Mat3;
using math::Mat4;

// kDegree is the degrees-to-radians factor that takeDegrees applies; kTolerance is at once the
// equality margin of nearlyEqual, the smallest determinant magnitude inverseMat3 divides by and
// the smallest scale invertTextureScale will invert.
constexpr double kPi = 3.141592653589793;
constexpr double kDegree = 0.017453292519943295;
constexpr double kTolerance = 1e-12;

// Each of these fixed matrices has exactly one entry of ±1 in every row and column, so its inverse
// is its transpose and multiplying by it only swaps or negates axes.
const Mat3 kSwapYZ{{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}};
const Mat3 kFlipZ{{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
const Mat3 kFlipY{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
const Mat3 kFlipX{{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
const Mat3 kDomeFrom{{{0, -1, 0}, {0, 0, 1}, {1, 0, 0}}};
const Mat3 kDomeTo{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}};
const Mat3 kObjectTurn{{{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}};

Mat3 upperLeft(const Mat4& m) {
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = m[i][j];
    return r;
}

// `r` in the upper left of the 4 x 4 identity.
Mat4 extended(const Mat3& r) {
    Mat4 m = Mat4::identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = r[i][j];
    return m;
}

// The comparison is written as a negated less-than so that a NaN entry makes the matrices count as
// different.
bool nearlyEqual(const Mat3& a, const Mat3& b) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!(std::fabs(a[i][j] - b[i][j]) < kTolerance)) return false;
    return true;
}

// `m` scaled so that its longest row has length 1 (unchanged when every row is zero).
Mat3 normalisedByLongestRow(Mat3 m) {
    // For example, rows of lengths 2, 1 and 0 are all scaled by 0.5, so an axis system with a
    // uniform scale still compares equal to the unit matrices below.
    double longest = 0.0;
    for (int i = 0; i < 3; ++i) longest = std::max(longest, std::sqrt(m[i][0] * m[i][0] + m[i][1] * m[i][1] + m[i][2] * m[i][2]));
    if (longest != 0.0)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i][j] *= 1.0 / longest;
    return m;
}

// Reads the old angle input `name` (degrees, `offset` added) as radians and removes it; `fallback`
// when there is none. An angle away from `still` turns the dome.
double takeDegrees(Node dome, const char* name, double offset, double fallback, bool& turned, double still) {
    // Only a Real input is read and removed; an input of any other type stays, and the fallback
    // comes back with `turned` untouched.
    if (!dome.hasInput(name, AttrType::Real)) return fallback;
    const double angle = (dome[name].asReal(false) + offset) * kDegree;
    dome.removeInput(name);
    if (std::fabs(still - angle) >= kTolerance) turned = true;
    return angle;
}

}  // namespace

Mat3 inverseMat3(const Mat3& m) {
    // The determinant is expanded along the first column.
    double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[1][0] * (m[0][1] * m[2][2] - m[0][2] * m[2][1]) +
                 m[2][0] * (m[0][1] * m[1][2] - m[0][2] * m[1][1]);
    // A near-singular matrix is divided by 1e-12 instead of its determinant, so no division by
    // zero occurs.
    if (std::fabs(det) < kTolerance) det = kTolerance;
    const double f = 1.0 / det;
    Mat3 r;
    // Each entry is a cofactor of the transposed matrix (the adjugate) times 1/det.
    r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * f;
    r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * f;
    r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * f;
    r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * f;
    r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * f;
    r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * f;
    r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * f;
    r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * f;
    r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * f;
    return r;
}

Mat4 composeXform(const math::Xform& t) {
    math::Xform unit = t;
    math::Quat& q = unit.rotation;
    // The quaternion is scaled to unit length before toMatrix; for example, (0, 0, 0, 2) becomes
    // (0, 0, 0, 1), and an all-zero quaternion becomes Quat::identity().
    const double length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length > 0.0)
        q = {q.x / length, q.y / length, q.z / length, q.w / length};
    else
        q = math::Quat::identity();
    return math::toMatrix(unit);
}

void upgradeDomeAngles(kesto_sdk::Scene& scene, const Node& dome) {
    bool turned = false;
    // Heading gets 180 added and only counts as turning away from π: a stored 0 gives π and leaves
    // `turned` false, while a stored 90 gives 3π/2 and sets it. Any nonzero elevation or bank also
    // turns the dome.
    const double h = takeDegrees(dome, "heading", 180.0, kPi, turned, kPi);
    const double e = takeDegrees(dome, "elevation", 0.0, 0.0, turned, 0.0);
    const double b = takeDegrees(dome, "bank", 0.0, 0.0, turned, 0.0);

    // All three angle inputs are removed before this point, whichever branch follows; the
    // normalised axis system picks the case, and in an unmatched system the xform changes only
    // when an angle turned.
    const Mat3 world = normalisedByLongestRow(upperLeft(scene.axisSystem()));
    Input xform = inputNamed(dome, "xform");
    const Mat3 x = xform.asMat3(false);
    if (nearlyEqual(world, kSwapYZ)) {
        Input scale = inputNamed(dome, "scale");
        math::Vec2 v = scale.asVec2(false);
        // In this case the old matrix is re-expressed between the two dome bases, and the scale's
        // height is replaced by -10000 divided by it, so a height of 50 becomes -200.
        xform.setMat3(kDomeTo * x * inverseMat3(kDomeFrom));
        // A zero height has no inverse: the scale it had stays.
        if (v.y != 0.0) {
            v.y = -10000.0 / v.y;
            scale.setVec2(v);
        }
    } else if (nearlyEqual(world, kFlipZ)) {
        // A dome whose normalised matrix is the Y flip is carried over as the X flip; any other
        // dome is rebuilt from bank, heading and elevation in "yzx" order.
        if (nearlyEqual(normalisedByLongestRow(x), kFlipY))
            xform.setMat3(kFlipX * x * inverseMat3(kFlipY));
        else
            xform.setMat3(eulerRotation(b, h, e, "yzx"));
    } else if (turned) {
        xform.setMat3(eulerRotation(b, h, e, "yzx"));
    }
}

void bakeWorldAxes(kesto_sdk::Scene& scene, const NodeSet& preexisting) {
    // Each handled child's matrix becomes its old matrix times this product, after the world's own
    // first step is reset to the identity.
    const Mat4 axes = scene.axisSystem() * extended(kSwapYZ);  // read before the world changes
    const Node world = scene.world(true);
    firstStepXform(world).setMat4(Mat4::identity());
    std::unordered_set<const interfaces::INode*> handled;
    Input children = inputNamed(world, "children");
    for (uint64_t i = 0; i < children.inputCount(); ++i) {
        const Node child = children[i].asNode(false);
        // A null, preexisting or non-xform child is skipped, and a child listed twice is changed
        // only once.
        if (!child || preexisting.count(child.impl()) || !child.isTypeOf("xform") || handled.count(child.impl()))
            continue;
        Input xform = firstStepXform(child);
        xform.setMat4(xform.asMat4(false) * axes);
        handled.insert(child.impl());
    }
}

void turnPathFrames(kesto_sdk::Scene& scene, const NodeSet& preexisting) {
    std::unordered_set<const interfaces::INode*> handled;
    // Only the parent one level above each leaf turns. Cameras take the Y flip and other non-mesh
    // geometry takes kObjectTurn, multiplied on the left; a parent shared by several leaves turns
    // once, with the turn of the first leaf visited.
    for (const Path& path : scene.paths(StringVector{"camera", "geometry"}, false)) {
        const Node leaf = path.leaf();
        if (!leaf || preexisting.count(leaf.impl()) || leaf.isTypeOf("mesh")) continue;
        const Node parent = path.parent(0);
        if (!parent || preexisting.count(parent.impl()) || handled.count(parent.impl())) continue;
        const Mat3& turn = leaf.isTypeOf("camera") ? kFlipY : kObjectTurn;
        Input xform = firstStepXform(parent);
        xform.setMat4(extended(turn) * xform.asMat4(false));
        handled.insert(parent.impl());
    }
}

void turnSolarFrames(kesto_sdk::Scene& scene, const NodeSet& preexisting) {
    std::unordered_set<const interfaces::INode*> handled;
    for (const Node& solar : scene.nodes("solarContext", false)) {
        if (preexisting.count(solar.impl())) continue;
        // A direction node shared by several solar contexts turns only once.
        const Node direction = inputNamed(solar, "direction").asNode(false);
        if (!direction || handled.count(direction.impl())) continue;
        Input xform = firstStepXform(direction);
        xform.setMat4(extended(kObjectTurn) * xform.asMat4(false));
        handled.insert(direction.impl());
    }
}

void rebuildDomeRotation(const Node& dome) {
    Input xform = inputNamed(dome, "xform");
    const Mat3 m = xform.asMat3(false);
    // s is the sine of the middle angle. When |s| > 0.999, y stays 0 and x comes from the first
    // column; otherwise k divides out the cosine, and the rotation is rebuilt with y negated.
    const double s = m[0][2];
    double x = 0.0, y = 0.0, z = 0.0;
    if (s < -0.999) {
        z = -kPi / 2;
        x = std::atan2(m[1][0], m[2][0]);
    } else if (s > 0.999) {
        z = kPi / 2;
        x = std::atan2(-m[1][0], -m[2][0]);
    } else {
        const double k = 1.0 / std::sqrt(1.0 - s * s);
        y = std::atan2(k * m[0][1], k * m[0][0]);
        z = std::asin(s);
        x = std::atan2(k * m[1][2], k * m[2][2]);
    }
    xform.setMat3(eulerRotation(x, -y, z, "yzx"));
}

void invertTextureScale(const Node& texture) {
    Input xform = inputNamed(texture, "xform");
    // Each scale axis is inverted, so (2, 4, 0.5) becomes (0.5, 0.25, 2), and composeXform
    // normalises the rotation again before recomposing.
    math::Xform t = math::decompose(xform.asMat4(false));
    const math::Vec3 s = t.scale;
    // A collapsed axis has no reciprocal: such a placement stays as it is.
    if (!(std::fabs(s.x) >= kTolerance && std::fabs(s.y) >= kTolerance && std::fabs(s.z) >= kTolerance)) return;
    t.scale = {1.0 / s.x, 1.0 / s.y, 1.0 / s.z};
    xform.setMat4(composeXform(t));
}

}  // namespace zr::kesto_sdk::impl::upgrade
