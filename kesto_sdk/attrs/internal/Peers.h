#pragma once

// The few operations of nodes and inputs that values and descriptions call: a node's id, hash and
// type test, an input's hash.

#include <cstdint>

#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk::impl::peers {

String nodeId(interfaces::INode* node);
uint64_t nodeHash(interfaces::INode* node, const StringVector& skip);
bool nodeIsTypeOf(interfaces::INode* node, const String& typeName);

}  // namespace zr::kesto_sdk::impl::peers
