#include "usd/schema/XformCache.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "usd/Diagnostics.h"
#include "usd/Text.h"
#include "usd/schema/Rotation.h"
#include "usd/schema/SchemaRegistry.h"

namespace zr::usd {

namespace {

constexpr std::string_view kInvert = "!invert!";
constexpr std::string_view kReset = "!resetXformStack!";
constexpr std::string_view kOpPrefix = "xformOp:";

Mat4 translation(double x, double y, double z) {
    Mat4 m = Mat4::identity();
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
    return m;
}

Mat4 scaling(double x, double y, double z) {
    Mat4 m = Mat4::identity();
    m[0][0] = x;
    m[1][1] = y;
    m[2][2] = z;
    return m;
}

// The rotation by `degrees` about axis 0, 1 or 2, for row vectors (right-handed).
Mat4 rotation(int axis, double degrees) {
    const double radians = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    Mat4 m = Mat4::identity();
    m[a][a] = c;
    m[a][b] = s;
    m[b][a] = -s;
    m[b][b] = c;
    return m;
}

// The inverse of `m`; false when it has none (Gauss-Jordan with partial pivoting).
bool inverse(const Mat4& m, Mat4& out) {
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m[r][c];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        if (!(std::fabs(a[pivot][col]) > 1e-300)) return false;
        if (pivot != col)
            for (int c = 0; c < 8; ++c) std::swap(a[pivot][c], a[col][c]);
        const double inv = 1.0 / a[col][col];
        for (int c = 0; c < 8; ++c) a[col][c] *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == col || a[r][col] == 0.0) continue;
            const double f = a[r][col];
            for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[r][c] = a[r][c + 4];
    return true;
}

// A real scalar of any precision.
bool scalarOf(const Value& value, double& out) {
    if (const double* d = value.get<double>()) return out = *d, true;
    if (const float* f = value.get<float>()) return out = *f, true;
    if (const Half* h = value.get<Half>()) return out = h->toFloat(), true;
    return false;
}

// A 3-component real vector of any precision.
bool vec3Of(const Value& value, double out[3]) {
    if (const Double3* d = value.get<Double3>()) {
        for (int i = 0; i < 3; ++i) out[i] = (*d)[i];
        return true;
    }
    if (const Float3* f = value.get<Float3>()) {
        for (int i = 0; i < 3; ++i) out[i] = (*f)[i];
        return true;
    }
    if (const Half3* h = value.get<Half3>()) {
        for (int i = 0; i < 3; ++i) out[i] = (*h)[i].toFloat();
        return true;
    }
    return false;
}

// A quaternion of any precision, as (x, y, z, w).
bool quatOf(const Value& value, double out[4]) {
    if (const Quatd* d = value.get<Quatd>()) {
        for (int i = 0; i < 4; ++i) out[i] = (*d)[i];
        return true;
    }
    if (const Quatf* f = value.get<Quatf>()) {
        for (int i = 0; i < 4; ++i) out[i] = (*f)[i];
        return true;
    }
    if (const Quath* h = value.get<Quath>()) {
        for (int i = 0; i < 4; ++i) out[i] = (*h)[i].toFloat();
        return true;
    }
    return false;
}


// The matrix of the op named `kind` ("translate", "rotateXYZ" ...) holding `value`; false when
// the kind is unknown or the value is not of its type.
bool opMatrix(std::string_view kind, const Value& value, Mat4& out) {
    double v[4];
    if (kind == "translate") {
        if (!vec3Of(value, v)) return false;
        out = translation(v[0], v[1], v[2]);
        return true;
    }
    if (kind == "scale") {
        if (!vec3Of(value, v)) return false;
        out = scaling(v[0], v[1], v[2]);
        return true;
    }
    if (kind == "orient") {
        if (!quatOf(value, v)) return false;
        out = rotationFromQuat(v[0], v[1], v[2], v[3]);
        return true;
    }
    if (kind == "transform") {
        const Matrix4d* m = value.get<Matrix4d>();
        if (!m) return false;
        out = *m;
        return true;
    }
    if (kind.size() == 7 && kind.starts_with("rotate") && kind[6] >= 'X' && kind[6] <= 'Z') {
        if (!scalarOf(value, v[0])) return false;
        out = rotation(kind[6] - 'X', v[0]);
        return true;
    }
    if (kind.size() == 9 && kind.starts_with("rotate")) {
        // rotateXYZ: X first, then Y, then Z (row vectors: the product left to right).
        if (!vec3Of(value, v)) return false;
        Mat4 m = Mat4::identity();
        for (int i = 6; i < 9; ++i) {
            int axis = kind[i] - 'X';
            if (axis < 0 || axis > 2) return false;
            m = m * rotation(axis, v[axis]);
        }
        out = m;
        return true;
    }
    return false;
}

}  // namespace

Mat4 localTransformation(const Prim& prim, Time time, bool* resets) {
    if (resets) *resets = false;
    Mat4 local = Mat4::identity();
    if (!prim.valid() || !prim.isA(SchemaType::Xformable)) return local;
    // The schema gives the order no fallback: a prim whose layers author none has no ops (most
    // shapes below a transform), and needs no look-up of its attribute.
    if (!authorsPropertyNamed(prim, [](std::string_view name) { return name == "xformOpOrder"; })) return local;
    Attr orderAttr = prim.attr("xformOpOrder");
    Array<Token> order;
    if (!orderAttr.get(order, time)) return local;
    // Ops before the last reset play no part.
    size_t first = 0;
    for (size_t i = 0; i < order.size(); ++i)
        if (view(order[i].text) == kReset) {
            first = i + 1;
            if (resets) *resets = true;
        }
    // The first op is the outermost: with row vectors the last op applies first.
    for (size_t i = order.size(); i-- > first;) {
        std::string_view name = view(order[i].text);
        bool invert = name.starts_with(kInvert);
        if (invert) name.remove_prefix(kInvert.size());
        std::string_view kind = name.starts_with(kOpPrefix) ? name.substr(kOpPrefix.size()) : std::string_view();
        kind = kind.substr(0, kind.find(':'));
        Attr op = prim.attr(name);
        Value value = op.value(time);
        Mat4 m;
        if (!op.valid() || !opMatrix(kind, value, m)) {
            Diagnostics::global().warning(String("Unable to read xformOp '") + toString(name) + "' of <" +
                                          prim.path().text() + ">; it is left out.");
            continue;
        }
        if (invert) {
            Mat4 inv;
            if (!inverse(m, inv)) {
                Diagnostics::global().warning(String("The inverse of xformOp '") + toString(name) + "' of <" +
                                              prim.path().text() + "> does not exist; it is left out.");
                continue;
            }
            m = inv;
        }
        local = local * m;
    }
    return local;
}

void XformCache::setTime(Time time) {
    time_ = time;
    world_.clear();
}

Mat4 XformCache::local(const Prim& prim, bool* resets) const { return localTransformation(prim, time_, resets); }

Mat4 XformCache::parentToWorld(const Prim& prim) {
    if (!prim.valid() || prim.isPseudoRoot()) return Mat4::identity();
    return localToWorld(prim.parent());
}

const Mat4* XformCache::kept(const Prim& prim) const {
    auto it = world_.find(prim.stage_);
    if (it == world_.end() || prim.index_ >= it->second.known.size() || !it->second.known[prim.index_]) return nullptr;
    return &it->second.world[prim.index_];
}

void XformCache::keep(const Prim& prim, const Mat4& world) {
    Kept& slots = world_[prim.stage_];
    if (prim.index_ >= slots.known.size()) {
        size_t size = std::max<size_t>(size_t(prim.index_) + 1, slots.known.size() * 2);
        slots.known.resize(size, 0);
        slots.world.resize(size);
    }
    slots.known[prim.index_] = 1;
    slots.world[prim.index_] = world;
}

Mat4 XformCache::localToWorld(const Prim& prim) {
    if (!prim.valid() || prim.isPseudoRoot()) return Mat4::identity();
    if (const Mat4* known = kept(prim)) return *known;
    // Walk up to the nearest ancestor known (or the root), then down again: no recursion, so
    // deep hierarchies cannot exhaust the stack.
    std::vector<Prim> chain;
    Mat4 world = Mat4::identity();
    for (Prim p = prim; p.valid() && !p.isPseudoRoot(); p = p.parent()) {
        if (const Mat4* known = kept(p)) {
            world = *known;
            break;
        }
        chain.push_back(p);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        bool resets = false;
        Mat4 m = local(*it, &resets);
        world = resets ? m : m * world;
        keep(*it, world);
    }
    return world;
}

}  // namespace zr::usd
