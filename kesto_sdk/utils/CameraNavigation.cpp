#include "kesto_sdk/utils/CameraNavigation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "core/platform/Log.h"
#include "core/values/MathQuat.h"
#include "core/values/MathTransform.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/scene/HandleInputs.h"
#include "kesto_sdk/utils/FilmFit.h"

namespace zr::kesto_sdk {

using math::Mat3;
using math::Mat4;
using math::Quat;
using math::Vec2;
using math::Vec3;

namespace {

constexpr double kTiny = 1e-12;

// `value` raised to `low`; NaN counts as `low`.
double atLeast(double value, double low) { return value >= low ? value : low; }

Vec3 row(const Mat4& m, int r) { return {m[r][0], m[r][1], m[r][2]}; }

void setRow(Mat4& m, int r, const Vec3& v) {
    m[r][0] = v.x;
    m[r][1] = v.y;
    m[r][2] = v.z;
}

// `q` applied to `v` (a rotation for a unit quaternion).
Vec3 rotate(const Quat& q, const Vec3& v) { return v * math::rotationMatrix(q); }

// The Hamilton product a ⊗ b: the rotation b, then a.
Quat hamilton(const Quat& a, const Quat& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

bool invertible(const Mat4& m) { return std::abs(determinant4(m)) >= kTiny; }

bool allFinite(const Mat4& m) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!std::isfinite(m[i][j])) return false;
    return true;
}

// The member `name` of the first motion step of `node`; null when there is none.
Input firstStepMember(const Node& node, const char* name) {
    Input steps = node ? impl::inputNamed(node, "steps") : Input();
    if (!steps.hasInput(uint64_t(0))) return Input();
    return impl::inputNamed(steps[uint64_t(0)], name);
}

// The node that the input `name` of `node` refers to, read without evaluation.
Node referencedNode(const Node& node, const char* name) { return impl::inputNamed(node, name).asNode(false); }

// A camera about to move: the camera, the transform input written back, the world transform W,
// the local transform L and the part P above it (W = L × P).
struct Rig {
    Node camera;
    Input xform;
    Mat4 world;
    Mat4 local;
    Mat4 parent;
};

void refuse(const Node& camera, const char* reason) {
    logWarning("Cannot move camera '%s': %s.", camera.name().buf(), reason);
}

// The rig of `path`; false, after a warning, when the camera cannot be moved.
bool readRig(const Path& path, Rig& rig) {
    rig.camera = path.leaf();
    rig.xform = firstStepMember(path.parent(0), "xform");
    rig.local = rig.xform ? rig.xform.asMat4(false) : Mat4::identity();
    if (!rig.camera || !rig.xform) {
        refuse(rig.camera, "it has no transform to change");
        return false;
    }
    // Without an inverse of the local transform the parts above the camera cannot be found.
    if (!invertible(rig.local)) {
        refuse(rig.camera, "its transform cannot be inverted");
        return false;
    }
    rig.world = path.transform(0.0, UINT64_MAX);
    rig.parent = inverse4(rig.local) * rig.world;
    return true;
}

// Writes the new local transform `local` and its metas; false, after a warning, when it is not
// a usable transform (the camera keeps its old one).
bool writeLocal(const Rig& rig, const Mat4& local) {
    if (!allFinite(local)) {
        refuse(rig.camera, "the move gives a transform that is not finite");
        return false;
    }
    Input xform = rig.xform;
    xform.setMat4(local);
    writeTransformMetas(xform, local);
    return true;
}

// Moves the camera to the world transform `world` and gives its new local transform; false,
// after a warning, when the move is refused (the parts above the camera cannot be inverted, or
// the result is not usable).
bool moveTo(const Rig& rig, const Mat4& world, Mat4& local) {
    if (!invertible(rig.parent)) {
        refuse(rig.camera, "the transforms above it cannot be inverted");
        return false;
    }
    local = world * inverse4(rig.parent);
    return writeLocal(rig, local);
}

// What the moves read of the camera.
struct Optics {
    double zoom;       // within 1e-5 .. 1e5
    double focusDist;  // at least 1e-5
    Input focus;       // the lens's focus distance, written by some moves
};

Optics readOptics(const Node& camera) {
    Optics o;
    o.zoom = std::min(atLeast(impl::inputNamed(camera, "zoom").asReal(false), 1e-5), 1e5);
    o.focus = firstStepMember(referencedNode(camera, "lens"), "focusDist");
    o.focusDist = atLeast(o.focus.asReal(false), 1e-5);
    return o;
}

// What the moves read of the sensor; the film size in metres.
struct Sensor {
    Vec2 film;
    double pixelAspect;
    FilmFit fit;
};

Sensor readSensor(const Node& camera) {
    Node sensor = referencedNode(camera, "sensor");
    return {impl::inputNamed(sensor, "size").asVec2(false) * 0.001, impl::inputNamed(sensor, "pixelAspect").asReal(false),
            filmFitFromString(impl::inputNamed(sensor, "filmFit").asString(false))};
}

// The part of `film` that shows an image of `resolution` pixels.
Vec2 fittedFilm(const Sensor& sensor, Vec2 film, math::Vec2u resolution) {
    return fitFilmToResolution(sensor.fit, film, Vec2{double(resolution.x), double(resolution.y)}, sensor.pixelAspect);
}

}  // namespace

double determinant4(const Mat4& m) {
    double det = 0.0;
    double sign = 1.0;
    for (int c = 0; c < 4; ++c, sign = -sign) {
        Mat3 minor;
        for (int i = 1; i < 4; ++i)
            for (int j = 0, k = 0; j < 4; ++j)
                if (j != c) minor[i - 1][k++] = m[i][j];
        const double minorDet = minor[0][0] * (minor[1][1] * minor[2][2] - minor[1][2] * minor[2][1]) -
                                minor[0][1] * (minor[1][0] * minor[2][2] - minor[1][2] * minor[2][0]) +
                                minor[0][2] * (minor[1][0] * minor[2][1] - minor[1][1] * minor[2][0]);
        det += sign * m[0][c] * minorDet;
    }
    return det;
}

Mat4 inverse4(const Mat4& m) {
    double det = determinant4(m);
    if (std::abs(det) < kTiny) det = kTiny;
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Cofactor of element (j, i): the adjugate is the transposed cofactor matrix.
            Mat4 reduced = m;
            for (int k = 0; k < 4; ++k) {
                reduced[j][k] = 0.0;
                reduced[k][i] = 0.0;
            }
            reduced[j][i] = 1.0;
            r[i][j] = determinant4(reduced) / det;
        }
    return r;
}

Mat3 rotationPart(const Mat4& m) {
    const Vec3 scale = math::matrixScale(m);
    for (int i = 0; i < 3; ++i)
        if (std::abs(scale[i]) < kTiny) return Mat3::identity();
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = m[i][j] / scale[i];
    return r;
}

Vec3 eulerAngles(const Mat3& r) {
    constexpr double kHalfPi = std::numbers::pi / 2.0;
    if (r[0][2] < -0.999) return {std::atan2(r[1][0], r[2][0]), kHalfPi, 0.0};
    if (r[0][2] > 0.999) return {std::atan2(-r[1][0], -r[2][0]), -kHalfPi, 0.0};
    const double c = 1.0 / std::sqrt(1.0 - r[0][2] * r[0][2]);
    return {std::atan2(c * r[1][2], c * r[2][2]), -std::asin(r[0][2]), std::atan2(c * r[0][1], c * r[0][0])};
}

void writeTransformMetas(Input xform, const Mat4& m) {
    xform.meta("pos", AttrType::Pos3).setPos3(math::Pos3{m[3][0], m[3][1], m[3][2]});
    xform.meta("rot", AttrType::Vec3).setVec3(eulerAngles(rotationPart(m)));
    xform.meta("sca", AttrType::Vec3).setVec3(math::matrixScale(m));
}

Mat4 orbitCamera(Path camera, Vec2 delta) {
    Rig rig;
    if (!readRig(camera, rig)) return rig.local;
    const Optics optics = readOptics(rig.camera);
    const Vec3 position = row(rig.world, 3);
    const Vec3 pivot = position + math::normalized(row(rig.world, 2)) * (optics.focusDist / optics.zoom);

    // Half angles of turns by -delta degrees.
    const double alpha = delta.x * (-std::numbers::pi / 360.0);
    const double beta = delta.y * (-std::numbers::pi / 360.0);
    const Quat yaw{0.0, 0.0, std::sin(alpha), std::cos(alpha)};
    const Vec3 toPivot = rotate(yaw, pivot - position);
    const Vec3 down = rotate(yaw, -math::normalized(row(rig.world, 1)));
    const Vec3 axis = math::normalized(math::cross(toPivot, down)) * std::sin(beta);
    const Quat pitch{axis.x, axis.y, axis.z, std::cos(beta)};
    const Mat3 turn = math::rotationMatrix(hamilton(pitch, yaw));

    Mat4 world = rig.world;
    for (int i = 0; i < 3; ++i) setRow(world, i, row(rig.world, i) * turn);
    setRow(world, 3, pivot - rotate(pitch, toPivot));
    Mat4 local;
    return moveTo(rig, world, local) ? local : rig.local;
}

Mat4 panCamera(Path camera, Vec2 delta, bool full) {
    Rig rig;
    if (!readRig(camera, rig)) return rig.local;
    const Optics optics = readOptics(rig.camera);
    const double focalLen = firstStepMember(referencedNode(rig.camera, "lens"), "focalLen").asReal(false);
    const Sensor sensor = readSensor(rig.camera);
    const math::Vec2u resolution = Scene::resolution(rig.camera, true, full);
    const math::RegionT<int> region = Scene::region(rig.camera, true, full, true);

    // A blown-up region fills the view with its part of the film.
    Vec2 film = sensor.film;
    Node regionNode = referencedNode(rig.camera, "region");
    if (regionNode && impl::inputNamed(regionNode, "blowUp").asBool(false) && region.width != 0 && region.height != 0) {
        film.x *= double(region.width) / resolution.x;
        film.y *= double(region.height) / resolution.y;
    }
    const Vec2 fitted = fittedFilm(sensor, film, resolution);

    // A mirrored camera moves the other way horizontally.
    const double mirror = determinant4(rig.world) < 0.0 ? -1.0 : 1.0;
    const Vec3 parentScale = math::matrixScale(rig.parent);
    const double d = (optics.focusDist / optics.zoom) * (-1000.0 / focalLen);
    const double ox = d * delta.x * fitted.x / std::abs(parentScale.x) * mirror;
    const double oy = d * delta.y * fitted.y / std::abs(parentScale.y);

    Mat4 local = rig.local;
    setRow(local, 3,
           row(rig.local, 3) + math::normalized(row(rig.local, 0)) * ox + math::normalized(row(rig.local, 1)) * oy);
    return writeLocal(rig, local) ? local : rig.local;
}

Mat4 zoomCamera(Path camera, Vec2 delta, bool moveFocus) {
    Rig rig;
    if (!readRig(camera, rig)) return rig.local;
    Optics optics = readOptics(rig.camera);
    const double distance = optics.focusDist / optics.zoom;
    const double t = delta.x + delta.y;
    const double g = std::abs(t) * 0.005263157894736842 + 1.0;  // |t| / 190 + 1
    const double next = t >= 0.0 ? distance / g : distance * g;

    Mat4 world = rig.world;
    setRow(world, 3, row(rig.world, 3) + math::normalized(row(rig.world, 2)) * (distance - next));
    Mat4 local;
    if (!moveTo(rig, world, local)) return rig.local;
    if (moveFocus) optics.focus.setReal(optics.zoom * next);
    return local;
}

Mat4 zoomExtents(Path camera, Vec3 centre, double radius) {
    Rig rig;
    if (!readRig(camera, rig)) return rig.local;
    Optics optics = readOptics(rig.camera);
    const double focalLen = firstStepMember(referencedNode(rig.camera, "lens"), "focalLen").asReal(true) * 0.001;
    const Sensor sensor = readSensor(rig.camera);
    const Vec2 fitted = fittedFilm(sensor, sensor.film, Scene::resolution(rig.camera, true, true));

    // The distance at which the sphere fills the narrower side of the frame; a radius of the
    // single-precision 1e24 or more stands for "no bounds" and keeps the focus.
    double distance = optics.focusDist;
    if (radius < 1.0000000138484279e24) distance = focalLen * radius * 2.0 / std::min(fitted.x, fitted.y);

    Mat4 world = rig.world;
    setRow(world, 3, centre - math::normalized(row(rig.world, 2)) * distance);
    Mat4 local;
    if (!moveTo(rig, world, local)) return rig.local;
    optics.focus.setReal(distance);
    return local;
}

}  // namespace zr::kesto_sdk
