#pragma once

// The native callbacks a node library may bring per node type, found in the library by the type
// name followed by "Init", "Prep", "Eval", "Modify", "Changed" or "Free". Libraries are built
// separately, so these signatures are binding.

#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk {

/// Sets up a new node; may store a block of its own in *userData.
typedef bool (*NodeInitProc)(interfaces::INode* node, void** userData);
/// Prepares a node for rendering, given its user data block.
typedef bool (*NodePrepProc)(interfaces::INode* node, void* userData);
/// Evaluates an output of a node into `out`.
typedef bool (*NodeEvalProc)(EvalCtx* ctx, void* out);
/// Applies a host's modification, with its flags and another node.
typedef bool (*NodeModifyProc)(interfaces::INode* node, interfaces::ModifyFlags* flags,
                               interfaces::INode* other);
/// Told that an input of the node changed.
typedef bool (*NodeChangedProc)(interfaces::IInput* input);
/// Releases the user data block and resets *userData.
typedef bool (*NodeFreeProc)(interfaces::INode* node, void** userData);

}  // namespace zr::kesto_sdk
