// A host's start: each iteration starts the host in bench/hosts/first_scene.cpp (one scene with
// the built-in node types, then return) as a new process and waits for it. The time is the whole
// process: loading the library and what it links, the first scene, and the exit. The counter
// "max_rss_kb" is the largest resident size of the last run. Fails unless every run exits with 0.

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "bench/BenchCheck.h"

extern char** environ;

namespace {

void BM_FirstSceneHost(benchmark::State& state) {
    char* const argv[] = {const_cast<char*>(KESTO_FIRST_SCENE_HOST), nullptr};
    long maxRssKb = 0;
    for (auto _ : state) {
        pid_t child = 0;
        if (!kesto_bench::check(state, posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ) == 0,
                                "the host did not start"))
            break;
        int status = 0;
        rusage usage{};
        const bool made = wait4(child, &status, 0, &usage) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!kesto_bench::check(state, made, "the host did not make its scene")) break;
        maxRssKb = usage.ru_maxrss;
    }
    state.counters["max_rss_kb"] = double(maxRssKb);
}
BENCHMARK(BM_FirstSceneHost)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace
