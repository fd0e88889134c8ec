#pragma once

// The node implementation's answers to what the scene asks of nodes (NodeHooks): the table a
// scene uses unless a test installs stand-ins.

#include "kesto_sdk/nodes/NodeHooks.h"

namespace zr::kesto_sdk::impl {

/// The hooks of impl::Node, installed from the start.
extern const NodeHooks kNodeImplementationHooks;

}  // namespace zr::kesto_sdk::impl
