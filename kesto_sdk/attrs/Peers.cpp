#include "kesto_sdk/attrs/internal/Peers.h"

#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"

namespace zr::kesto_sdk::impl::peers {

// Placeholders until the node and input operation lists are filled in.
String nodeId(interfaces::INode*) { return String(); }
uint64_t nodeHash(interfaces::INode*, const StringVector&) { return 0; }
bool nodeIsTypeOf(interfaces::INode*, const String&) { return false; }

}  // namespace zr::kesto_sdk::impl::peers
