// bench_overview_refresh: the CPU of one refresh() of the Overview pane off screen, with a memory
// file of 10,000 journal entries and statistics of 365 days over 200 places; the first read of
// that memory file and the pane's first build are reported apart. Percentiles over repeated
// runs. Measures; asserts nothing.
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FixtureApp.h"
#include "../BigHistory.h"
#include "core/account/Stats.h"
#include "core/memory/Memory.h"
#include "core/memory/MemoryStore.h"
#include "core/text/Dates.h"
#include "desktop/kit/Charts.h"
#include "desktop/render/RenderHarness.h"
#include "desktop/windows/OverviewPane.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"

using namespace scrivlet;

namespace {

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void report(const char* what, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))]; };
    std::printf("%-52s p50 %8.3f ms  p95 %8.3f ms  max %8.3f ms  (n=%zu)\n", what, at(0.5), at(0.95), v.back(), v.size());
}

}  // namespace

int main(int argc, char** argv) {
    bench::FixtureApp fixture(argc, argv);
    auto& env = fixture.env;
    kit::Charts::setStill(true);

    bench::BigHistory history("bench_overview_refresh", env.clock().now());
    std::vector<double> loadMs, buildMs, refreshMs;
    {
        const double c = threadCpuMs();
        Memory::snapshot();
        loadMs.push_back(threadCpuMs() - c);
    }
    for (int run = 0; run < 10; ++run) {
        windows::OverviewPane pane;
        const double c = threadCpuMs();
        pane.view();
        buildMs.push_back(threadCpuMs() - c);
        for (int i = 0; i < 20; ++i) {
            const double r = threadCpuMs();
            pane.refresh();
            refreshMs.push_back(threadCpuMs() - r);
        }
        env.runPending();
    }
    report("first load of the memory file (CPU)", loadMs);
    report("build of the Overview pane, refresh included (CPU)", buildMs);
    report("refresh() of the Overview pane (CPU)", refreshMs);
    return 0;
}
