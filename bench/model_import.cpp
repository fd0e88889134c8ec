// Importing a large model file: a generated OBJ of 1M triangles (a 500 x 1000 grid of quads,
// each split in two, with positions, normals and texture coordinates shared by index), read by
// Assimp's own ReadFile with the importer's flags, and imported into a scene with importFile
// (the same read, then the nodes). The importer's share is import minus read, over read.
// Counters: the bytes of the mesh buffers per triangle, and the least any indexed form could
// take (3 indices of 4 bytes a triangle, plus the file's shared vertices of 32 bytes each:
// position, normal and UV as floats).

#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/BenchCheck.h"
#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/import/ImportDispatcher.h"
#include "kesto_sdk/import/AssimpImporter.h"
#include "kesto_sdk/scene/HandleInputs.h"

namespace {

using namespace zr::kesto_sdk;

constexpr int kColumns = 1000, kRows = 500;
constexpr uint64_t kTriangles = 2ull * kColumns * kRows;
constexpr uint64_t kSharedVertices = uint64_t(kColumns + 1) * (kRows + 1);

const std::string& gridObj() {
    static const std::string path = [] {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kesto_bench_model";
        std::filesystem::create_directories(dir);
        const std::filesystem::path file = dir / "grid.obj";
        std::ofstream out(file);
        char line[256];
        for (int r = 0; r <= kRows; ++r)
            for (int c = 0; c <= kColumns; ++c) {
                std::snprintf(line, sizeof line, "v %d %d %g\nvt %g %g\nvn 0 0 1\n", c, r, 0.001 * ((c * r) % 97),
                              double(c) / kColumns, double(r) / kRows);
                out << line;
            }
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                const int a = r * (kColumns + 1) + c + 1, b = a + 1, d = a + kColumns + 1, e = d + 1;
                std::snprintf(line, sizeof line, "f %d/%d/%d %d/%d/%d %d/%d/%d\nf %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a,
                              a, b, b, b, e, e, e, a, a, a, e, e, e, d, d, d);
                out << line;
            }
        return file.string();
    }();
    return path;
}

void BM_AssimpReadFile(benchmark::State& state) {
    const std::string& path = gridObj();
    for (auto _ : state) {
        Assimp::Importer importer;
        impl::configureModelReader(importer);
        const aiScene* scene = importer.ReadFile(path, impl::modelReadFlags(path.c_str()));
        uint64_t faces = 0;
        for (unsigned int m = 0; scene && m < scene->mNumMeshes; ++m) faces += scene->mMeshes[m]->mNumFaces;
        if (!kesto_bench::check(state, faces == kTriangles, "Assimp did not read every triangle")) break;
        benchmark::DoNotOptimize(scene);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kTriangles));
}
BENCHMARK(BM_AssimpReadFile)->Unit(benchmark::kMillisecond)->MinTime(5.0);

void BM_ImportFile(benchmark::State& state) {
    const std::string& path = gridObj();
    double bufferBytes = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        Scene scene;
        scene.loadDefs("load-core-nodes-only");
        Node root;
        state.ResumeTiming();
        const int code = impl::importFile(path.c_str(), scene, root, nullptr, false);
        state.PauseTiming();
        uint64_t polygons = 0, bytes = 0;
        for (const Node& mesh : scene.nodes(zr::String("mesh"), false)) {
            const uint64_t faces = impl::inputNamed(mesh, "polygons").asBuffer(false).count;
            polygons += faces;
            bytes += faces * 16;
            bytes += impl::firstStepInput(mesh, "points").asBuffer(false).count * 12;
            bytes += impl::firstStepInput(mesh, "normals").asBuffer(false).count * 12;
            bytes += impl::firstStepInput(mesh, "uvs").asBuffer(false).count * 8;
        }
        const bool everyTriangle = code == 0 && polygons == kTriangles;
        if (!kesto_bench::check(state, everyTriangle, "the import did not make every triangle")) break;
        bufferBytes = double(bytes);
        root = Node();
        scene = Scene(nullptr);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kTriangles));
    state.counters["bytes_per_triangle"] = bufferBytes / double(kTriangles);
    state.counters["minimum_bytes_per_triangle"] = 12.0 + double(kSharedVertices) * 32.0 / double(kTriangles);
}
BENCHMARK(BM_ImportFile)->Unit(benchmark::kMillisecond)->MinTime(5.0);

}  // namespace
