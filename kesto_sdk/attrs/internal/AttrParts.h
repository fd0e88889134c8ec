#pragma once

// What inputs, outputs and nodes implement alike: the type tests of IAttr, and a slot that holds
// one counted reference of an object (a description, a layout).

#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk::impl {

/// Makes `slot` hold `next` (null allowed): the reference on `next` is taken before the old one is
/// released, so giving a slot the object it already holds keeps that object alive.
template <class T>
void holdInstead(T*& slot, T* next) {
    if (next) next->incRef();
    T* old = slot;
    slot = next;
    if (old) old->decRef();
}

}  // namespace zr::kesto_sdk::impl

/// The type tests of IAttr but the buffer test, each answering whether `typeExpr` (the value type
/// of the attribute) is that type.
#define ZR_IMPL_ATTR_TYPE_TESTS(typeExpr)                                               \
    bool isBool() const override { return (typeExpr) == AttrType::Bool; }              \
    bool isInt() const override { return (typeExpr) == AttrType::Int; }                 \
    bool isUInt() const override { return (typeExpr) == AttrType::UInt; }               \
    bool isReal() const override { return (typeExpr) == AttrType::Real; }               \
    bool isVec2() const override { return (typeExpr) == AttrType::Vec2; }              \
    bool isVec3() const override { return (typeExpr) == AttrType::Vec3; }              \
    bool isVec4() const override { return (typeExpr) == AttrType::Vec4; }              \
    bool isPos2() const override { return (typeExpr) == AttrType::Pos2; }              \
    bool isPos3() const override { return (typeExpr) == AttrType::Pos3; }              \
    bool isQuat() const override { return (typeExpr) == AttrType::Quat; }              \
    bool isRgba() const override { return (typeExpr) == AttrType::Rgba; }              \
    bool isMat3() const override { return (typeExpr) == AttrType::Mat3; }              \
    bool isMat4() const override { return (typeExpr) == AttrType::Mat4; }              \
    bool isString() const override { return (typeExpr) == AttrType::String; }          \
    bool isNode() const override { return (typeExpr) == AttrType::Node; }
