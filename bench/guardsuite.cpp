// The whole guard suite, its output discarded: what "--test-guard" costs end to end.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/Defaults.h"
#include "tools/DryRun.h"
#include "tools/SuiteDesktop.h"

namespace {

void BM_GuardSuite(benchmark::State& state) {
    scrivlet::platform::Defaults::installStore(std::make_shared<scrivlet::platform::MemoryDefaultsStore>());
    // The field checks run on the fixture desktop, as the suite's own mode runs them.
    const scrivlet::tools::SuiteDesktop desktop;
    for (auto _ : state) {
        const int status = scrivlet::DryRun::testGuard(scrivlet::DryRun::guardSections(), [](std::string_view) {});
        benchmark::DoNotOptimize(status);
    }
    scrivlet::platform::Defaults::installStore(nullptr);
}
BENCHMARK(BM_GuardSuite)->Unit(benchmark::kMillisecond);

}  // namespace
