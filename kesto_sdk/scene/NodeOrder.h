#pragma once

#include "core/Api.h"
#include "core/values/String.h"
#include "core/values/Vector.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk::impl {

// How the scene orders and groups the node lists it hands out: the node iterator's dependency
// order and category table.

/// `nodes` with each node after the nodes it references through node values and connections;
/// with `withDependencies`, the referenced nodes outside `nodes` join the list. A dependency
/// cycle is logged and answered with `nodes` in their given order.
ZR_API ds::Vector<interfaces::INode*> orderByDependencies(const ds::Vector<interfaces::INode*>& nodes,
                                                          bool withDependencies);

/// The category of a definition: the first of the nine named categories whose types it is a
/// type of, or "misc." when it fits none of them.
ZR_API String definitionCategory(interfaces::INode* definition);

}  // namespace zr::kesto_sdk::impl
