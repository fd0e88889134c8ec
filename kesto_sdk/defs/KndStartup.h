#pragma once

// The process-wide constants and caches that the definition reader, the scene and the host
// utilities share. Each is made once, on its first use, by a thread-safe initialiser, and lives
// until the library is unloaded; nothing here reads a file or the environment. The constants
// never change; the caches are filled and cleared by their users, under the mutex that goes with
// each. The undo markers are the scene's (kesto_sdk/scene/UndoMarkers.h).

#include <cstdint>
#include <mutex>

#include "core/Api.h"
#include "core/values/HashMap.h"
#include "core/values/MathBox.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "core/values/Version.h"

namespace zr::kesto_sdk::impl {

/// The SDK version: 26.4.0.0.
ZR_API const Version& sdkVersion();

/// What a failed oriented-box computation answers: the identity frame with zero extents.
ZR_API const math::Obbd& defaultObb();

/// The attribute type words ("null" 0 ... "object" 18) with their AttrType values. Keys match
/// byte for byte: "Real" is not a word.
ZR_API const ds::HashMap<String, int32_t>& attrTypeByName();
/// The scalar buffer element words ("char" 2 ... "double" 11) with their DataType values.
ZR_API const ds::HashMap<String, int32_t>& scalarDataTypeByName();
/// The 36 vector, colour and matrix element words ("vec2f" 13 ... "hsld" 57) with their
/// DataType values. The transform, box and packed colour types have no word.
ZR_API const ds::HashMap<String, int32_t>& vectorDataTypeByName();

/// How often each native library (by path) has run its initialiser; guarded by
/// libInitCountsMutex(), which is not recursive.
ZR_API ds::HashMap<String, int64_t>& libInitCounts();
ZR_API std::mutex& libInitCountsMutex();

/// Guards the one-time lookup of the sun-position routine.
ZR_API std::mutex& sunMutex();

/// The texture-set discovery's extension list (empty until discovery fills it, under
/// `extensionsMutex`) and the mutex that serialises texture-set resolution and zip extraction.
struct TextureSetCaches {
    std::mutex extensionsMutex;
    StringVector extensions;
    bool extensionsLooked = false;  // set once the definitions were asked, found or not
    std::mutex extractionMutex;
};
ZR_API TextureSetCaches& textureSetCaches();

/// The name of the string member that the model importer puts in the metadata of an imported
/// material's "name" input: "aiName".
ZR_API const String& aiNameKey();

/// The name lists of the active colour configuration and its colour-space aliases; all empty
/// until first use, emptied whenever a configuration is applied. Read and written under `mutex`.
struct ColorConfigCaches {
    std::mutex mutex;
    StringVector colorSpaces;
    StringVector displays;
    StringVector views;
    StringVector looks;
    ds::HashMap<String, String> aliases;
};
ZR_API ColorConfigCaches& colorConfigCaches();

}  // namespace zr::kesto_sdk::impl
