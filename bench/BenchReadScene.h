#pragma once

// The empty scene a read starts from, for the benchmarks that read or build scenes.

#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/scene/Scene.h"

namespace kesto_bench {

/// An empty scene of the built-in types made the way a read finds it: no undo, no events.
inline zr::kesto_sdk::Scene emptyReadScene(const zr::kesto_sdk::Scene& definitions) {
    zr::kesto_sdk::Scene scene = definitions.clone();
    auto* s = static_cast<zr::kesto_sdk::impl::Scene*>(scene.impl());
    s->loading = true;
    s->disableUndo();
    s->disableEvents();
    return scene;
}

}  // namespace kesto_bench
