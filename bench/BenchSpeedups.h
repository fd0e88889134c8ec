#pragma once

// Speed-ups a benchmark program prints after its rows, each the ratio of two rows' times, so
// that a comparison the benchmark is about is read in the output rather than worked out by hand.

#include <string>

namespace kesto_bench {

/// Has the program print, after its rows, how many times faster the row `faster` ran than the
/// row `slower` (whole row names, such as "StageOpenUsdc/1000"), as "<label>: <ratio>x"; nothing
/// when either row did not run or failed. Answers true, so that a file can register its
/// speed-ups in the initialiser of a constant.
bool printSpeedup(std::string label, std::string slower, std::string faster);

}  // namespace kesto_bench
