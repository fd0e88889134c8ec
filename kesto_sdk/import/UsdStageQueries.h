#pragma once

// Stage questions the USD importer asks beyond prims and values: typed-schema tests, prims by
// path, shader connections, the stage's render settings, prototypes. Answered here from the
// prims' type names and the layer's own data.

#include <string_view>
#include <vector>

#include "core/Api.h"
#include "core/values/String.h"
#include "usd/stage/Stage.h"

namespace zr::kesto_sdk::impl {

/// True when the prim's type is the typed schema `schema` ("Xform", "Mesh", "Material" ...) or
/// derives from it; "Xformable" and "Boundable" name the abstract bases.
ZR_API bool primIsA(const usd::Prim& prim, std::string_view schema);

/// The prim at `path` on the stage of `anyPrim`; invalid when there is none.
ZR_API usd::Prim primAtPath(const usd::Prim& anyPrim, const usd::Path& path);

/// What a shader input's connection leads to: the source prim, the source attribute's name
/// without namespace, and 1 for an input, 2 for an output (0 when not connected).
struct ShadeSourceInfo {
    usd::Prim prim;
    String name;
    int32_t kind = 0;
};
/// The first connection source of `input` whose prim exists; kind 0 when there is none.
ZR_API ShadeSourceInfo shadeSourceOf(const usd::Attr& input);

/// The prototypes of the stage's native instances, in their order (none while the stage does
/// not compose instances).
ZR_API std::vector<usd::Prim> stagePrototypes(const usd::Stage& stage);
/// The prototype of an instance prim; invalid for every other prim.
ZR_API usd::Prim prototypeOf(const usd::Prim& prim);

/// The render settings prim that the root layer's customLayerData "renderSettingsPrimPath"
/// names; invalid when none.
ZR_API usd::Prim stageRenderSettings(const usd::Stage& stage);
/// The settings' "materialBindingPurposes" tokens; the schema's fallback ("full", "") when the
/// attribute holds no token array.
ZR_API std::vector<String> materialBindingPurposesOf(const usd::Prim& settings, usd::Time time);

}  // namespace zr::kesto_sdk::impl
