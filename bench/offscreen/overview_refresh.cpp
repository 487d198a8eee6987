// bench_overview_refresh: the CPU of one refresh() of the Overview pane off screen, with a memory
// file of 10,000 journal entries and statistics of 365 days over 200 places; the first read of
// that memory file and the pane's first build are reported apart. Percentiles over repeated
// runs. Measures; asserts nothing.
#include <vector>

#include "CpuTimes.h"
#include "FixtureApp.h"
#include "../BigHistory.h"
#include "core/memory/Memory.h"
#include "desktop/kit/Charts.h"
#include "desktop/windows/OverviewPane.h"

using namespace scrivlet;

int main(int argc, char** argv) {
    bench::FixtureApp fixture(argc, argv);
    auto& env = fixture.env;
    kit::Charts::setStill(true);

    bench::BigHistory history("bench_overview_refresh", env.clock().now());
    std::vector<double> loadMs, buildMs, refreshMs;
    {
        const double c = bench::threadCpuMs();
        Memory::snapshot();
        loadMs.push_back(bench::threadCpuMs() - c);
    }
    for (int run = 0; run < 10; ++run) {
        windows::OverviewPane pane;
        const double c = bench::threadCpuMs();
        pane.view();
        buildMs.push_back(bench::threadCpuMs() - c);
        for (int i = 0; i < 20; ++i) {
            const double r = bench::threadCpuMs();
            pane.refresh();
            refreshMs.push_back(bench::threadCpuMs() - r);
        }
        env.runPending();
    }
    bench::report("first load of the memory file (CPU)", loadMs, "ms");
    bench::report("build of the Overview pane, refresh included (CPU)", buildMs, "ms");
    bench::report("refresh() of the Overview pane (CPU)", refreshMs, "ms");
    return 0;
}
