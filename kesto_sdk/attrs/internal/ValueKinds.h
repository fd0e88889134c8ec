#pragma once

// The typed value kinds seen from inside the attribute model: the attribute type of each kind,
// the converting read of a stored value into a kind, and the hash-combining step that inputs,
// outputs and nodes share.

#include <cstdint>
#include <iterator>
#include <type_traits>

#include "kesto_sdk/api/Types.h"
#include "kesto_sdk/attrs/AttrValue.h"

namespace zr::kesto_sdk::impl {

/// The doubles a stored matrix (either size) takes.
inline constexpr int kMatrixDoubles = 16;

/// The attribute type of the typed kind T (ZR_T16); a node kind travels as an interface pointer.
template <class T>
inline constexpr AttrType kAttrTypeOf = AttrType::Null;
#define ZR_KIND_TYPE(Name, T) \
    template <>               \
    inline constexpr AttrType kAttrTypeOf<T> = AttrType::Name;
ZR_T16(ZR_KIND_TYPE)
#undef ZR_KIND_TYPE
template <>
inline constexpr AttrType kAttrTypeOf<interfaces::INode*> = AttrType::Node;

/// The converting reads of a value (AttrValue::readBool ... readString); Node and Buffer values
/// have none, so reading them as those kinds answers false.
inline bool readConverted(const AttrValue& v, bool& out) { return v.readBool(out); }
inline bool readConverted(const AttrValue& v, int64_t& out) { return v.readInt(out); }
inline bool readConverted(const AttrValue& v, uint64_t& out) { return v.readUInt(out); }
inline bool readConverted(const AttrValue& v, double& out) { return v.readReal(out); }
inline bool readConverted(const AttrValue& v, math::Vec2& out) { return v.readVec2(out); }
inline bool readConverted(const AttrValue& v, math::Vec3& out) { return v.readVec3(out); }
inline bool readConverted(const AttrValue& v, math::Vec4& out) { return v.readVec4(out); }
inline bool readConverted(const AttrValue& v, math::Pos2& out) { return v.readPos2(out); }
inline bool readConverted(const AttrValue& v, math::Pos3& out) { return v.readPos3(out); }
inline bool readConverted(const AttrValue& v, math::Quat& out) { return v.readQuat(out); }
inline bool readConverted(const AttrValue& v, math::Rgba& out) { return v.readRgba(out); }
inline bool readConverted(const AttrValue& v, math::Mat3& out) { return v.readMat3(out); }
inline bool readConverted(const AttrValue& v, math::Mat4& out) { return v.readMat4(out); }
inline bool readConverted(const AttrValue& v, String& out) { return v.readString(out); }
inline bool readConverted(const AttrValue&, interfaces::INode*&) { return false; }
inline bool readConverted(const AttrValue&, BufRef&) { return false; }

/// The number of doubles a value of type `t` holds: 1 for Real, 2 to 16 for the vector, colour
/// and matrix types; 0 for the others.
constexpr int componentCount(AttrType t) {
    // Indexed by type number: Null, Bool, Int, UInt, Real, Vec2, Vec3, Vec4, Pos2, Pos3, Quat, Rgba,
    // Mat3, Mat4; the types after Mat4 have none.
    constexpr int kCounts[] = {0, 0, 0, 0, 1, 2, 3, 4, 2, 3, 4, 4, 9, 16};
    const auto i = static_cast<uint32_t>(t);
    return i < std::size(kCounts) ? kCounts[i] : 0;
}

/// The unchanged test of a write of a value's own type, for Bool, Int, UInt and the numeric types:
/// scalars exactly (a Real by `==`, so -0 equals 0), vectors and matrices within 1e-12 per
/// component; a NaN always counts as a change.
inline bool writeChangesNothing(const AttrValue& stored, const AttrValue& value) {
    switch (value.type()) {
        case AttrType::Bool: return stored.boolValue() == value.boolValue();
        case AttrType::Int: return stored.intValue() == value.intValue();
        case AttrType::UInt: return stored.uintValue() == value.uintValue();
        case AttrType::Real: return stored.realValue() == value.realValue();
        default: {
            const double* a = stored.components();
            const double* b = value.components();
            for (int i = componentCount(value.type()); i-- > 0;) {
                const double d = a[i] - b[i];
                if (!(d < 1e-12 && d > -1e-12)) return false;
            }
            return true;
        }
    }
}

/// True for the seven kinds that store into each other: Vec2 to Rgba.
constexpr bool isVectorKind(AttrType t) { return t >= AttrType::Vec2 && t <= AttrType::Rgba; }

/// h combined with a non-zero part hash v (the golden-ratio step of every content hash).
inline uint64_t combineHashes(uint64_t h, uint64_t v) { return h ^ (v + 0x9e3779b9ull + (h << 6) + (h >> 2)); }

}  // namespace zr::kesto_sdk::impl
