#pragma once

// Reading a node-definition document into a scene: the document's node types are defined,
// filled from their bases and their own sections, and stamped with their library.

#include "core/Api.h"
#include "core/values/String.h"

namespace zr::kesto_sdk::impl {

class Scene;
class LibInfo;

/// Reads the definition document `text` into `scene`; with a library, the library's own text is
/// read instead (for the built-in library, which keeps its text to itself, `text` when given,
/// else the embedded definitions). True when every type of the document was defined and filled;
/// false after the first error, which has been reported through kndError. A document that fails
/// takes back every type it defined, so the scene's types are those it had before.
ZR_API bool readKnd(Scene* scene, String text, LibInfo* library);
/// The document-level reader behind readKnd, with the same arguments and answer.
ZR_API bool parseKnd(Scene* scene, String text, LibInfo* library);

}  // namespace zr::kesto_sdk::impl
