#pragma once

// The binary scene reader: replays a ".ksx" record stream into a scene through the operations a
// host uses (find or create a node, find or create an input along a path, set a value, connect).
// Node references and connections wait until the end of the stream, so records may name nodes
// that later records create.

#include "core/Api.h"
#include "core/platform/File.h"
#include "kesto_sdk/api/Observers.h"

namespace zr::kesto_sdk::impl {

class Scene;

/// Reads the header and the record stream from `file`, positioned after the magic bytes, into
/// `scene`; true when the whole stream was read. False for a null scene and at the first fatal
/// failure (an unreadable field, an unknown command or value type, a record that cannot be
/// applied), after its messages; what was applied before stays. `progress` may be null.
ZR_API bool readKsx(Scene* scene, File file, SceneProgress* progress);

}  // namespace zr::kesto_sdk::impl
