#pragma once
// PLACEHOLDER until the text writer lands.
#include "core/Api.h"
#include "core/platform/File.h"
#include "core/values/StringIO.h"
#include "kesto_sdk/api/Node.h"
namespace zr::kesto_sdk::impl {
class Scene;
ZR_API bool writeKsa(Scene* scene, File file, bool writeDefaults);
ZR_API bool serializeKsa(Scene* scene, StringIO& io, bool writeDefaults);
}  // namespace zr::kesto_sdk::impl
