#pragma once

// How the mesh services (the mesh check and the point cloud) read the buffers of a mesh node:
// four vertex indices per polygon, and per motion step points, normals, uvs and tangents. A
// host may hand any element type; a buffer is measured in the units the services expect, never
// past the bytes it holds.

#include <cstdint>

#include "core/Api.h"
#include "core/values/BufRef.h"

namespace zr::kesto_sdk::impl {

class Input;

/// An element the mesh services expect: its type, and its size in bytes of 4-byte components.
struct MeshUnit {
    DataType type;
    uint64_t bytes;
};
inline constexpr MeshUnit kPolygonUnit{DataType::Vec4u, 16};
inline constexpr MeshUnit kPointUnit{DataType::Pos3f, 12};
inline constexpr MeshUnit kNormalUnit{DataType::Vec3f, 12};
inline constexpr MeshUnit kUvUnit{DataType::Vec2f, 8};
inline constexpr MeshUnit kTangentUnit{DataType::Vec4f, 16};

/// The stored buffer of `input`, read without evaluation, its count cut to the whole elements
/// its data holds; the empty view for null, for an input that holds no buffer (logged as the
/// buffer read logs it) and for an element type of no size.
ZR_API BufRef storedBuffer(const Input* input);

/// The element count of `view` in `unit`s: the count itself when the element type is the
/// expected one or has the unit's size in 4-byte components, else count * element size / unit
/// size, truncated.
ZR_API uint64_t unitCount(const BufRef& view, MeshUnit unit);

/// `view` seen as float triples: type Pos3f, stride 12, count and offset in 12-byte units.
ZR_API BufRef asFloat3View(const BufRef& view);

/// The stored buffer of the member `member` of the step object `step`; the empty view when the
/// step is null or has no such member (no input is created).
ZR_API BufRef stepBuffer(const Input* step, const char* member);

}  // namespace zr::kesto_sdk::impl
