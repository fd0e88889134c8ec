#pragma once
// PLACEHOLDER until the binary format lands.
#include "core/Api.h"
#include "core/platform/File.h"
namespace zr::kesto_sdk::impl {
ZR_API bool readKsxMagic(File file);
}  // namespace zr::kesto_sdk::impl
