// Path parsing and queries, directory listings and resource resolution on a fixture tree.

#include <benchmark/benchmark.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchCheck.h"
#include "core/platform/FileSystem.h"
#include "core/platform/Path.h"

namespace {

// A scratch tree made once per process: 10,000 files in one directory and ten search
// directories of 100 files each; removed at exit.
struct Fixture {
    // Every fixture path is built from this directory, which mkdtemp creates under a unique name.
    std::string root;

    Fixture() {
        const char* base = std::getenv("TMPDIR");
        // TMPDIR is used only when it is set and non-empty; otherwise the tree goes under /tmp.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kesto-bench-XXXXXX";
        // mkdtemp fills in the XXXXXX in place in the string's own buffer; without the directory
        // no benchmark here can run, so the process stops.
        if (!mkdtemp(pattern.data())) std::abort();
        root = pattern;
        mkdir((root + "/many").c_str(), 0777);
        // Odd numbers get .knd and even ones .png, so half the 10,000 files match the listing
        // below.
        for (int i = 0; i < 10000; ++i) touch(root + "/many/file" + std::to_string(i) + (i % 2 ? ".knd" : ".png"));
        for (int d = 0; d < 10; ++d) {
            std::string dir = root + "/search" + std::to_string(d);
            mkdir(dir.c_str(), 0777);
            for (int i = 0; i < 100; ++i) touch(dir + "/tex" + std::to_string(i) + ".jpg");
        }
        // The only wood file sits in the tenth directory, and exr is the fifth extension tried.
        touch(root + "/search9/wood.exr");
    }
    ~Fixture() {
        // FTW_DEPTH visits a directory's contents before the directory itself, so std::remove
        // finds each directory already empty; FTW_PHYS keeps the walk from following symbolic
        // links.
        nftw(root.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p); }, 16,
             FTW_DEPTH | FTW_PHYS);
    }
    static void touch(const std::string& path) {
        if (FILE* f = std::fopen(path.c_str(), "w")) std::fclose(f);
    }
    zr::StringVector searchDirs() const {
        zr::StringVector dirs;
        for (int d = 0; d < 10; ++d) dirs.push_back(zr::String((root + "/search" + std::to_string(d)).c_str()));
        return dirs;
    }
};

const Fixture& fixture() {
    // Built on first use, so BM_PathParse never creates the tree; destroyed at process exit.
    static Fixture f;
    return f;
}

void BM_PathParse(benchmark::State& state) {
    zr::String text("C:\\Users\\someone\\projects\\scene\\textures\\wood_diffuse.v2.png");
    for (auto _ : state) benchmark::DoNotOptimize(zr::Path(text, false));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PathParse);

void BM_PathStat(benchmark::State& state) {
    zr::String text((fixture().root + "/many/file1.knd").c_str());
    for (auto _ : state) benchmark::DoNotOptimize(zr::Path(text, true));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PathStat);

void BM_ListFiles10k(benchmark::State& state) {
    zr::String dir((fixture().root + "/many").c_str());
    zr::StringVector exts;
    exts.push_back("KND");
    for (auto _ : state) benchmark::DoNotOptimize(zr::fs::listFiles(dir, exts));
    // The count is every entry in the directory, not only the 5,000 .knd files.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ListFiles10k)->Unit(benchmark::kMillisecond);

// Ten search directories by five extensions, found only at the very last candidate.
void BM_ResolvePath10x5(benchmark::State& state) {
    zr::StringVector dirs = fixture().searchDirs();
    zr::StringVector exts;
    for (const char* e : {"png", "jpg", "tif", "tga", "exr"}) exts.push_back(e);
    // root/old is never created, so only the file name and the search directories can lead to a
    // match.
    zr::String path((fixture().root + "/old/wood.*").c_str());
    for (auto _ : state) {
        zr::String found = zr::fs::resolvePath(path, dirs, exts);
        if (!kesto_bench::check(state, !found.isEmpty(), "not found")) break;
        benchmark::DoNotOptimize(found);
    }
    // 50 is ten directories times five extensions, the candidates behind each resolution.
    state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_ResolvePath10x5)->Unit(benchmark::kMicrosecond);

}  // namespace
