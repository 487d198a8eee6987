// bench_program_live: run inside a live desktop with an unlocked keyring
// (`live_desktop --keyring=unlocked -- bench_program_live [idle seconds]`). Prints what the
// running program costs, started as a user starts it against the service stand-in (in this
// process) with a signed-in install and the tests' tray host as the desktop's tray:
//   - start to tray: from the exec of `scrivlet` to the tray host's dock request, over launches,
//     against a bare Qt tray application's (goal: at most twice);
//   - SIGTERM to the program's end (goal: 300 ms), after each launch and after the rewrites;
//   - idle: its CPU share and its wake-ups (voluntary context switches of all its
//     threads, from /proc), per thread, over the idle span (60 s by default) once start-up has
//     settled (after the crash-report upload 20 s into the run);
//   - resident memory (VmRSS) idle and after ten rewrites in the GTK 3 test application;
//   - those rewrites' time from the second tap to the text written, p50 and p95, on the value
//     road, or on the clipboard road when GW_FORCE_CLIPBOARD is set; and from the second key's
//     release, where the double tap fires, which leaves out the time a person holds the key;
//   - the first rewrite after the start against the later ones, by the run's own "total" (from the
//     run's start to the text written): the start warms what a first rewrite would otherwise pay
//     for, so the first may take at most twice the later ones' median;
//   - the CPU those rewrites cost the program against what they cost the application written
//     into, over the same span (goal: at most twice).
// A step that did not come (a launch that did not dock, a rewrite that did not finish, the program
// gone before a figure was read) fails the bench, named, and so does a first rewrite over its goal.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LiveApps.h"
#include "LogStamps.h"
#include "Percentiles.h"
#include "ProcFile.h"
#include "ProgramRun.h"
#include "SignedIn.h"
#include "StandIn.h"
#include "TrayHost.h"
#include "WakeUps.h"
#include "core/account/Account.h"
#include "core/account/ServiceOrigin.h"
#include "backends/x11/Install.h"
#include "backends/x11/SecretServiceStore.h"

using namespace scrivlet;
using namespace scrivlet::live;

namespace {

constexpr int kLaunches = 5;
// Start-up settles once the crash-report upload, 20 s after launch, has run.
constexpr int kSettleSeconds = 25;
constexpr int kRewrites = 10;
// How long a person holds each tap of the double tap down, and waits between them: the pill and
// the keys answer a held key as they do a person's, which an instant tap skips.
constexpr int kTapHeldMs = 50;

// A "Name:   value" field of a /proc status file, as a number.
long long statusField(const std::string& path, const std::string& name) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(name + ":")) return std::atoll(line.c_str() + name.size() + 1);
    return -1;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int idleSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    launchQt("bench_program_live");

    auto session = SignedIn::start("bench_program_live");
    if (!session) return 1;
    // The one-time reveal would open in front of the test application after the first rewrites.
    revealShown();
    const std::string& folder = session->folder;
    proxy::StandIn& standIn = *session->standIn;
    auto tray = TrayHost::start(folder);
    if (!tray) {
        std::fprintf(stderr, "bench_program_live: the tray host did not start\n");
        return 1;
    }

    // Start to tray, beside a bare Qt tray application's, launch for launch; and the end on SIGTERM
    // (a logout's); again at the end, after the rewrites.
    std::vector<double> startMs, bareMs, quitMs;
    for (int i = 0; i < 2 * kLaunches; ++i) {
        const bool bare = i % 2 == 1;
        auto run = bare ? ProgramRun::start(folder + "/bare-" + std::to_string(i) + ".log", {}, {}, BARE_TRAY_APP)
                        : ProgramRun::start(folder + "/launch-" + std::to_string(i) + ".log", {}, kAtLogin);
        if (!run || !tray->waitForIcon(run->pid(), 20)) {
            std::fprintf(stderr, "bench_program_live: launch %d%s did not dock\n", i, bare ? " (the bare application)" : "");
            return 1;
        }
        auto& times = bare ? bareMs : startMs;
        const std::size_t timed = times.size();
        for (const auto& d : tray->docks())
            if (d.pid == run->pid()) times.push_back(double(d.micros - run->startedMicros()) / 1000);
        if (times.size() == timed) {
            std::fprintf(stderr, "bench_program_live: launch %d docked but its dock request was not listed\n", i);
            return 1;
        }
        // Armed, as a user's program is when the session ends.
        if (!bare)
            waitUntil([&] { return readWhole(folder + "/launch-" + std::to_string(i) + ".log").find("app is armed") !=
                                   std::string::npos; }, 20);
        const auto t0 = std::chrono::steady_clock::now();
        if (!quit(*run)) {
            std::fprintf(stderr, "bench_program_live: launch %d did not end within 10 s of its SIGTERM\n", i);
            return 1;
        }
        if (!bare) quitMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    const double ratio = median(startMs) / std::max(1.0, median(bareMs));
    std::printf("%-44s median %.0f ms, min %.0f, max %.0f over %d launches\n", "start to tray (exec to dock request)",
                median(startMs), *std::min_element(startMs.begin(), startMs.end()),
                *std::max_element(startMs.begin(), startMs.end()), kLaunches);
    std::printf("%-44s median %.0f ms, min %.0f, max %.0f; the program %.2fx (goal <= 2x)\n",
                "start to tray, a bare Qt tray application", median(bareMs),
                *std::min_element(bareMs.begin(), bareMs.end()), *std::max_element(bareMs.begin(), bareMs.end()), ratio);
    std::printf("%-44s median %.0f ms, max %.0f over %d launches (goal <= 300 ms)\n", "SIGTERM to the end", median(quitMs),
                *std::max_element(quitMs.begin(), quitMs.end()), kLaunches);
    bool onGoal = true;
    if (ratio > 2) {
        std::fprintf(stderr, "bench_program_live: start to tray is %.2fx the bare application's, past 2x\n", ratio);
        onGoal = false;
    }
    if (median(quitMs) > 300) {
        std::fprintf(stderr, "bench_program_live: SIGTERM to the end took %.0f ms, past 300 ms\n", median(quitMs));
        onGoal = false;
    }

    // Idle.
    const std::string log = folder + "/idle.log";
    auto run = ProgramRun::start(log, {}, kAtLogin);
    if (!run || !tray->waitForIcon(run->pid(), 20) ||
        !waitUntil([&] { return readWhole(log).find("app is armed") != std::string::npos; }, 20)) {
        std::fprintf(stderr, "bench_program_live: the program did not start\n");
        return 1;
    }
    const pid_t pid = run->pid();
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));
    const long long ticks0 = procCpuTicks(pid);
    const auto before = procThreadWakeUps(pid);
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const long long ticks1 = procCpuTicks(pid);
    const auto after = procThreadWakeUps(pid);
    const double span = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // A program that ended has no threads left to count: the span's nought would read as a quiet one.
    if (ticks1 < 0 || after.empty()) {
        std::fprintf(stderr, "bench_program_live: the program ended during the idle span\n");
        return 1;
    }
    const double cpu = double(ticks1 - ticks0) / double(sysconf(_SC_CLK_TCK)) / span * 100;
    std::printf("%-44s %.2f %% of one core over %.0f s (goal < 0.5 %%)\n", "idle CPU", cpu, span);
    std::printf("%-44s %zu threads:\n", "idle wake-ups (voluntary context switches)", after.size());
    const long long total = printThreadWakeUps(before, after, pid, span);
    std::printf("    %-40s %6lld, %.2f a second\n", "all threads", total, double(total) / span);
    std::printf("%-44s %lld KiB\n", "VmRSS idle", statusField(status, "VmRSS"));

    // Ten rewrites in the GTK 3 test application, each from a fresh draft.
    auto gtk = FocusedEntry::start("bench_program_live");
    if (!gtk) return 1;
    auto& app = gtk->app;
    const auto& entry = gtk->entry;
    std::vector<double> writtenMs, releasedMs;
    std::vector<std::optional<double>> totalMs;  // the run's own total, by rewrite
    std::vector<std::optional<double>> afterWriteMs;  // from "wrote via" to the total, by rewrite
    const long long programTicks0 = procCpuTicks(pid), appTicks0 = procCpuTicks(app->pid());
    for (int i = 0; i < kRewrites; ++i) {
        const std::string draft = "can we move the weekly sync to thursday afternoon, take " + std::to_string(i + 1);
        const std::string answer = "Can we move the weekly sync to Thursday afternoon? Take " + std::to_string(i + 1) + ".";
        accessibility()->setValue(entry, draft);
        waitUntil([&] { return accessibility()->string(entry, platform::AXAttribute::value) == draft; }, 5);
        const std::size_t from = readWhole(log).size();
        const std::size_t done = occurrences(readWhole(log), "  badge done on ");
        standIn.scriptRewrite(proxy::Reply::answer({answer}));
        doubleTapRightControl(kTapHeldMs);
        if (!waitUntil([&] { return occurrences(readWhole(log), "  badge done on ") > done; }, 30)) {
            std::fprintf(stderr, "bench_program_live: rewrite %d did not finish\n", i + 1);
            return 1;
        }
        std::string since;
        waitUntil([&] { return (since = readWhole(log).substr(from)).find("  total ") != std::string::npos; }, 5);
        const auto total = stampMs(since, "  total ");
        if (auto tap = stampMs(since, "hotkey: double tap"); tap && total) writtenMs.push_back(*total - *tap);
        if (auto fired = stampMs(since, "trigger: fire"); fired && total) releasedMs.push_back(*total - *fired);
        totalMs.push_back(loggedMs(since, "  total "));
        const auto wrote = stampMs(since, "  wrote via ");
        afterWriteMs.push_back(wrote && total ? std::optional<double>(*total - *wrote) : std::nullopt);
        // Esc takes the rewrite back; on the clipboard road that is a select-all and a paste of
        // its own, which the next draft must not overtake.
        runTool({"xdotool", "key", "Escape"});
        waitUntil([&] { return accessibility()->string(entry, platform::AXAttribute::value) == draft; }, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long long programTicks1 = procCpuTicks(pid), appTicks1 = procCpuTicks(app->pid());
    const long long rewritten = statusField(status, "VmRSS");
    if (rewritten < 0) {
        std::fprintf(stderr, "bench_program_live: the program ended after the rewrites\n");
        return 1;
    }
    std::printf("%-44s %lld KiB\n", "VmRSS after ten rewrites", rewritten);
    // The road the writes took: the value set, or select-all and paste where GW_FORCE_CLIPBOARD is
    // set in the bench's environment (the program inherits it).
    const char* road = std::getenv("GW_FORCE_CLIPBOARD") ? "clipboard road" : "value road";
    if (writtenMs.empty()) {
        std::fprintf(stderr, "bench_program_live: no rewrite's second tap and written text were logged\n");
        return 1;
    }
    const Percentiles written = percentiles(writtenMs);
    std::printf("%-44s p50 %.0f ms, p95 %.0f ms (%zu rewrites, %s)\n", "second tap to written", written.p50, written.p95,
                writtenMs.size(), road);
    if (!releasedMs.empty()) {
        const Percentiles released = percentiles(releasedMs);
        std::printf("%-44s p50 %.0f ms, p95 %.0f ms (each key held %d ms)\n", "  from the trigger firing (second key up)", released.p50,
                    released.p95, kTapHeldMs);
    }
    std::vector<double> later;
    for (std::size_t i = 1; i < totalMs.size(); ++i)
        if (totalMs[i]) later.push_back(*totalMs[i]);
    if (totalMs.empty() || !totalMs.front() || later.size() < 3) {
        std::fprintf(stderr, "bench_program_live: the first rewrite or too few later ones logged their total\n");
        return 1;
    }
    const double first = *totalMs.front(), laterMedian = median(later);
    std::printf("%-44s %.0f ms, later ones median %.0f ms, %.0f-%.0f (goal: first <= 2x the median)\n",
                "first rewrite after a start (run total)", first, laterMedian, *std::min_element(later.begin(), later.end()),
                *std::max_element(later.begin(), later.end()));
    const bool firstMissed = first > 2 * laterMedian;
    // Of the run's total, what comes after the text is written: the bookkeeping before the total
    // is logged (the statistics, the journal, the notes).
    std::vector<double> laterAfterWrite;
    for (std::size_t i = 1; i < afterWriteMs.size(); ++i)
        if (afterWriteMs[i]) laterAfterWrite.push_back(*afterWriteMs[i]);
    if (afterWriteMs.front() && !laterAfterWrite.empty())
        std::printf("%-44s first %.0f ms, later ones median %.0f ms, up to %.0f\n", "  of it, written to total", *afterWriteMs.front(),
                    median(laterAfterWrite), *std::max_element(laterAfterWrite.begin(), laterAfterWrite.end()));
    // The CPU a rewrite's cycle (the second tap, the panel, the write, Esc's undo, the panel going)
    // costs the program against what it costs the application written into, over the same span.
    if (programTicks0 < 0 || programTicks1 < 0 || appTicks0 < 0 || appTicks1 < 0 || appTicks1 <= appTicks0) {
        std::fprintf(stderr, "bench_program_live: the CPU of the program or of the application was not read\n");
        return 1;
    }
    const double tick = 1000.0 / double(sysconf(_SC_CLK_TCK));
    const double programCycle = double(programTicks1 - programTicks0) * tick / kRewrites;
    const double appCycle = double(appTicks1 - appTicks0) * tick / kRewrites;
    std::printf("%-44s program %.0f ms, application %.0f ms, %.1fx (goal <= 2x)\n", "CPU of a rewrite's cycle",
                programCycle, appCycle, programCycle / appCycle);
    const bool cycleMissed = programCycle > 2 * appCycle;

    // After the rewrites: on the clipboard road the program holds the user's clipboard, which its
    // end hands to the keeper.
    const auto quitAt = std::chrono::steady_clock::now();
    const bool ended = quit(*run);
    const double lastQuit = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - quitAt).count();
    std::printf("%-44s %.0f ms (%s; goal <= 300 ms)\n", "SIGTERM to the end after the rewrites", lastQuit, road);
    if (!ended || lastQuit > 300) {
        std::fprintf(stderr, "bench_program_live: after the rewrites SIGTERM to the end took %.0f ms, past 300 ms\n", lastQuit);
        onGoal = false;
    }
    app.reset();
    tray.reset();
    x11::SecretServiceStore().removeInstallToken();
    standIn.stop();
    std::filesystem::remove_all(folder);
    if (firstMissed) std::fprintf(stderr, "bench_program_live: the first rewrite after a start missed its goal\n");
    if (cycleMissed) std::fprintf(stderr, "bench_program_live: a rewrite's cycle cost the program more than twice the application's CPU\n");
    return firstMissed || cycleMissed || !onGoal ? 1 : 0;
}
