#pragma once

#include "usd/stage/Stage.h"

// Material binding: the material a prim is bound to for a purpose ("full", "preview", or the
// empty all-purpose), through direct bindings (`material:binding[:<purpose>]`) and collection
// bindings (`material:binding:collection[:<purpose>]:<name>`) on the prim and its ancestors.
// The nearest binding wins unless an ancestor's binding is stronger than descendants
// (`bindingStrength` metadata); a purpose without a binding falls back to the all-purpose one.

namespace zr::usd {

/// True when `prim` or an ancestor authors a direct binding property in its layers: without
/// one, boundMaterial answers an invalid prim for every purpose.
bool mayBindMaterial(const Prim& prim);

/// The material bound to `prim` for `purpose`; invalid when there is none. With `legacy`,
/// bindings on prims that do not apply MaterialBindingAPI count too (with a warning, once per
/// call); without, they are ignored. `bindingRel`, when given, receives the winning
/// relationship.
Prim boundMaterial(const Prim& prim, const String& purpose, bool legacy = true, Rel* bindingRel = nullptr);

/// True when `prim` is included in the collection `name` of `owner` (CollectionAPI:
/// includes, excludes, includeRoot, expansionRule "expandPrims", "expandPrimsAndProperties" or
/// "explicitOnly").
bool collectionIncludes(const Prim& owner, std::string_view name, const Prim& prim);

}  // namespace zr::usd
