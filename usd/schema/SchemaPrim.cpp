// The schema tests of Prim, answered from the schema registry.

#include "usd/Text.h"
#include "usd/schema/SchemaRegistry.h"
#include "usd/stage/Stage.h"

namespace zr::usd {

bool Prim::isA(SchemaType type) const { return valid() && schemaIsA(view(typeName()), type); }

bool Prim::hasApi(ApiSchema api) const {
    if (!valid()) return false;
    if (schemaHasBuiltinApi(view(typeName()), api)) return true;
    for (const String& applied : appliedSchemas())
        if (isAppliedApi(view(applied), api)) return true;
    return false;
}

std::vector<String> Prim::appliedSchemas() const { return apiSchemas(); }

}  // namespace zr::usd
