// The shell's readers of outside input. A crash report's summary costs one parse of the report:
// reports of 64 KiB, 1 MiB and 8 MiB (the largest read) should take time in proportion.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "desktop/shell/CrashReports.h"

namespace {

using namespace scrivlet;

// A report of about `bytes`: threads of 40 frames each, the crashed one last.
std::string report(std::size_t bytes) {
    nlohmann::json frames = nlohmann::json::array();
    for (int i = 0; i < 40; ++i)
        frames.push_back({{"imageIndex", i % 3}, {"imageOffset", 4096 + i}, {"symbol", "function_number_" + std::to_string(i)}});
    nlohmann::json body = {{"exception", {{"type", "EXC_BAD_ACCESS"}, {"signal", "SIGSEGV"}}},
                           {"usedImages", {{{"name", "libsystem"}}, {{"name", "Scrivlet"}}, {{"name", "libc"}}}},
                           {"threads", nlohmann::json::array()}};
    const std::string header = R"({"app_version":"2.1","os_version":"Debian 12","bug_type":"309"})";
    while (header.size() + body.dump().size() < bytes) body["threads"].push_back({{"frames", frames}});
    body["faultingThread"] = body["threads"].size() - 1;
    return header + "\n" + body.dump();
}

void CrashSummary(benchmark::State& state) {
    const std::string text = report(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(CrashReports::summary(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(CrashSummary)->Arg(64 << 10)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
