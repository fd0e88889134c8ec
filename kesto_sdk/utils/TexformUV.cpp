// Texture coordinates of a projecting "texture3d" node: cubic, planar, spherical and cylindrical
// projections of the shading point, and projections through the render camera's screen, each
// placed by the node's texform transform.

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/values/MathTransform.h"
#include "kesto_sdk/api/EvalCtx.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/nodes/NodeCallbacks.h"

namespace zr::kesto_sdk::impl {

namespace {

using math::Mat4;
using math::Pos3;
using math::Vec2;
using math::Vec3;

constexpr int kCubic = 1, kPlanar = 2, kSpherical = 3, kCylindrical = 4, kScreen = 5, kScreenFit = 6;
constexpr int kWorld = 2, kOtherSpace = 1;
constexpr double kInvTwoPi = 0.15915494309189535;
constexpr double kInvPi = 0.3183098861837907;

std::atomic<TexformUVProc> g_texformUVProc{nullptr};

/// The texform transform at this shading point: evaluated when its input is connected and the
/// read succeeds, else the value read at preparation.
Mat4 texformMatrix(EvalCtx* context, const ProjectionInputs& inputs) {
    const ProjectionRecord& record = inputs.transform;
    Mat4 m;
    if (!record.constant && record.input && record.input->asMat4(m, true, context)) return m;
    return record.matrix;
}

/// `p` scaled per component by `scale`, rotated by `rotation` and moved by `translation`.
Vec3 applyTexform(const math::Xform& xf, Vec3 scale, Vec3 p) {
    const Vec3 scaled{p.x * scale.x, p.y * scale.y, p.z * scale.z};
    return scaled * math::rotationMatrix(xf.rotation) + xf.translation;
}

/// The first UV pair of the context, or `fallback` when it has none.
Vec2 firstUV(const EvalCtx& context, Vec2 fallback) {
    const math::Vec2f* uvs = context.uvs();
    return uvs ? Vec2{uvs[0].x, uvs[0].y} : fallback;
}

Vec2 screenUV(EvalCtx& context, const ProjectionInputs& inputs, bool fit) {
    const Pos3 world = math::transformPoint(context.transform(), context.localPosition());
    const CamCtx* camera = context.camCtx();
    Vec2 uv;
    if (!(camera->screenUV && camera->screenUVData && camera->getScreenUV(world, &uv)))
        uv = firstUV(context, {0.5, 0.5});

    // The image aspect relative to the texform's own; a camera without a height counts as square.
    double a = double(camera->cameraValue0) / double(camera->cameraValue1);
    if (!std::isfinite(a) || a <= 0.0) a = 1.0;
    if (std::fabs(inputs.outputAspect) >= 1e-12) a /= inputs.outputAspect;
    if (fit && a > 1.0) uv.x = uv.x * a - (a - 1.0) * 0.5;
    if (fit && a < 1.0) uv.y = uv.y / a - (1.0 / a - 1.0) * 0.5;

    const math::Xform xf = math::decompose(texformMatrix(&context, inputs));
    const Vec3 inverse{1.0 / std::max(std::fabs(xf.scale.x), 1e-6), 1.0 / std::max(std::fabs(xf.scale.y), 1e-6),
                       1.0 / std::max(std::fabs(xf.scale.z), 1e-6)};
    const Vec3 q = applyTexform(xf, inverse, {uv.x - 0.5, uv.y - 0.5, 0.0});
    return {q.x + 0.5, q.y + 0.5};
}

/// 1 / s keeping the sign; a scale below 1e-6 in size counts as 1e-6, so that a flattened
/// texform gives large but finite coordinates.
double inverseScale(double s) {
    const double size = std::max(std::fabs(s), 1e-6);
    return (s < 0.0 ? -1.0 : 1.0) / size;
}

/// The axis along which `n` is longest (0, 1 or 2); ties go to the later axis of each pair
/// tested, as the cubic projection expects.
int dominantAxis(Vec3 n) {
    const double x = std::fabs(n.x), y = std::fabs(n.y), z = std::fabs(n.z);
    if (x <= y) return z < y ? 1 : 2;
    return z < x ? 0 : 2;
}

Vec2 cubicUV(const EvalCtx& context, int space, Vec3 normal, Vec3 transformedNormal, Vec3 q) {
    bool negative[3];
    int face;
    if (space == kWorld) {
        for (int a = 0; a < 3; ++a) negative[a] = normal[a] < 0.0;
        const double x = std::fabs(normal.x), y = std::fabs(normal.y), z = std::fabs(normal.z);
        face = (x >= y && x >= z) ? 0 : (y >= z ? 1 : 2);
    } else {
        // Which side of the box's centre the point lies on; across a flat box, the normal's side.
        const math::Aabb box = context.bbox();
        const Pos3 p = context.localPosition();
        for (int a = 0; a < 3; ++a) {
            const bool flat = box.max[a] - box.min[a] < 1e-12;
            negative[a] = flat ? normal[a] < 0.0 : p[a] < (box.min[a] + box.max[a]) / 2.0;
        }
        face = dominantAxis(transformedNormal);
    }
    switch (face) {
        case 0: return {negative[0] ? 0.5 - q.y : 0.5 + q.y, 0.5 - q.z};
        case 1: return {negative[1] ? 0.5 + q.x : 0.5 - q.x, 0.5 - q.z};
        default:
            if (space == kWorld) return {0.5 + q.x, negative[2] ? 0.5 + q.y : 0.5 - q.y};
            return {negative[2] ? 0.5 - q.x : 0.5 + q.x, 0.5 - q.y};
    }
}

Vec2 solidUV(EvalCtx& context, const ProjectionInputs& inputs) {
    const int mode = inputs.projectionMode;
    if (mode != kCubic && mode != kPlanar && mode != kSpherical && mode != kCylindrical)
        return firstUV(context, {0.0, 0.0});  // "uv", or an unknown mode: the surface's own

    const Mat4 t = context.transform();
    const math::Mat3 frame = context.tangentFrame();
    const Vec3 normal{frame[2][0], frame[2][1], frame[2][2]};
    Vec3 transformedNormal;
    for (int r = 0; r < 3; ++r) transformedNormal[r] = t[r][0] * normal.x + t[r][1] * normal.y + t[r][2] * normal.z;

    const Pos3 local = context.localPosition();
    Vec3 p{local.x, local.y, local.z};
    if (inputs.spaceMode == kWorld) {
        const Pos3 w = math::transformPoint(t, local);
        p = {w.x, w.y, w.z};
    } else if (inputs.spaceMode == kOtherSpace) {
        const Vec3 s = math::matrixScale(t);
        p = {p.x * s.x, p.y * s.y, p.z * s.z};
    }

    const math::Xform xf = math::decompose(texformMatrix(&context, inputs));
    const Vec3 inverse{inverseScale(xf.scale.x), inverseScale(xf.scale.y), inverseScale(xf.scale.z)};
    const Vec3 q = applyTexform(xf, inverse, p);

    switch (mode) {
        case kPlanar: return {0.5 + q.x, 0.5 - q.y};
        case kSpherical:
        case kCylindrical: {
            if (q.x == 0.0 && q.y == 0.0 && q.z == 0.0) return {0.0, 0.0};  // no direction to project
            const Vec3 d = math::normalized(q);
            const Vec3 e{d.y, -d.x, d.z};  // turned by -90 degrees about z
            const double u = 0.5 - std::atan2(e.x, e.y) * kInvTwoPi;
            if (mode == kSpherical) return {u, 0.5 - std::asin(std::clamp(e.z, -1.0, 1.0)) * kInvPi};
            return {u, 0.5 - q.z};
        }
        default: return cubicUV(context, inputs.spaceMode, normal, transformedNormal, q);
    }
}

}  // namespace

bool computeTexformUV(EvalCtx* context, const ProjectionInputs& inputs, math::Vec2& uv) {
    uv = {0.0, 0.0};
    if (TexformUVProc proc = g_texformUVProc.load()) return proc(context, inputs, uv);
    if (!context) return false;
    const int mode = inputs.projectionMode;
    uv = (mode == kScreen || mode == kScreenFit) ? screenUV(*context, inputs, mode == kScreenFit)
                                                 : solidUV(*context, inputs);
    return true;
}

TexformUVProc setTexformUVProc(TexformUVProc proc) { return g_texformUVProc.exchange(proc); }

}  // namespace zr::kesto_sdk::impl
