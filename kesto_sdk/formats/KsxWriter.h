#pragma once

// The binary scene writer: stores a scene as a ".ksx" record stream, node by node: a create
// record, then the assign and connect records of the node's inputs. Values equal to their
// defaults are left out unless writeDefaults is set; arrays are always stored whole.

#include "core/Api.h"
#include "core/platform/File.h"
#include "kesto_sdk/api/Observers.h"

namespace zr::kesto_sdk::impl {

class Scene;
class Node;
class Input;

/// Writes `scene` into `file` (open for writing in Binary format) and closes it; true when every
/// record was written and the file closed. False after the message of the first failing field
/// (the file is then left open as far as it was written). `progress` may be null.
ZR_API bool writeKsx(Scene* scene, File file, bool writeDefaults, SceneProgress* progress);

/// One node's create record and the records of its inputs; false at the first failing write.
ZR_API bool writeKsxNode(File file, Node* node, bool writeDefaults);

/// The records of one input and, recursively, of its elements or members; `force` writes the
/// value even when it equals its default. False at the first failing write.
ZR_API bool writeKsxInputs(File file, Input* input, bool force);

}  // namespace zr::kesto_sdk::impl
