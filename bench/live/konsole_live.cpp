// bench_konsole_live: run inside a live desktop with Konsole installed (scripts/setup):
// `live_desktop -- bench_konsole_live [rounds]`. Konsole runs a bash with a typed, unsubmitted line
// under a page of earlier output, and the row holding it selected (a triple click). Per round (12 by
// default) it times, p50 and the worst:
//   - a screen read: the terminal's screen as the full-screen program's box and its clearing read it
//     (ComposerLocator::terminalScreen);
//   - trigger to composer: the reads a double tap makes in a terminal before the rewrite is asked
//     for: the selection, and whether the screen shows an input box.
// Measures; asserts nothing. Prints the machine's load: wall times follow it.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "LiveApps.h"
#include "LiveKonsole.h"
#include "Percentiles.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/DesktopTextSurface.h"

using namespace scrivlet;
using namespace scrivlet::live;

namespace {

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// False when nothing was measured.
bool printRow(const char* label, const std::vector<double>& v) {
    if (v.empty()) {
        std::printf("%-28s none measured\n", label);
        return false;
    }
    const auto p = percentiles(v);
    std::printf("%-28s p50 %.0f ms, worst %.0f ms over %zu\n", label, p.p50, *std::max_element(v.begin(), v.end()),
                v.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 12;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!LiveKonsole::installed()) {
        std::fprintf(stderr, "bench_konsole_live: konsole is not installed (scripts/setup)\n");
        return 1;
    }
    launchQt("bench_konsole_live");
    const auto folder = std::filesystem::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") /
                        ("bench-konsole-" + std::to_string(::getpid()));
    auto konsole = LiveKonsole::start(folder);
    if (!konsole) {
        std::fprintf(stderr, "bench_konsole_live: Konsole did not come to the front\n");
        return 1;
    }
    runTool({"xdotool", "type", "--delay", "5", "seq 1 60"});
    runTool({"xdotool", "key", "Return"});
    konsole->type("echo can we move the weekly sync to thursday afternoon instead");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const auto frame = accessibility()->frame(konsole->screen());
    if (!frame) return 1;
    // The last row but one of the screen: the typed line, under the cursor's row when bash wraps
    // nothing.
    runTool({"xdotool", "mousemove", std::to_string(int(frame->x + 60)), std::to_string(int(frame->y + frame->height - 8)),
             "click", "--repeat", "3", "--delay", "80", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    DesktopTextSurface surface;
    const auto pid = konsole->pid();
    std::vector<double> screenRead, toComposer;
    for (int i = 0; i < rounds; ++i) {
        auto start = std::chrono::steady_clock::now();
        auto screen = ComposerLocator::terminalScreen(pid);
        const double screenMs = msSince(start);
        if (screen) screenRead.push_back(screenMs);
        else std::fprintf(stderr, "round %d: no screen\n", i + 1);
        start = std::chrono::steady_clock::now();
        auto composer = surface.selectionComposer(pid, true);
        surface.terminalShowsInputBox(pid);
        const double composerMs = msSince(start);
        if (composer) toComposer.push_back(composerMs);
        else std::fprintf(stderr, "round %d: no selection read\n", i + 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    char load[64] = {};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(load, sizeof load, f)) load[0] = 0;
        std::fclose(f);
    }
    std::printf("load %s", load);
    // Only the reads that found what they looked for are timed; a bench that measured nothing fails.
    const bool measured = printRow("screen read (Konsole)", screenRead) & printRow("trigger to composer (Konsole)", toComposer);
    konsole.reset();
    std::filesystem::remove_all(folder);
    return measured ? 0 : 1;
}
