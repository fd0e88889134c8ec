#pragma once

// The table of the model import module (Assimp): the model importer of AssimpImporter.h.

#include "core/values/String.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Observers.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/modules/PackageModules.h"

namespace zr::kesto_sdk::impl {

struct ModelModule {
    ModuleHeader header;
    /// Runs a model importer on the file at `path` (AssimpImporter::run): 0, or its failure code.
    int (*importModel)(const String& path, Scene scene, Node& result, SceneProgress* progress, bool merge);
};

}  // namespace zr::kesto_sdk::impl
