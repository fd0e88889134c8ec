#pragma once
// PLACEHOLDER until the binary writer lands.
#include "core/Api.h"
#include "core/platform/File.h"
#include "kesto_sdk/api/Observers.h"
namespace zr::kesto_sdk::impl {
class Scene;
ZR_API bool writeKsx(Scene* scene, File file, bool writeDefaults, SceneProgress* progress);
}  // namespace zr::kesto_sdk::impl
