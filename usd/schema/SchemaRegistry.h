#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/values/String.h"
#include "usd/Value.h"
#include "usd/stage/SchemaAttribute.h"

// The schemas the layer knows, as data of its own: typed schemas with their base chains (for
// Prim::isA), the API schemas each type builds in and those prims may apply (for
// Prim::hasApi), and the attributes every schema defines with their fallbacks, which answer
// reads of attributes a layer leaves unauthored.

namespace zr::usd {

class Prim;

enum class SchemaType : uint16_t {
#define USD_SCHEMA_TYPE(id, name) id,
#include "usd/schema/SchemaTypes.def"
#undef USD_SCHEMA_TYPE
};

enum class ApiSchema : uint16_t {
#define USD_API_SCHEMA(id, name) id,
#include "usd/schema/ApiSchemas.def"
#undef USD_API_SCHEMA
};

/// The type name of `type` ("Mesh").
std::string_view schemaTypeName(SchemaType type);
/// The name of `api` ("ShapingAPI").
std::string_view apiSchemaName(ApiSchema api);

/// True when the typed schema `typeName` is `type` or derives from it.
bool schemaIsA(std::string_view typeName, SchemaType type);
/// True when the typed schema `typeName` builds `api` in (every light builds LightAPI in).
bool schemaHasBuiltinApi(std::string_view typeName, ApiSchema api);
/// True when the applied schema name `applied` ("CollectionAPI:plants") is `api`.
bool isAppliedApi(std::string_view applied, ApiSchema api);

/// The attribute `name` as the typed schema `typeName`, its built-in API schemas or the API
/// schemas `applied` define it; null when none of them does.
const SchemaAttribute* schemaAttribute(std::string_view typeName, std::span<const String> applied,
                                       std::string_view name);
/// Every attribute those schemas define, the typed schema's first.
std::vector<const SchemaAttribute*> schemaAttributes(std::string_view typeName, std::span<const String> applied);

/// The attribute `name` as the schemas of `prim` (its type and applied API schemas) define it;
/// null when they do not.
const SchemaAttribute* schemaAttributeOf(const Prim& prim, std::string_view name);
/// Every attribute the schemas of `prim` define.
std::vector<const SchemaAttribute*> schemaAttributesOf(const Prim& prim);

}  // namespace zr::usd
