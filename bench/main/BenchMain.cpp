// The main of every benchmark program. It runs the rows as Google Benchmark's own main does,
// shown by the reporter the command line chooses, and also notes which rows failed a check and
// how long each row took: the program exits 1 when a row failed, so that a wrong result never
// passes for a measurement, and prints the speed-ups its benchmarks asked for after the rows.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "bench/BenchSpeedups.h"

namespace benchmark {
// The display reporter that --benchmark_format and the other display flags ask for. The library
// exports it (its own tests declare it so) but declares it in no public header. The caller owns
// what it answers.
BenchmarkReporter* CreateDefaultDisplayReporter();
}  // namespace benchmark

namespace kesto_bench {
namespace {

using Run = benchmark::BenchmarkReporter::Run;

struct Speedup {
    std::string label, slower, faster;
};

std::vector<Speedup>& speedups() {
    static std::vector<Speedup> list;
    return list;
}

/// What the rows showed: the names of those that failed a check, and the fastest real time per
/// iteration of each of the others (of its repetitions), in seconds.
struct Outcome {
    std::vector<std::string> failed;
    std::map<std::string, double> seconds;

    void note(const Run& run) {
        if (run.error_occurred) {
            failed.push_back(run.benchmark_name());
            return;
        }
        if (run.run_type != Run::RT_Iteration || run.iterations <= 0) return;
        const double perIteration = run.real_accumulated_time / double(run.iterations);
        auto [known, added] = seconds.emplace(run.benchmark_name(), perIteration);
        if (!added && perIteration < known->second) known->second = perIteration;
    }

    void printSpeedups(std::ostream& out) const {
        for (const Speedup& s : speedups()) {
            const auto slower = seconds.find(s.slower), faster = seconds.find(s.faster);
            if (slower == seconds.end() || faster == seconds.end() || faster->second <= 0.0) continue;
            char ratio[32];
            std::snprintf(ratio, sizeof ratio, "%.2fx", slower->second / faster->second);
            out << s.label << ": " << ratio << " (" << s.slower << " / " << s.faster << ")\n";
        }
    }

    void printFailures(std::ostream& out) const {
        if (failed.empty()) return;
        out << failed.size() << (failed.size() == 1 ? " row" : " rows") << " failed a check:";
        for (const std::string& name : failed) out << ' ' << name;
        out << '\n';
    }
};

/// The display reporter of the command line, noting every run in an Outcome before it shows it.
class NotingReporter : public benchmark::BenchmarkReporter {
public:
    explicit NotingReporter(Outcome& outcome)
        : m_display(benchmark::CreateDefaultDisplayReporter()), m_outcome(outcome) {}

    bool ReportContext(const Context& context) override { return m_display->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) m_outcome.note(run);
        m_display->ReportRuns(runs);
    }
    void Finalize() override { m_display->Finalize(); }

    /// Where lines of the program's own go: after the rows of a console display, else to the
    /// error stream, so that JSON or CSV output stays whole.
    std::ostream& notes() const {
        const bool console = dynamic_cast<benchmark::ConsoleReporter*>(m_display.get()) != nullptr;
        return console ? m_display->GetOutputStream() : m_display->GetErrorStream();
    }

private:
    std::unique_ptr<benchmark::BenchmarkReporter> m_display;
    Outcome& m_outcome;
};

}  // namespace

bool printSpeedup(std::string label, std::string slower, std::string faster) {
    speedups().push_back({std::move(label), std::move(slower), std::move(faster)});
    return true;
}

}  // namespace kesto_bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    kesto_bench::Outcome outcome;
    kesto_bench::NotingReporter reporter(outcome);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    outcome.printSpeedups(reporter.notes());
    outcome.printFailures(reporter.GetErrorStream());
    return outcome.failed.empty() ? 0 : 1;
}
