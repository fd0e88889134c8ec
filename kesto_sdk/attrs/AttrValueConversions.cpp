// What a value reads as and converts to: the typed reads (a colour from a vector, a 3x3 matrix
// from a 4x4 one) and the conversions a typed write may make.

#include "kesto_sdk/attrs/AttrValue.h"

#include <cstring>

#include "kesto_sdk/attrs/internal/ValueKinds.h"

namespace zr::kesto_sdk::impl {

namespace {

/// Reads of a colour from a source that has no alpha of its own are taken as 0-255 values when
/// any component exceeds 1.
constexpr double kByteScale = 0.00392156862745098;

bool isInteger(AttrType t) { return t == AttrType::Int || t == AttrType::UInt; }

/// The upper-left 3x3 block of a 4x4 matrix, as element indices.
constexpr int kUpperLeft[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};

void copyUpperLeft(const double* mat4, double* mat3) {
    for (int i = 0; i < 9; ++i) mat3[i] = mat4[kUpperLeft[i]];
}

void embedMat3(const double* mat3, double* mat4) {
    for (int i = 0; i < 16; ++i) mat4[i] = 0.0;
    for (int i = 0; i < 9; ++i) mat4[kUpperLeft[i]] = mat3[i];
    mat4[15] = 1.0;
}

}  // namespace

// ---- Read conversions ----

bool AttrValue::readBool(bool& out) const {
    out = false;
    switch (m_type) {
        case AttrType::Bool: out = m_p.b != 0; return true;
        case AttrType::Int:
        case AttrType::UInt: out = m_p.u != 0; return true;
        default: return false;
    }
}

bool AttrValue::readInt(int64_t& out) const {
    out = 0;
    switch (m_type) {
        case AttrType::Bool: out = m_p.b ? 1 : 0; return true;
        case AttrType::Int: out = m_p.i; return true;
        case AttrType::UInt: out = static_cast<int64_t>(m_p.u); return true;
        case AttrType::Real: out = roundToInt64(m_p.d[0]); return true;
        default: return false;
    }
}

bool AttrValue::readUInt(uint64_t& out) const {
    out = 0;
    switch (m_type) {
        case AttrType::Bool: out = m_p.b ? 1 : 0; return true;
        case AttrType::Int: out = static_cast<uint64_t>(m_p.i); return true;
        case AttrType::UInt: out = m_p.u; return true;
        case AttrType::Real: out = roundToUInt64(m_p.d[0]); return true;
        default: return false;
    }
}

bool AttrValue::readReal(double& out) const {
    out = 0.0;
    switch (m_type) {
        case AttrType::Bool: out = m_p.b ? 1.0 : 0.0; return true;
        case AttrType::Int: out = static_cast<double>(m_p.i); return true;
        case AttrType::UInt: out = static_cast<double>(m_p.u); return true;
        case AttrType::Real: out = m_p.d[0]; return true;
        default: return false;
    }
}

namespace {

/// The components of a Real or a vector kind, padded with zeros to four (a Real fills the first
/// three), and how many the source has of its own. Plain fields rather than an array, so that
/// they stay in registers.
struct Source {
    double x, y, z, w;
    int own;
};

/// False for types that are neither a Real nor a vector kind.
bool sourceOf(AttrType type, const double* d, Source& s) {
    if (type == AttrType::Real) {
        s = {d[0], d[0], d[0], 0.0, 1};
        return true;
    }
    if (!isVectorKind(type)) return false;
    const int own = componentCount(type);
    s = {d[0], d[1], own > 2 ? d[2] : 0.0, own > 3 ? d[3] : 0.0, own};
    return true;
}

/// The stored doubles into a matrix.
template <class M>
void store(const double* d, M& out) {
    std::memcpy(math::components(out), d, sizeof(double) * M::kComponents);
}

}  // namespace

bool AttrValue::readVec2(math::Vec2& out) const {
    out = math::Vec2::neutral();
    Source s;
    if (!sourceOf(m_type, m_p.d, s)) return false;
    out = {s.x, s.y};
    return true;
}

bool AttrValue::readPos2(math::Pos2& out) const {
    out = math::Pos2::neutral();
    Source s;
    if (!sourceOf(m_type, m_p.d, s)) return false;
    out = {s.x, s.y};
    return true;
}

bool AttrValue::readVec3(math::Vec3& out) const {
    out = math::Vec3::neutral();
    Source s;
    if (!sourceOf(m_type, m_p.d, s)) return false;
    out = {s.x, s.y, s.z};
    return true;
}

bool AttrValue::readPos3(math::Pos3& out) const {
    out = math::Pos3::neutral();
    Source s;
    if (!sourceOf(m_type, m_p.d, s)) return false;
    if (m_type == AttrType::Vec4) {
        // A homogeneous point; w = 0 gives infinities (or NaN for zero components), unreported.
        const double r = 1.0 / s.w;
        out = {s.x * r, s.y * r, s.z * r};
    } else {
        out = {s.x, s.y, s.z};
    }
    return true;
}

bool AttrValue::readVec4(math::Vec4& out) const {
    out = math::Vec4::neutral();
    Source s;
    if (!sourceOf(m_type, m_p.d, s)) return false;
    out = {s.x, s.y, s.z, m_type == AttrType::Pos3 ? 1.0 : s.w};
    return true;
}

bool AttrValue::readQuat(math::Quat& out) const {
    out = math::Quat::neutral();
    Source s;
    if (!sourceOf(m_type, m_p.d, s)) return false;
    out = {s.x, s.y, s.z, s.own < 4 || m_type == AttrType::Rgba ? 1.0 : s.w};
    return true;
}

bool AttrValue::readRgba(math::Rgba& out) const {
    out = math::Rgba::neutral();
    Source s;
    if (!sourceOf(m_type, m_p.d, s)) return false;
    // A source other than a colour counts as 0-255 when any of its own components exceeds 1
    // (those beyond are zeros, or copies of a Real). Bitwise, not short-circuit: colours in 0-1
    // and in 0-255 mix in real scenes, and a branch would be mispredicted half of the time.
    const int bytes = ((s.x > 1.0) | (s.y > 1.0) | (s.z > 1.0) | ((s.own == 4) & (s.w > 1.0))) &
                      (m_type != AttrType::Rgba);
    // Alpha is scaled too: a Vec3 in 0-255 reads alpha 1/255. Multiplying by 1 keeps values exact.
    static constexpr double kScale[2] = {1.0, kByteScale};
    const double k = kScale[bytes];
    out = {s.x * k, s.y * k, s.z * k, (s.own < 4 ? 1.0 : s.w) * k};
    return true;
}

bool AttrValue::readMat3(math::Mat3& out) const {
    out = math::Mat3::neutral();
    if (m_type == AttrType::Mat3) {
        store(matrixComponents(), out);
        return true;
    }
    if (m_type == AttrType::Mat4) {
        copyUpperLeft(matrixComponents(), math::components(out));
        return true;
    }
    return false;
}

bool AttrValue::readMat4(math::Mat4& out) const {
    out = math::Mat4::neutral();
    if (m_type == AttrType::Mat4) {
        store(matrixComponents(), out);
        return true;
    }
    if (m_type == AttrType::Mat3) {
        embedMat3(matrixComponents(), math::components(out));
        return true;
    }
    return false;
}

bool AttrValue::readString(String& out) const {
    out = String();
    if (m_type != AttrType::String) return false;
    out = String(text());
    return true;
}

// ---- Store conversions ----

bool AttrValue::canConvert(AttrType from, AttrType to, bool* narrowing) {
    if (narrowing) *narrowing = false;
    bool ok = false;
    bool narrows = false;
    if (from == to) {
        ok = true;
    } else if (from == AttrType::Bool) {
        ok = isInteger(to) || to == AttrType::Real;
    } else if (isInteger(from)) {
        ok = to == AttrType::Bool || isInteger(to) || to == AttrType::Real;
        narrows = to == AttrType::Bool;
    } else if (from == AttrType::Real) {
        ok = isInteger(to) || isVectorKind(to);
        narrows = isInteger(to);
    } else if (isVectorKind(from)) {
        ok = isVectorKind(to);
        narrows = ok && componentCount(to) < componentCount(from);
    } else if (from == AttrType::Mat3 || from == AttrType::Mat4) {
        ok = to == AttrType::Mat3 || to == AttrType::Mat4;
        narrows = to == AttrType::Mat3;
    }
    if (narrowing) *narrowing = ok && narrows;
    return ok;
}

bool AttrValue::convertTo(AttrValue& target, bool* narrowing) const {
    if (!canConvert(m_type, target.m_type, narrowing)) return false;
    if (&target == this) return true;
    const AttrType to = target.m_type;
    if (to == m_type) {
        target = *this;
        return true;
    }
    // Every remaining target holds plain numbers: its payload owns nothing.
    Payload p{};
    switch (to) {
        case AttrType::Bool: p.b = m_p.u != 0 ? 1 : 0; break;  // from Int or UInt
        case AttrType::Int:
            p.i = m_type == AttrType::Bool   ? m_p.b
                  : m_type == AttrType::Real ? roundToInt64(m_p.d[0])
                                             : m_p.i;
            break;
        case AttrType::UInt:
            p.u = m_type == AttrType::Bool   ? m_p.b
                  : m_type == AttrType::Real ? roundToUInt64(m_p.d[0])
                                             : m_p.u;
            break;
        case AttrType::Real:
            p.d[0] = m_type == AttrType::Bool  ? (m_p.b ? 1.0 : 0.0)
                     : m_type == AttrType::Int ? static_cast<double>(m_p.i)
                                               : static_cast<double>(m_p.u);
            break;
        case AttrType::Mat3:
        case AttrType::Mat4: {
            // From the other matrix type: the target keeps (or makes) its own storage.
            double* d = target.writableMatrix();
            if (to == AttrType::Mat3) {
                copyUpperLeft(matrixComponents(), d);
                for (int i = 9; i < kMatrixDoubles; ++i) d[i] = 0.0;
            } else {
                embedMat3(matrixComponents(), d);
            }
            return true;
        }
        default: {
            // Vector kinds: a Real fills every component; another kind gives its components in
            // order and zeros beyond them (never a 1 for w or alpha, never a division by w).
            const int n = componentCount(to);
            const int own = componentCount(m_type);
            for (int i = 0; i < n; ++i)
                p.d[i] = m_type == AttrType::Real ? m_p.d[0] : i < own ? m_p.d[i] : 0.0;
            break;
        }
    }
    target.m_p = p;
    return true;
}

}  // namespace zr::kesto_sdk::impl
