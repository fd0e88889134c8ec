#pragma once

// Names shared by every public header of the SDK: the namespaces, the forward declarations of the
// interfaces, handles and records, the attribute value types and the list of the sixteen typed
// value kinds that orders every per-type family of operations.

#include <cstdint>

#include "core/Api.h"
#include "core/values/BufRef.h"
#include "core/values/DataType.h"
#include "core/values/Math.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "kesto_sdk/api/RefCounted.h"

namespace zr::kesto_sdk {

/// The value type of an input, an output or an attribute description.
enum class AttrType : uint32_t {
    Null = 0,
    Bool = 1,
    Int = 2,
    UInt = 3,
    Real = 4,
    Vec2 = 5,
    Vec3 = 6,
    Vec4 = 7,
    Pos2 = 8,
    Pos3 = 9,
    Quat = 10,
    Rgba = 11,
    Mat3 = 12,
    Mat4 = 13,
    String = 14,
    Node = 15,
    Buffer = 16,
    Array = 17,
    Object = 18,
};

namespace interfaces {
class IAttr;
class IAttrInfo;
class IEnumItem;
class IInput;
class IInputContainer;
class ILayout;
class ILibInfo;
class INode;
class INodeIterator;
class IOutput;
class IPath;
class IPathIterator;
class IPbrTextureSet;
class IScene;
class ISvg;
/// Flags a host hands to a node type's Modify callback; the library passes them through unread.
enum ModifyFlags : uint32_t {};
}  // namespace interfaces

class Scene;
class Node;
class Input;
class Output;
class Layout;
class EnumItem;
class LibInfo;
class Path;
class Svg;
class PbrTextureSet;
class Image;
class Engine;
class Progress;

class NodeVector;
class InputVector;
class OutputVector;
class LayoutVector;
class EnumItemVector;
class PathVector;
class SvgVector;

struct EvalCtx;
struct CamCtx;
struct EnvCtx;
struct HitCtx;
struct NodeObserver;
struct SceneObserver;
struct SceneProgress;
struct EngineObserver;

}  // namespace zr::kesto_sdk

/// The sixteen typed value kinds in their binding order (attribute types 1 to 16): X(Name, ValueType).
/// Every per-type family (typed reads and writes, type tests, metadata getters and setters) expands
/// this list, so the order exists once.
#define ZR_T16(X)                         \
    X(Bool, bool)                         \
    X(Int, int64_t)                       \
    X(UInt, uint64_t)                     \
    X(Real, double)                       \
    X(Vec2, ::zr::math::Vec2)             \
    X(Vec3, ::zr::math::Vec3)             \
    X(Vec4, ::zr::math::Vec4)             \
    X(Pos2, ::zr::math::Pos2)             \
    X(Pos3, ::zr::math::Pos3)             \
    X(Quat, ::zr::math::Quat)             \
    X(Rgba, ::zr::math::Rgba)             \
    X(Mat3, ::zr::math::Mat3)             \
    X(Mat4, ::zr::math::Mat4)             \
    X(String, ::zr::String)               \
    X(Node, ::zr::kesto_sdk::Node)        \
    X(Buffer, ::zr::BufRef)
