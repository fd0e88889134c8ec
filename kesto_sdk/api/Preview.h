#pragma once

// The preview scene: a small scene of the library's own that hosts render to show a material.

#include "core/Api.h"
#include "core/values/String.h"

namespace zr::kesto_sdk {

/// The path of the preview scene (".ksx") in the preview folder of the user directory, made
/// there from the copy inside the library on first use and reused afterwards; an empty String
/// (an error logged) when the folder or its files cannot be made or read.
ZR_API String previewPath();

}  // namespace zr::kesto_sdk
