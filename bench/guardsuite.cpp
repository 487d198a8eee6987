// The whole guard suite, its output discarded: what "--test-guard" costs end to end, in the
// environment the command runs it in (a memory settings store and the fixture desktop).
#include <benchmark/benchmark.h>

#include "tools/DryRun.h"
#include "tools/GuardFixture.h"

namespace {

void BM_GuardSuite(benchmark::State& state) {
    scrivlet::GuardFixture::Environment environment;
    for (auto _ : state) {
        const int status = scrivlet::DryRun::testGuard(scrivlet::DryRun::guardSections(), [](std::string_view) {});
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(BM_GuardSuite)->Unit(benchmark::kMillisecond);

}  // namespace
