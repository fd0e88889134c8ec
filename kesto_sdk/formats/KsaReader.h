#pragma once
// PLACEHOLDER until the text reader lands.
#include "core/Api.h"
#include "core/platform/File.h"
#include "core/values/String.h"
#include "kesto_sdk/api/Observers.h"
namespace zr::kesto_sdk::impl {
class Scene;
ZR_API bool readKsa(Scene* scene, File file, SceneProgress* progress);
ZR_API bool parseKsa(Scene* scene, String text);
}  // namespace zr::kesto_sdk::impl
