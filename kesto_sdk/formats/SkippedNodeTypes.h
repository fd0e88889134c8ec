#pragma once

// Node types that neither scene writer stores: their nodes are made by the renderer on demand,
// so a file holds neither them nor connections from their outputs.

#include "core/values/StringVector.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk::impl {

class Node;

/// The skipped types {"defaultUVs", "namedUV", "impactInfo"}, made once per process.
const StringVector& skippedNodeTypes();

/// True when the node's type is a skipped type or derives from one.
bool isSkippedNode(const Node& node);

/// The node as a file refers to it: null for a node of a skipped type, which no file holds (a
/// name of it would dangle, or name another node once read).
const interfaces::INode* storedReference(const interfaces::INode* node);

}  // namespace zr::kesto_sdk::impl
