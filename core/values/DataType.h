#pragma once

#include <cstdint>

#include "core/Api.h"

// The element types of typed buffers, listed once. Each row:
//   X(Name, ComponentType, ComponentBytes, ElementBytes, CppType)
// The order is the numbering: Null is 0, ColorRef is 59. A name ending in f has Float
// components, d Double, i Int32, u UInt32; the packed and byte colours have Byte components.
// Null is 8 bytes wide (a pointer) but has no components, so no view of it is ever valid.
#define ZR_DATA_TYPE_LIST(X)                                   \
    X(Null, Null, 0, 8, std::nullptr_t)                        \
    X(Bool, Bool, 1, 1, bool)                                  \
    X(Char, Char, 1, 1, signed char)                           \
    X(Byte, Byte, 1, 1, unsigned char)                         \
    X(Int16, Int16, 2, 2, int16_t)                             \
    X(Int32, Int32, 4, 4, int32_t)                             \
    X(Int64, Int64, 8, 8, int64_t)                             \
    X(UInt16, UInt16, 2, 2, uint16_t)                          \
    X(UInt32, UInt32, 4, 4, uint32_t)                          \
    X(UInt64, UInt64, 8, 8, uint64_t)                          \
    X(Float, Float, 4, 4, float)                               \
    X(Double, Double, 8, 8, double)                            \
    X(Ptr, Ptr, 8, 8, void*)                                   \
    X(Vec2f, Float, 4, 8, zr::math::Vec2f)                     \
    X(Vec2d, Double, 8, 16, zr::math::Vec2d)                   \
    X(Vec2i, Int32, 4, 8, zr::math::Vec2i)                     \
    X(Vec2u, UInt32, 4, 8, zr::math::Vec2u)                    \
    X(Vec3f, Float, 4, 12, zr::math::Vec3f)                    \
    X(Vec3d, Double, 8, 24, zr::math::Vec3d)                   \
    X(Vec3i, Int32, 4, 12, zr::math::Vec3i)                    \
    X(Vec3u, UInt32, 4, 12, zr::math::Vec3u)                   \
    X(Vec4f, Float, 4, 16, zr::math::Vec4f)                    \
    X(Vec4d, Double, 8, 32, zr::math::Vec4d)                   \
    X(Vec4i, Int32, 4, 16, zr::math::Vec4i)                    \
    X(Vec4u, UInt32, 4, 16, zr::math::Vec4u)                   \
    X(Pos2f, Float, 4, 8, zr::math::Pos2f)                     \
    X(Pos2d, Double, 8, 16, zr::math::Pos2d)                   \
    X(Pos2i, Int32, 4, 8, zr::math::Pos2i)                     \
    X(Pos3f, Float, 4, 12, zr::math::Pos3f)                    \
    X(Pos3d, Double, 8, 24, zr::math::Pos3d)                   \
    X(Pos3i, Int32, 4, 12, zr::math::Pos3i)                    \
    X(Quatf, Float, 4, 16, zr::math::Quatf)                    \
    X(Quatd, Double, 8, 32, zr::math::Quatd)                   \
    X(Rgbf, Float, 4, 12, zr::math::Rgbf)                      \
    X(Rgbd, Double, 8, 24, zr::math::Rgbd)                     \
    X(Rgb8, Byte, 1, 3, zr::math::Rgb8)                        \
    X(Rgbaf, Float, 4, 16, zr::math::Rgbaf)                    \
    X(Rgbad, Double, 8, 32, zr::math::Rgbad)                   \
    X(Rgba8, Byte, 1, 4, zr::math::Rgba8)                      \
    X(Mat3f, Float, 4, 36, zr::math::Mat3f)                    \
    X(Mat3d, Double, 8, 72, zr::math::Mat3d)                   \
    X(Mat3i, Int32, 4, 36, zr::math::Mat3i)                    \
    X(Mat4f, Float, 4, 64, zr::math::Mat4f)                    \
    X(Mat4d, Double, 8, 128, zr::math::Mat4d)                  \
    X(Mat4i, Int32, 4, 64, zr::math::Mat4i)                    \
    X(Xformf, Float, 4, 40, zr::math::Xformf)                  \
    X(Xformd, Double, 8, 80, zr::math::Xformd)                 \
    X(Xformi, Int32, 4, 40, zr::math::Xformi)                  \
    X(Aabbf, Float, 4, 24, zr::math::Aabbf)                    \
    X(Aabbd, Double, 8, 48, zr::math::Aabbd)                   \
    X(Aabbi, Int32, 4, 24, zr::math::Aabbi)                    \
    X(Obbf, Float, 4, 76, zr::math::Obbf)                      \
    X(Obbd, Double, 8, 152, zr::math::Obbd)                    \
    X(Obbi, Int32, 4, 76, zr::math::Obbi)                      \
    X(Hsvf, Float, 4, 12, zr::math::Hsvf)                      \
    X(Hsvd, Double, 8, 24, zr::math::Hsvd)                     \
    X(Hslf, Float, 4, 12, zr::math::Hslf)                      \
    X(Hsld, Double, 8, 24, zr::math::Hsld)                     \
    X(Argb8, Byte, 1, 4, zr::math::Argb8)                      \
    X(ColorRef, Byte, 1, 4, zr::math::ColorRef)

namespace zr {

/// The type of one element of a typed buffer. Stored as 32 bits; values past ColorRef are
/// unknown types with no size.
enum class DataType : uint32_t {
#define ZR_DATA_TYPE_ENUM(Name, ComponentType, ComponentBytes, ElementBytes, CppType) Name,
    ZR_DATA_TYPE_LIST(ZR_DATA_TYPE_ENUM)
#undef ZR_DATA_TYPE_ENUM
};

/// The number of known data types (Null to ColorRef).
inline constexpr uint32_t kDataTypeCount = uint32_t(DataType::ColorRef) + 1;

/// The type's name word ("Vec3f", "ColorRef"); "<unknown>" outside the known range. Static text.
ZR_API const char* dataTypeName(DataType type);
/// Bytes of one element; 0 for an unknown type.
ZR_API uint64_t dataTypeSize(DataType type);
/// Bytes of one component; 0 for Null and for an unknown type.
ZR_API uint64_t dataTypeElemSize(DataType type);
/// The scalar type of one component; Null for an unknown type.
ZR_API DataType dataTypeElemType(DataType type);
/// Components per element (element bytes / component bytes); 0 when the component size is 0.
ZR_API uint64_t dataTypeElemCount(DataType type);

}  // namespace zr
