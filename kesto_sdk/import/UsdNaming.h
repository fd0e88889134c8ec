#pragma once

// How the USD importer names the nodes of prims and finds attributes and shader sources: the
// operations every prim reader shares.

#include <cstdint>
#include <string_view>

#include "core/Api.h"
#include "core/values/String.h"
#include "usd/Path.h"
#include "usd/Text.h"
#include "usd/compose/Composition.h"
#include "usd/layer/Layer.h"
#include "usd/stage/Stage.h"

namespace zr::kesto_sdk::impl {

/// True when the prim is valid, defined, not abstract, active and loaded.
ZR_API bool isImportablePrim(const usd::Prim& prim);
/// The prim's name shortened for display: a name past 30 bytes becomes its first 15 bytes,
/// "..." and its last 15; empty for an invalid prim.
ZR_API String primDisplayName(const usd::Prim& prim);
/// The prim's name when it is a simple identifier, else "_" and the decimal text of its hash;
/// empty for an invalid prim.
ZR_API String primNodeName(const usd::Prim& prim);
/// The prim's type name as a simple identifier ("unnamed" when it has none); empty for an
/// invalid prim.
ZR_API String primTypeIdentifier(const usd::Prim& prim);
/// `prefix` followed by the prim path of `path`, every component that is not a simple
/// identifier replaced by "_" and the decimal text of its hash; empty for an empty path.
ZR_API String primPathKey(const String& prefix, const usd::Path& path);
/// primPathKey of the prim's path; empty for an invalid prim.
ZR_API String primPathKey(const String& prefix, const usd::Prim& prim);

/// The object's name; empty for an invalid object.
ZR_API String usdObjectName(const usd::Prim& prim);
ZR_API String usdObjectName(const usd::Attr& attr);
/// True when `candidate` equals `wanted`, or ends with ":" and `wanted`, ignoring ASCII case.
ZR_API bool attributeNameMatches(const String& candidate, const String& wanted);
/// The first attribute of the prim, in the stage's order, whose trimmed name matches `name` by
/// attributeNameMatches; an invalid attribute when none does.
ZR_API usd::Attr findAttributeByName(const usd::Prim& prim, const String& name);
/// findAttributeByName for a name that no schema defines, alone or after a namespace: without
/// gathering the prim's attributes when its layers author no name that may match.
ZR_API usd::Attr findCustomAttributeByName(const usd::Prim& prim, const String& name);
/// True when `needle` stands in `text` at byte `at`, ignoring ASCII case; false past the end.
ZR_API bool standsAtNoCase(std::string_view text, size_t at, std::string_view needle);
/// True when `needle` stands anywhere in `text`, ignoring ASCII case.
ZR_API bool containsNoCase(std::string_view text, std::string_view needle);

/// The source connected to the shader input `name` (its "inputs:" attribute): the source prim,
/// with `sourceName` its output or input name without namespace and `sourceType` 1 (an input)
/// or 2 (an output). An invalid prim, `sourceName` empty and `sourceType` 0 when the input is
/// missing or not connected.
ZR_API usd::Prim connectedShaderSource(const usd::Prim& shader, const String& name, String& sourceName,
                                       int32_t& sourceType);

}  // namespace zr::kesto_sdk::impl
