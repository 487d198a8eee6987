// bench_memory_pane: the CPU of one refresh() of the learnt-profile pane off screen, with a memory
// file of 10,000 journal entries, a written profile with its kept words, 200 counted fixes and
// tones for 30 apps; the first read of that file and the pane's first build are reported apart.
// Percentiles over repeated runs. Measures; asserts nothing.
#include <QApplication>

#include <string>
#include <vector>

#include "../BigHistory.h"
#include "CpuTimes.h"
#include "FixtureApp.h"
#include "core/memory/Memory.h"
#include "core/memory/MemoryStore.h"
#include "desktop/windows/MemoryWindow.h"

using namespace scrivlet;

int main(int argc, char** argv) {
    bench::FixtureApp fixture(argc, argv);
    auto& env = fixture.env;

    Memory::Store store = bench::bigMemory(env.clock().now());
    for (int i = 0; i < 24; ++i) store.profile.vocabulary.push_back("Term" + std::to_string(i));
    for (int i = 0; i < 8; ++i) store.profile.observations.push_back("You keep line " + std::to_string(i) + " short.");
    for (int i = 0; i < 30; ++i) store.tones["App " + std::to_string(i)]["5"] = 4;
    bench::BigHistory history("bench_memory_pane", env.clock().now(), store);

    std::vector<double> loadMs, buildMs, refreshMs, allWordsMs;
    {
        const double c = bench::threadCpuMs();
        Memory::snapshot();
        loadMs.push_back(bench::threadCpuMs() - c);
    }
    for (int run = 0; run < 10; ++run) {
        windows::MemoryWindow pane;
        const double c = bench::threadCpuMs();
        pane.pane();
        buildMs.push_back(bench::threadCpuMs() - c);
        for (int i = 0; i < 20; ++i) {
            const double r = bench::threadCpuMs();
            pane.refresh();
            refreshMs.push_back(bench::threadCpuMs() - r);
        }
        const double t = bench::threadCpuMs();
        pane.toggleAllWords();
        allWordsMs.push_back(bench::threadCpuMs() - t);
        env.runPending();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bench::report("first load of the memory file (CPU)", loadMs, "ms");
    bench::report("build of the learnt-profile pane, refresh included (CPU)", buildMs, "ms");
    bench::report("refresh() of the learnt-profile pane (CPU)", refreshMs, "ms");
    bench::report("\"Show all\" of 24 kept words (CPU)", allWordsMs, "ms");
    return 0;
}
