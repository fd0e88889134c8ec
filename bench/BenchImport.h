#pragma once

// One timed USD import for the import benchmarks: only the import itself is timed.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchCheck.h"
#include "bench/BenchScenes.h"
#include "kesto_sdk/import/UsdImporter.h"

namespace kesto_bench {

/// A new clone of the core definitions with the USD file `path` imported into it (its root node
/// in `root`). Timing is paused on return, so the caller checks the import, lets go of its own
/// handles and calls dropImportUntimed. A null scene when the import failed: the row has failed
/// and the caller leaves its loop at once.
inline zr::kesto_sdk::Scene timedUsdImport(benchmark::State& state, const std::string& path, zr::kesto_sdk::Node& root) {
    state.PauseTiming();
    zr::kesto_sdk::Scene scene = coreDefinitions().clone();
    root = zr::kesto_sdk::Node(nullptr);
    state.ResumeTiming();
    const int code = zr::kesto_sdk::impl::importUsd(zr::String(path.c_str()), scene, root, nullptr, false);
    const bool imported = code == 0 && root;
    if (!check(state, imported, "the import failed")) return zr::kesto_sdk::Scene(nullptr);
    state.PauseTiming();
    return scene;
}

/// Drops the imported scene and the root handle, then resumes timing. The nodes go with the last
/// handle that holds them, and the root holds the whole import: dropping it in the loop's next
/// timed part would time the teardown as import.
inline void dropImportUntimed(benchmark::State& state, zr::kesto_sdk::Scene& scene, zr::kesto_sdk::Node& root) {
    root = zr::kesto_sdk::Node(nullptr);
    scene = zr::kesto_sdk::Scene(nullptr);
    state.ResumeTiming();
}

}  // namespace kesto_bench
