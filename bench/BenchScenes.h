#pragma once

// The scene of built-in node definitions the import benchmarks clone for each run, loaded once.

#include "kesto_sdk/api/Scene.h"

namespace kesto_bench {

inline zr::kesto_sdk::Scene& coreDefinitions() {
    static zr::kesto_sdk::Scene scene = [] {
        zr::kesto_sdk::Scene s;
        s.loadDefs("load-core-nodes-only");
        return s;
    }();
    return scene;
}

}  // namespace kesto_bench
