#pragma once

// The materials of a USD mesh: the material bound to the mesh itself and one material set per
// geometry subset, set on the mesh's holder xform. Subsets name faces of the USD mesh; the
// mesh reader splits a face into a fan of polygons, so the subset's face indices are turned
// into the indices of the polygons those faces became.

#include <cstdint>
#include <vector>

#include "core/Api.h"
#include "kesto_sdk/api/Node.h"
#include "usd/Value.h"
#include "usd/stage/Stage.h"

namespace zr::kesto_sdk::impl {

class UsdImporter;

/// The number of polygons the fan split makes of a face of `n` vertices: (n - 1) / 2, none
/// below three vertices.
inline uint32_t fanPolygonCount(int32_t n) { return n < 3 ? 0 : uint32_t(n - 1) / 2; }

/// Face indices of a subset turned into polygon indices of the mesh whose face vertex counts
/// are `counts`: every face contributes all the polygons it became, in order. Indices outside
/// the faces, and faces that became no polygon, are left out and counted in `dropped`.
ZR_API std::vector<uint32_t> subsetPolygons(const usd::Array<int32_t>& counts, const usd::Array<int32_t>& faces,
                                            uint64_t& dropped);

/// Sets the mesh prim's bound material on `holder` when it differs from `currentMaterial`
/// (which then becomes it), and writes one element of the holder's `materials` per subset of
/// the "materialBind" family that names a material, with the subset's polygons. `counts`: the
/// mesh's face vertex counts.
ZR_API void readMeshMaterials(UsdImporter& reader, Node holder, Node& currentMaterial, const usd::Prim& mesh,
                              const usd::Array<int32_t>& counts, const String& displayName, const String& pathKey);

}  // namespace zr::kesto_sdk::impl
