#pragma once

// How a benchmark row reports a wrong result. Google Benchmark stops the whole program when a
// row that reported an error pauses or resumes its timer, so a row leaves its loop as soon as a
// check fails, before it touches the timer again:
//     if (!kesto_bench::check(state, ok, "the stage did not open whole")) break;
// The row is then shown as an error, the other rows still run, and the program exits 1
// (bench/main/BenchMain.cpp).

#include <benchmark/benchmark.h>

namespace kesto_bench {

/// Answers `ok`; when it is false, the row is first reported as failed with the text `failure`
/// (the first failure of a row is the one shown).
inline bool check(benchmark::State& state, bool ok, const char* failure) {
    if (!ok) state.SkipWithError(failure);
    return ok;
}

}  // namespace kesto_bench
