// Importing one USD mesh of 1M quads with vertex normals and texture coordinates into a scene,
// next to reading the same arrays through the USD layer alone (open the stage, get points,
// counts, indices, normals and the flattened texture coordinates): the difference is what the
// mesh conversion costs. The import also reports the bytes per corner of the mesh node's
// buffers.

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchCheck.h"
#include "bench/BenchImport.h"
#include "bench/BenchScratch.h"
#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/import/UsdImporter.h"
#include "kesto_sdk/scene/HandleInputs.h"
#include "usd/Diagnostics.h"
#include "usd/schema/Primvars.h"
#include "usd/stage/Stage.h"

namespace {

using namespace zr::kesto_sdk;

// kSide is 1000, so the grid has 1000 × 1000 = 1,000,000 quads over 1001 × 1001 = 1,002,001
// points; both counts are compared below with the sizes the layer and the import report.
constexpr int kSide = 1000;  // kSide x kSide quads
constexpr uint64_t kQuads = uint64_t(kSide) * kSide;
constexpr uint64_t kPoints = uint64_t(kSide + 1) * (kSide + 1);

// A grid of quads in the z = 0 plane, written as USDA text straight to the file.
void writeGridStage(const std::string& path) {
    // The text is written as it is built, one array element at a time, so the million-element
    // arrays never sit whole in memory.
    std::ofstream out(path, std::ios::binary);
    out << "#usda 1.0\n(\n    upAxis = \"Z\"\n    metersPerUnit = 1\n)\n\ndef Mesh \"Grid\"\n{\n";
    // Writes one array attribute with an element per grid point, row by row (y outer, x inner), so
    // element y * (kSide + 1) + x belongs to the point at (x, y), which is the numbering the face
    // indices use; the separator is skipped only before the element at (0, 0).
    auto eachPoint = [&](const char* head, auto&& write) {
        out << head << " = [";
        for (int y = 0; y <= kSide; ++y)
            for (int x = 0; x <= kSide; ++x) {
                if (x || y) out << ", ";
                write(x, y);
            }
        out << "]";
    };
    eachPoint("    point3f[] points", [&](int x, int y) { out << '(' << x << ", " << y << ", 0)"; });
    out << "\n    int[] faceVertexCounts = [";
    // One count of 4 per quad, which gives 1,000,000 entries.
    for (uint64_t q = 0; q < kQuads; ++q) out << (q ? ", 4" : "4");
    out << "]\n    int[] faceVertexIndices = [";
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // v is the quad's corner at (x, y). The four corners follow counterclockwise seen from
            // +z: v, v + 1, v + kSide + 2, v + kSide + 1. For the quad at (0, 0) that is 0, 1,
            // 1002, 1001.
            const int v = y * (kSide + 1) + x;
            out << (x || y ? ", " : "") << v << ", " << v + 1 << ", " << v + kSide + 2 << ", " << v + kSide + 1;
        }
    out << "]\n";
    eachPoint("    normal3f[] normals", [&](int, int) { out << "(0, 0, 1)"; });
    // Vertex interpolation gives one normal per point, so there are 1,002,001 normals and not one
    // per corner.
    out << " (\n        interpolation = \"vertex\"\n    )\n";
    // Scaling by 0.001 makes the texture coordinates run from 0 to 1 across the grid: point (1000,
    // 1000) gets (1, 1).
    eachPoint("    texCoord2f[] primvars:st", [&](int x, int y) { out << '(' << x * 0.001 << ", " << y * 0.001 << ')'; });
    out << " (\n        interpolation = \"vertex\"\n    )\n}\n";
}

// The function-local static writes the file once per process, on the first call; both benchmarks
// make that call before their timed loops, so writing the file is never timed.
const std::string& gridFile() {
    static const std::string path = [] {
        std::string p = kesto_bench::path("grid.usda");
        writeGridStage(p);
        return p;
    }();
    return path;
}

void readArraysWithTheLayer(benchmark::State& state) {
    const std::string& path = gridFile();
    zr::usd::Diagnostics quiet;
    quiet.setQuiet(true);
    for (auto _ : state) {
        auto stage = zr::usd::Stage::open(zr::String(path.c_str()), quiet);
        // A stage that failed to open leaves a default Prim, so the chain below does not
        // dereference a null stage, and the size check then reports the failure.
        const zr::usd::Prim mesh = stage ? stage->primAt(zr::usd::Path::parse(zr::String("/Grid"))) : zr::usd::Prim();
        zr::usd::Array<zr::usd::Float3> points, normals;
        zr::usd::Array<int32_t> counts, indices;
        std::vector<zr::usd::Float2> st;
        // && short-circuits, so after the first failed read the remaining reads are skipped.
        const bool read = mesh.attr("points").get(points) && mesh.attr("faceVertexCounts").get(counts) &&
                          mesh.attr("faceVertexIndices").get(indices) && mesh.attr("normals").get(normals) &&
                          zr::usd::primvar(mesh, "st").flattened(st);
        // Expected sizes: 1,002,001 points, normals and st (all vertex-interpolated), 1,000,000
        // counts and 4,000,000 indices.
        const bool grid = read && points.size() == kPoints && counts.size() == kQuads && indices.size() == 4 * kQuads &&
                          normals.size() == kPoints && st.size() == kPoints;
        if (!kesto_bench::check(state, grid, "the layer did not read the grid's arrays")) break;
        // DoNotOptimize keeps the flattened array from being discarded as unused.
        benchmark::DoNotOptimize(st.data());
    }
}

// The buffer's byte size is its element count times the size of one element of its data type.
uint64_t bufferBytes(const Input& input) {
    const zr::BufRef view = input.asBuffer(false);
    return view.count * uint64_t(zr::dataTypeSize(view.type));
}

void importMesh(benchmark::State& state) {
    const std::string& path = gridFile();
    double bytesPerCorner = 0;
    for (auto _ : state) {
        Node root(nullptr);
        Scene scene = kesto_bench::timedUsdImport(state, path, root);
        if (!scene) break;
        {
            const NodeVector meshes = scene.nodes(zr::String("mesh"), false);
            if (!kesto_bench::check(state, meshes.size() == 1, "the import made no mesh")) break;
            const Node mesh = meshes[0];
            // The corner count comes from the points buffer. The check below requires 4,000,000
            // entries in it, one per quad corner, so the import must expand points, normals and
            // uvs per corner. polygons holds one entry per quad.
            const uint64_t corners = impl::firstStepInput(mesh, "points").asBuffer(false).count;
            const bool grid = impl::inputNamed(mesh, "polygons").asBuffer(false).count == kQuads &&
                              corners == 4 * kQuads &&
                              impl::firstStepInput(mesh, "normals").asBuffer(false).count == corners &&
                              impl::firstStepInput(mesh, "uvs").asBuffer(false).count == corners;
            if (!kesto_bench::check(state, grid, "the mesh node does not hold the grid")) break;
            // The four buffers' bytes are divided by 4,000,000 corners. For example, 12 + 12 + 8
            // bytes per corner plus 4 bytes per quad would give 32 + 1 = 33 bytes per corner.
            const uint64_t bytes = bufferBytes(impl::inputNamed(mesh, "polygons")) +
                                   bufferBytes(impl::firstStepInput(mesh, "points")) +
                                   bufferBytes(impl::firstStepInput(mesh, "normals")) +
                                   bufferBytes(impl::firstStepInput(mesh, "uvs"));
            // Each iteration overwrites the value, so the counter reports the last completed
            // iteration.
            bytesPerCorner = double(bytes) / double(corners);
        }
        // Drops the scene and root before the next iteration, outside the timed span.
        kesto_bench::dropImportUntimed(state, scene, root);
    }
    // The counter stays 0 if the loop broke before any measurement was made.
    state.counters["bytes_per_corner"] = bytesPerCorner;
}

// Exactly three iterations are run because each pass reads a file with millions of array elements.
BENCHMARK(readArraysWithTheLayer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(importMesh)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
