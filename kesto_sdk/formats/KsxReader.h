#pragma once
// PLACEHOLDER until the binary reader lands.
#include "core/Api.h"
#include "core/platform/File.h"
#include "kesto_sdk/api/Observers.h"
namespace zr::kesto_sdk::impl {
class Scene;
ZR_API bool readKsx(Scene* scene, File file, SceneProgress* progress);
}  // namespace zr::kesto_sdk::impl
