#pragma once

// The name lists of the colour configuration in use, kept by the library for the colour
// management module (ColorModule.h), which fills and empties them: the library and the module
// share one copy.

#include <mutex>

#include "core/Api.h"
#include "core/values/HashMap.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"

namespace zr::kesto_sdk::impl {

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
