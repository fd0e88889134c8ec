#pragma once

#include "core/values/String.h"
#include "core/values/Vector.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk::impl {

// How the scene orders and groups the node lists it hands out. The node iterator service
// (dependency order, the category table) fills these in; until then lists keep their given
// order and every definition counts as "misc.".

/// `nodes` with each node after the nodes it references; with `withDependencies`, the nodes
/// they depend on are included.
ds::Vector<interfaces::INode*> orderByDependencies(const ds::Vector<interfaces::INode*>& nodes,
                                                   bool withDependencies);

/// The category of a definition, one of the ten category names.
String definitionCategory(interfaces::INode* definition);

}  // namespace zr::kesto_sdk::impl
