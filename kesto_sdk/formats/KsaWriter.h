#pragma once

// The text scene writer: a whole scene, or one node with what it depends on, in the ".ksa"
// form that the text reader reads back. Values equal to their input's default are left out
// unless `writeDefaults` is set, which also writes an explicit "|= null;" for every
// unconnected input.

#include "core/Api.h"
#include "core/platform/File.h"
#include "core/values/StringIO.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/nodes/SceneSeam.h"  // nodeToKsa: declared where nodes reach it

namespace zr::kesto_sdk::impl {

class Scene;

/// Writes the whole scene to `file` (open for writing in Text format; Replace mode keeps the
/// old file until the new one is complete), then closes it. False when any write failed or the
/// file could not be closed; the file keeps the reason.
ZR_API bool writeKsa(Scene* scene, File file, bool writeDefaults);
/// The body of writeKsa without the close; false when a write failed.
ZR_API bool writeKsaFile(Scene* scene, File& file, bool writeDefaults);
/// Appends the whole scene's text to `io`; false only for a null scene.
ZR_API bool serializeKsa(Scene* scene, StringIO& io, bool writeDefaults);

}  // namespace zr::kesto_sdk::impl
