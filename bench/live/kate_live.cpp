// bench_kate_live: run inside a live desktop with an unlocked keyring
// (`live_desktop --keyring=unlocked -- bench_kate_live [triggers [log copy]]`), with Kate installed (it is not
// part of the set-up: `apt-get install kate`). Rewrites a document in Kate with the running
// program, started as a user starts it against the service stand-in (in this process), signed in,
// the typing pill on, 12 times by default, and prints from the program's log, p50 and the worst:
//   - tap to written: from the second tap (the log's "hotkey: double tap") to the end of the run
//     ("total"), the rewrite written and checked;
//   - check to select-all: from the write's look at the field ("write: composer=") to the
//     select-all sent (the trail's "sent ⌘A"), where the paste write runs.
// Measures; asserts nothing. Prints the machine's load: wall times follow it. The program's log is
// copied to the second argument's path when one is given.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Installed.h"
#include "LiveApps.h"
#include "Percentiles.h"
#include "ProgramRun.h"
#include "SignedIn.h"
#include "StandIn.h"
#include "TrayHost.h"
#include "core/memory/MemoryStore.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/Workspace.h"
#include "backends/x11/SecretServiceStore.h"

using namespace scrivlet;
using namespace scrivlet::live;

namespace {

// The milliseconds of the day of a log line's "[HH:MM:SS.mmm]" stamp.
std::optional<double> stampMs(const std::string& line) {
    int h = 0, m = 0, s = 0, ms = 0;
    if (line.size() < 14 || std::sscanf(line.c_str(), "[%d:%d:%d.%d]", &h, &m, &s, &ms) != 4) return std::nullopt;
    return ((h * 60.0 + m) * 60.0 + s) * 1000.0 + ms;
}

// The stamp of the first line at or after `from` holding the text, and where it ends.
std::optional<double> find(const std::string& log, const std::string& text, std::size_t& from) {
    const auto at = log.find(text, from);
    if (at == std::string::npos) return std::nullopt;
    const auto start = log.rfind('\n', at);
    const auto begin = start == std::string::npos ? 0 : start + 1;
    from = at + text.size();
    return stampMs(log.substr(begin, 16));
}

// False when nothing was measured.
bool printRow(const char* label, std::vector<double> v, const char* goal) {
    if (v.empty()) {
        std::printf("%-36s none measured\n", label);
        return false;
    }
    const auto p = percentiles(v);
    std::printf("%-36s p50 %.0f ms, p95 %.0f ms, worst %.0f ms over %zu (goal %s)\n", label, p.p50, p.p95,
                *std::max_element(v.begin(), v.end()), v.size(), goal);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int triggers = argc > 1 ? std::max(1, std::atoi(argv[1])) : 12;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!installed("kate")) {
        std::fprintf(stderr, "bench_kate_live: Kate is not installed (apt-get install kate); nothing was measured\n");
        return 1;
    }
    launchQt("bench_kate_live");
    auto start = TrayedSession::start("bench_kate_live");
    if (!start) return 1;
    auto& session = start->session;
    const std::string& folder = session->folder;
    proxy::StandIn& standIn = *session->standIn;
    const std::string log = folder + "/kate.log";
    auto run = start->armedProgram("bench_kate_live", "kate.log");
    if (!run) return 1;
    const std::string document = folder + "/notes.txt";
    std::ofstream(document) << "draft\n";
    ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    auto kate = BackgroundTool::start({"kate", "-n", document});
    if (!kate || !waitUntil([&] {
            const auto front = platform::Workspace::current()->frontmost();
            return front && front->pid == kate->pid();
        }, 60)) {
        std::fprintf(stderr, "bench_kate_live: Kate did not come to the front\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));

    std::vector<double> tapToWritten, checkToSelectAll;
    for (int i = 1; i <= triggers; ++i) {
        const std::string draft = "can we move the weekly sync to thursday afternoon, take " + std::to_string(i);
        runTool({"xdotool", "key", "ctrl+a"});
        runTool({"xdotool", "type", "--delay", "8", draft});
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const std::size_t mark = readWhole(log).size();
        standIn.scriptRewrite(
            proxy::Reply::answer({"Can we move the weekly sync to Thursday afternoon? Take " + std::to_string(i) + "."}));
        doubleTapRightControl();
        if (!waitUntil([&] { return readWhole(log).find("  total ", mark) != std::string::npos; }, 30)) {
            std::fprintf(stderr, "bench_kate_live: rewrite %d did not finish\n", i);
            continue;
        }
        const std::string text = readWhole(log);
        std::size_t at = mark;
        const auto tap = find(text, "hotkey: double tap", at);
        std::size_t checkAt = at;
        const auto check = find(text, "  write: composer=", checkAt);
        std::size_t selectAt = checkAt;
        const auto select = check ? find(text, "sent \u2318A from", selectAt) : std::nullopt;
        std::size_t totalAt = at;
        const auto total = find(text, "  total ", totalAt);
        if (tap && total) tapToWritten.push_back(*total - *tap);
        if (check && select) checkToSelectAll.push_back(*select - *check);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    char load[64] = {};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(load, sizeof load, f)) load[0] = 0;
        std::fclose(f);
    }
    std::printf("load %s", load);
    // A bench that measured nothing fails.
    const bool measured = printRow("tap to written (Kate)", tapToWritten, "p50 <= 700 ms at load <= 3") &
                          printRow("check to select-all (Kate)", checkToSelectAll, "< 100 ms");

    quit(*run);
    if (argc > 2) std::filesystem::copy_file(log, argv[2], std::filesystem::copy_options::overwrite_existing);
    kate.reset();
    platform::Defaults::standard().remove("showTypingPill");
    start->tray.reset();
    x11::SecretServiceStore().removeInstallToken();
    standIn.stop();
    std::filesystem::remove_all(folder);
    return measured ? 0 : 1;
}
