// The main of every benchmark program. It runs the rows as Google Benchmark's own main does,
// shown by the reporter the command line chooses, and also notes which rows failed a check: the
// program exits 1 when a row failed, so that a wrong result never passes for a measurement.

#include <benchmark/benchmark.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace benchmark {
// The display reporter that --benchmark_format and the other display flags ask for. The library
// exports it (its own tests declare it so) but declares it in no public header. The caller owns
// what it answers.
BenchmarkReporter* CreateDefaultDisplayReporter();
}  // namespace benchmark

namespace kesto_bench {
namespace {

using Run = benchmark::BenchmarkReporter::Run;

/// What the rows showed: the names of those that failed a check.
struct Outcome {
    std::vector<std::string> failed;

    void note(const Run& run) {
        if (run.error_occurred) failed.push_back(run.benchmark_name());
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
    explicit NotingReporter(Outcome& outcome) : m_display(benchmark::CreateDefaultDisplayReporter()), m_outcome(outcome) {}

    bool ReportContext(const Context& context) override { return m_display->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) m_outcome.note(run);
        m_display->ReportRuns(runs);
    }
    void Finalize() override { m_display->Finalize(); }

private:
    std::unique_ptr<benchmark::BenchmarkReporter> m_display;
    Outcome& m_outcome;
};

}  // namespace
}  // namespace kesto_bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    kesto_bench::Outcome outcome;
    kesto_bench::NotingReporter reporter(outcome);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    outcome.printFailures(reporter.GetErrorStream());
    return outcome.failed.empty() ? 0 : 1;
}
