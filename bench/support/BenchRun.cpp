// The Google Benchmark programs' run: the library's own, except that a run that measured nothing
// fails. The library's main returns 0 when a benchmark stopped with an error (a
// stand-in that did not start, a trigger that sent no request) and when the filter matched none,
// its table then holding an error line or no row: a script keeping the figures would take no
// figures for a success.
#include "BenchRun.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Passes every report on to the display the flags ask for, noting the runs that stopped with an
// error.
class ErrorsNoted final : public benchmark::BenchmarkReporter {
public:
    explicit ErrorsNoted(std::unique_ptr<benchmark::BenchmarkReporter> shown) : shown_(std::move(shown)) {}
    bool ReportContext(const Context& context) override { return shown_->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.error_occurred) failed.push_back(run.benchmark_name() + ": " + run.error_message);
        shown_->ReportRuns(runs);
    }
    void Finalize() override { shown_->Finalize(); }

    std::vector<std::string> failed;

private:
    std::unique_ptr<benchmark::BenchmarkReporter> shown_;
};

// The value of a --benchmark_ flag given as name=value, or empty. Read before the library takes
// its flags out of the arguments.
std::string flag(int argc, char** argv, std::string_view name) {
    for (int i = 1; i < argc; ++i)
        if (const std::string_view arg = argv[i]; arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=')
            return std::string(arg.substr(name.size() + 1));
    return {};
}

// The display the library would choose from the same flags: the table, or JSON.
std::unique_ptr<benchmark::BenchmarkReporter> display(int argc, char** argv) {
    if (flag(argc, argv, "--benchmark_format") == "json") return std::make_unique<benchmark::JSONReporter>();
    const std::string color = flag(argc, argv, "--benchmark_color");
    const std::string tabular = flag(argc, argv, "--benchmark_counters_tabular");
    const bool colored = color == "true" || color == "yes" || ((color.empty() || color == "auto") && ::isatty(STDOUT_FILENO));
    int options = colored ? benchmark::ConsoleReporter::OO_Color : benchmark::ConsoleReporter::OO_None;
    if (tabular == "true" || tabular == "1") options |= benchmark::ConsoleReporter::OO_Tabular;
    return std::make_unique<benchmark::ConsoleReporter>(benchmark::ConsoleReporter::OutputOptions(options));
}

}  // namespace

int scrivlet::bench::runBenchmarks(int argc, char** argv) {
    ErrorsNoted reporter(display(argc, argv));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const std::size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (ran == 0) std::fprintf(stderr, "%s: no benchmark matched, nothing was measured\n", argv[0]);
    for (const auto& failure : reporter.failed) std::fprintf(stderr, "%s: measured nothing in %s\n", argv[0], failure.c_str());
    return ran > 0 && reporter.failed.empty() ? 0 : 1;
}
