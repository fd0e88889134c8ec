#pragma once

// A node's type asked without the interface's copies of the names. INode::isTypeOf takes its
// names by value, and each copy of a name is an atomic count step: a scan of a large scene that
// asks every node pays them once per node.

#include "core/Api.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk::impl {

/// Whether `node` is of `type` or derives from it, as node->isTypeOf(type) answers.
ZR_API bool isOfType(interfaces::INode* node, const String& type);
/// Whether `node` is of one of `types` or derives from one, as node->isTypeOf(types) answers.
ZR_API bool isOfTypes(interfaces::INode* node, const StringVector& types);

}  // namespace zr::kesto_sdk::impl
