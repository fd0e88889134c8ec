// The mesh services on render-sized meshes of the built-in "mesh" type:
//   CheckMesh:        the check of a mesh of 1M quads over 1M points with normals (one pass over
//                     the indices, the members measured per step).
//   PointCloud:       a cloud of 100k points from a 1M-point mesh, made anew every iteration
//                     (the limit alternates between two values that give the same cloud); the
//                     figure includes the node hash that keys the kept cloud.
//   PointCloudCached: the same call answered from the kept cloud: the cost of the key alone.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/BenchCheck.h"
#include "kesto_sdk/api/kesto_sdk.h"

namespace {

namespace ks = zr::kesto_sdk;

constexpr uint64_t kPolygons = 1'000'000;
constexpr uint64_t kPoints = 1'000'000;

struct MeshScene {
    ks::Scene scene;
    ks::Node mesh;

    MeshScene() {
        scene.loadDefs("load-core-nodes-only");
        mesh = scene.createNode("mesh", "big", "");
        std::vector<uint32_t> indices(kPolygons * 4);
        for (uint64_t i = 0; i < kPolygons; ++i)
            for (uint64_t j = 0; j < 4; ++j) indices[i * 4 + j] = uint32_t((i + j) % kPoints);
        mesh["polygons"].setBuffer(zr::BufRef{indices.data(), zr::DataType::Vec4u, kPolygons, 0, 0, false});
        std::vector<float> floats(kPoints * 3);
        for (uint64_t i = 0; i < floats.size(); ++i) floats[i] = float(i % 1000) * 0.01f;
        ks::Input steps = mesh["steps"];
        ks::Input step = steps.inputCount() ? steps[0] : steps.appendElement();  // a mesh comes with one step
        step["points"].setBuffer(zr::BufRef{floats.data(), zr::DataType::Pos3f, kPoints, 0, 0, false});
        step["normals"].setBuffer(zr::BufRef{floats.data(), zr::DataType::Vec3f, kPoints, 0, 0, false});
    }
};

MeshScene& meshScene() {
    static MeshScene* s = new MeshScene();  // kept to the end of the process
    return *s;
}

void CheckMesh(benchmark::State& state) {
    ks::Node mesh = meshScene().mesh;
    const zr::String problem = mesh.checkMesh();
    if (!kesto_bench::check(state, problem.isEmpty(), problem.buf())) return;
    for (auto _ : state) benchmark::DoNotOptimize(mesh.checkMesh());
    state.SetItemsProcessed(state.iterations() * int64_t(kPolygons));
}
BENCHMARK(CheckMesh)->Unit(benchmark::kMillisecond);

void PointCloud(benchmark::State& state) {
    ks::Node mesh = meshScene().mesh;
    int64_t limits[2] = {-1, INT64_MAX};
    uint64_t n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(mesh.pointCloud(0.1, limits[n++ & 1]));
    state.counters["points"] = double(mesh.pointCloudCount());
    state.SetItemsProcessed(state.iterations() * int64_t(mesh.pointCloudCount()));
}
BENCHMARK(PointCloud)->Unit(benchmark::kMillisecond);

void PointCloudCached(benchmark::State& state) {
    ks::Node mesh = meshScene().mesh;
    mesh.pointCloud(0.1, -1);
    for (auto _ : state) benchmark::DoNotOptimize(mesh.pointCloud(0.1, -1));
}
BENCHMARK(PointCloudCached)->Unit(benchmark::kMillisecond);

}  // namespace
