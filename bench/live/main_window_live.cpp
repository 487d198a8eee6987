// bench_main_window_live: run inside a live desktop with an unlocked keyring
// (`live_desktop --keyring=unlocked -- bench_main_window_live [idle seconds [rewrites today]]`). Prints what the
// main window costs in the running program, started as a user starts it against the service
// stand-in (in this process) with a signed-in install and the tests' tray host as the tray:
// The install has a long history: the memory file of 10,000 journal entries and the account's
// statistics of 365 days over 200 places (imported at the stand-in).
//   - open: from the menu's "Open Lumeno" (the key that picks it) to the window's first paint (the
//     program's first drawing into it, as the X server's damage reports it), to its map, and to
//     its listing as visible by the tests' polling tools, the first time (the window and the
//     Overview built) and after a close;
//   - the first load of that memory file alone: read and decoded once in this process (the
//     program reads it when something first needs the memory, the account's sync at launch
//     included, so an open of the window finds it read or reads it on its way);
//   - the program's resident memory before the window opens, with it open, and after Ctrl+W;
//   - idle with the window open and untouched: the program's wake-ups (context switches of all its
//     threads, from /proc) over the idle span (60 s by default) with the window the active one,
//     on a day with 30 rewrites unless given (the sidebar's loop follows the day's count), then
//     over up to 15 s each minimised, and behind the GTK 3 test application's window (in
//     front and active) beside the same span with the window closed.
// Measures; asserts nothing, but an open that did not paint, map or list the window, or a span the
// program or the window did not last, measured nothing: it says so and fails; so does a first
// paint or an idle window past its goal (active, minimised, or its share behind another).
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "../BigHistory.h"
#include "../offscreen/CpuTimes.h"
#include "LiveApps.h"
#include "ProgramRun.h"
#include "SignedIn.h"
#include "StandIn.h"
#include "TrayHost.h"
#include "core/account/Account.h"
#include "core/account/ServiceOrigin.h"
#include "core/memory/Memory.h"
#include "platform/Paths.h"
#include "backends/x11/SecretServiceStore.h"

// Last: Xlib's macros would rename words of the headers above.
#include "FirstPaint.h"



using namespace scrivlet;
using namespace scrivlet::live;

namespace {

constexpr int kSettleSeconds = 25;
// Voluntary wake-ups a second: the window active, its daily loop playing on the day's count (a busy
// day's run twenty frames a second, a fidget every 9 s at thirty, each frame one repaint of the
// mascot's box); and away (minimised, or behind another application).
constexpr double kActiveGoal = 30;
constexpr double kAwayGoal = 1;
// After a change on the desktop (an application brought forward, a window minimised) the typing
// pill follows the focused field at its quick pace for 5 s before it rests: the away spans start
// past that, so they count the window's cost rather than the pill's settling.
constexpr int kPillSettleSeconds = 6;

long long statusField(const std::string& path, const std::string& name) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(name + ":")) return std::atoll(line.c_str() + name.size() + 1);
    return -1;
}

// Context switches of each of the process's threads, by thread id and name: all of them, and the
// voluntary ones alone (the thread slept and something woke it; the others are preemptions, which
// follow the machine's load).
struct Switches {
    long long all = 0;
    long long woken = 0;
};
std::map<std::string, Switches> switches(pid_t pid) {
    std::map<std::string, Switches> out;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::string name = readWhole(entry.path().string() + "/comm");
        while (!name.empty() && name.back() == '\n') name.pop_back();
        const std::string status = entry.path().string() + "/status";
        const long long woken = std::max(0LL, statusField(status, "voluntary_ctxt_switches"));
        out[entry.path().filename().string() + " " + name] = {
            woken + std::max(0LL, statusField(status, "nonvoluntary_ctxt_switches")), woken};
    }
    return out;
}

// The wake-ups over the span, in all and per thread: the voluntary ones a second (the thread
// slept and something woke it; the others are preemptions, which follow the machine's load), or
// none when the program ended meanwhile: its threads' counts are gone with it, and the span's
// nought would read as a quiet program.
std::optional<double> wakeUps(const char* what, pid_t pid, int seconds, std::optional<double> goal = std::nullopt) {
    const auto before = switches(pid);
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const auto after = switches(pid);
    if (after.empty()) {
        std::fprintf(stderr, "bench_main_window_live: %s: the program ended during the span\n", what);
        return std::nullopt;
    }
    const double span = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    Switches total;
    std::vector<std::pair<Switches, std::string>> perThread;
    for (const auto& [thread, end] : after) {
        const auto it = before.find(thread);
        const Switches start = it == before.end() ? Switches{} : it->second;
        const Switches delta{end.all - start.all, end.woken - start.woken};
        total.all += delta.all;
        total.woken += delta.woken;
        if (delta.all > 0) perThread.emplace_back(delta, thread);
    }
    const double voluntary = double(total.woken) / span;
    std::printf("%-52s %lld in %.0f s, %.2f per second; voluntary %.2f per second", what, total.all, span,
                double(total.all) / span, voluntary);
    if (goal) std::printf(" (goal <= %.0f per second)", *goal);
    std::printf("\n");
    std::sort(perThread.begin(), perThread.end(), [](const auto& a, const auto& b) { return a.first.all > b.first.all; });
    for (const auto& [count, thread] : perThread)
        std::printf("    %-48s %lld (voluntary %lld)\n", thread.c_str(), count.all, count.woken);
    return voluntary;
}

// The same, false when it measured nothing or, with a goal, when the voluntary wake-ups came more
// often than it.
bool reportWakeUps(const char* what, pid_t pid, int seconds, std::optional<double> goal = std::nullopt) {
    const auto voluntary = wakeUps(what, pid, seconds, goal);
    if (!voluntary) return false;
    if (goal && *voluntary > *goal) {
        std::fprintf(stderr, "bench_main_window_live: %s: %.2f voluntary wake-ups a second, past the goal of %.0f\n",
                     what, *voluntary, *goal);
        return false;
    }
    return true;
}

// The program's resident memory in MB, or a negative figure when it is gone.
double residentMB(pid_t pid) {
    const long long kB = statusField("/proc/" + std::to_string(pid) + "/status", "VmRSS");
    return kB < 0 ? -1 : double(kB) / 1024;
}

// The process's visible windows at least 600 wide (the main window, not the tray's menu).
std::vector<WindowBox> mainWindows(pid_t pid) {
    std::vector<WindowBox> out;
    for (const auto& w : visibleWindows(pid))
        if (w.width >= 600) out.push_back(w);
    return out;
}

struct Open {
    double shown = -1;    // the window listed as visible (polled through xdotool)
    double mapped = -1;   // mapped, seen on the X server
    double painted = -1;  // first drawn into

    // Whether every step came; else a line on stderr naming those that did not.
    bool complete(const char* what) const {
        const std::pair<double, const char*> steps[] = {{painted, "painted"}, {mapped, "mapped"}, {shown, "listed as visible"}};
        for (const auto& [figure, step] : steps)
            if (figure < 0) std::fprintf(stderr, "bench_main_window_live: open, %s: the window was not %s\n", what, step);
        return painted >= 0 && mapped >= 0 && shown >= 0;
    }
};

// "Open Lumeno" from the tray item's menu; milliseconds from the key that picks it to the main
// window mapped, first painted and listed as visible, or negative figures when it did not show.
Open openMs(TrayHost& tray, const TrayIcon& icon, pid_t pid) {
    bool menu = false;
    for (int attempt = 0; attempt < 4 && !menu; ++attempt) {
        tray.click(icon, 3);
        menu = waitUntil([&] { return !visibleWindows(pid).empty(); }, 4);
    }
    Open out;
    if (!menu) return out;
    if (!focusMenuItem(pid, "Open Lumeno")) {
        runTool({"xdotool", "key", "Escape"});
        return out;
    }
    FirstPaint watch(pid);
    const auto t0 = std::chrono::steady_clock::now();
    runTool({"xdotool", "key", "Return"});
    const FirstPaint::Times times = watch.wait(t0, 15);
    out.mapped = times.mapped;
    out.painted = times.painted;
    if (waitUntil([&] { return !mainWindows(pid).empty(); }, 15))
        out.shown = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const int idleSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    // The day's count of rewrites the sidebar shows: a busy day's by default, whose loop (the run)
    // moves the most.
    const int today = argc > 2 ? std::max(0, std::atoi(argv[2])) : 30;
    launchQt("bench_main_window_live");

    auto session = SignedIn::start("bench_main_window_live");
    if (!session) return 1;
    const std::string& folder = session->folder;
    proxy::StandIn& standIn = *session->standIn;
    const std::string& token = session->token;
    // The long history: the memory file where the program reads it, the statistics at the stand-in.
    const auto now = std::chrono::system_clock::now();
    const std::string memoryFile = platform::dataHome() + "/Scrivlet/memory.json";
    std::filesystem::create_directories(std::filesystem::path(memoryFile).parent_path());
    std::ofstream(memoryFile) << Memory::encodeStore(bench::bigMemory(now));
    Stats::Snapshot figures = bench::yearOfFigures(now);
    figures.rewrites += today - figures.days[Stats::key(now)];
    figures.days[Stats::key(now)] = today;
    std::printf("%-52s %d\n", "rewrites today (the sidebar's loop)", today);
    const nlohmann::json imported = {{"rewrites", figures.rewrites}, {"draftWords", figures.draftWords},
                                     {"resultWords", figures.resultWords}, {"days", figures.days},
                                     {"apps", figures.apps}};
    httplib::Client client("127.0.0.1", standIn.port());
    const auto answer = client.Post("/v1/stats/import",
                                    {{"Authorization", "Bearer " + token}, {proxy::kSecretHeader, standIn.secret()}}, imported.dump(),
                                    "application/json");
    if (!answer || answer->status != 200) {
        std::fprintf(stderr, "bench_main_window_live: the stand-in did not take the statistics\n");
        return 1;
    }
    std::printf("%-52s %ju bytes\n", "memory file", std::uintmax_t(std::filesystem::file_size(memoryFile)));
    {
        Memory::setFileOverride(memoryFile);
        const double cpu0 = bench::threadCpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        std::size_t entries = 0;
        {
            std::lock_guard lock(Memory::lock());
            entries = Memory::loadedStore().journal.size();
        }
        const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::printf("%-52s %.0f ms CPU, %.0f ms (%zu journal entries)\n", "first load of the memory file, alone",
                    bench::threadCpuMs() - cpu0, wall, entries);
        Memory::setFileOverride(std::nullopt);
    }

    auto tray = TrayHost::start(folder);
    const std::string log = folder + "/program.log";
    auto run = ProgramRun::start(log, {}, kAtLogin);
    std::optional<TrayIcon> icon;
    if (!tray || !run || !(icon = tray->waitForIcon(run->pid(), 20)) ||
        !waitUntil([&] { return readWhole(log).find("app is armed") != std::string::npos; }, 20)) {
        std::fprintf(stderr, "bench_main_window_live: the program did not start\n");
        return 1;
    }
    const pid_t pid = run->pid();
    std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));
    bool measured = reportWakeUps("wake-ups before the window opens, for comparison", pid, 10);

    const double memoryBefore = residentMB(pid);
    const Open cold = openMs(*tray, *icon, pid);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double memoryOpen = residentMB(pid);
    auto shown = mainWindows(pid);
    if (shown.empty()) {
        std::fprintf(stderr, "bench_main_window_live: the main window did not open from the tray's menu\n");
        return 1;
    }
    // Closed as a user closes it, by Ctrl+W.
    runTool({"xdotool", "windowactivate", "--sync", shown.front().id});
    runTool({"xdotool", "key", "ctrl+w"});
    if (!waitUntil([&] { return mainWindows(pid).empty(); }, 10)) closeWindow(shown.front().id);
    waitUntil([&] { return mainWindows(pid).empty(); }, 10);
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const double memoryClosed = residentMB(pid);
    std::printf("%-52s %.1f MB before, %.1f MB open, %.1f MB after Ctrl+W\n", "resident memory of the program",
                memoryBefore, memoryOpen, memoryClosed);
    if (memoryBefore < 0 || memoryOpen < 0 || memoryClosed < 0) {
        std::fprintf(stderr, "bench_main_window_live: the program's memory could not be read\n");
        measured = false;
    }
    const Open warm = openMs(*tray, *icon, pid);
    measured = cold.complete("first build") & warm.complete("after a close") & measured;
    for (const auto& [what, open, goal] : {std::tuple{"first build", cold, 500}, std::tuple{"after a close", warm, 150}}) {
        std::printf("%-52s %.0f ms (goal <= %d ms)\n", (std::string("open to first paint, ") + what).c_str(), open.painted, goal);
        if (open.painted > goal) {
            std::fprintf(stderr, "bench_main_window_live: open to first paint, %s: %.0f ms, past the goal of %d ms\n",
                         what, open.painted, goal);
            measured = false;
        }
        std::printf("%-52s %.0f ms\n", (std::string("open to window mapped, ") + what).c_str(), open.mapped);
        std::printf("%-52s %.0f ms (polled every 50 ms)\n", (std::string("open to window listed, ") + what).c_str(), open.shown);
    }

    // The window open and untouched, and the active one: the sidebar's daily loop plays.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const auto open = mainWindows(pid);
    const std::string windowId = open.empty() ? std::string() : open.front().id;
    const auto active = toolOutput({"xdotool", "getactivewindow"});
    const bool isActive = !windowId.empty() && active && std::stoull("0" + *active) == std::stoull(windowId);
    std::printf("%-52s %s\n", "the window is the active one", isActive ? "yes" : "no");
    if (!isActive) {
        std::fprintf(stderr, "bench_main_window_live: the window was not the active one: its loop was not measured\n");
        measured = false;
    }
    measured = reportWakeUps("wake-ups with the window open and active", pid, idleSeconds, kActiveGoal) && measured;
    const auto stillOpen = [&](const char* span) {
        if (!mainWindows(pid).empty()) return true;
        std::fprintf(stderr, "bench_main_window_live: the window was not on screen after the span %s\n", span);
        return false;
    };
    measured = stillOpen("with it active") && measured;

    // Minimised: nothing of it is on screen. Restored after, it must show again (a window closed
    // meanwhile would read as a quiet one).
    const int span = std::min(idleSeconds, 15);
    if (windowId.empty() || runTool({"xdotool", "windowminimize", "--sync", windowId}) != 0 ||
        !waitUntil([&] { return mainWindows(pid).empty(); }, 10)) {
        std::fprintf(stderr, "bench_main_window_live: the window would not minimise\n");
        measured = false;
    } else {
        std::this_thread::sleep_for(std::chrono::seconds(kPillSettleSeconds));
        measured = reportWakeUps("wake-ups with the window minimised", pid, span, kAwayGoal) && measured;
        runTool({"xdotool", "windowactivate", "--sync", windowId});
        const bool back = waitUntil([&] { return !mainWindows(pid).empty(); }, 10);
        std::printf("%-52s %s\n", "the window shows again when restored", back ? "yes" : "no");
        if (!back) std::fprintf(stderr, "bench_main_window_live: the minimised window did not come back\n");
        measured = back && measured;
    }

    // Behind another application's window, in front and active. The program then also follows
    // that application's focused entry (the typing pill's watch, which its own bench holds to its
    // goal), so the window's share is what the program spends beyond the same span with the window
    // closed and the application still in front.
    auto other = LiveApp::start(AppKind::gtk);
    if (!other || !other->activate(30)) {
        std::fprintf(stderr, "bench_main_window_live: the GTK 3 test application did not come in front\n");
        measured = false;
    } else {
        std::this_thread::sleep_for(std::chrono::seconds(kPillSettleSeconds));
        const auto behind = wakeUps("wake-ups with the window open behind another", pid, span);
        measured = stillOpen("behind another") && measured;
        std::optional<double> closed;
        if (!windowId.empty() && closeWindow(windowId) && waitUntil([&] { return mainWindows(pid).empty(); }, 10)) {
            std::this_thread::sleep_for(std::chrono::seconds(kPillSettleSeconds));
            closed = wakeUps("wake-ups with the window closed, the other in front", pid, span);
        } else {
            std::fprintf(stderr, "bench_main_window_live: the window would not close behind another\n");
        }
        if (behind && closed) {
            const double share = *behind - *closed;
            std::printf("%-52s %.2f per second (goal <= %.0f per second)\n", "the window's own share behind another", share,
                        kAwayGoal);
            if (share > kAwayGoal) {
                std::fprintf(stderr, "bench_main_window_live: behind another the window costs %.2f voluntary wake-ups a "
                                     "second, past the goal of %.0f\n", share, kAwayGoal);
                measured = false;
            }
        } else {
            measured = false;
        }
    }

    kill(pid, SIGTERM);
    run->waitForEnd(10);
    run.reset();
    tray.reset();
    x11::SecretServiceStore().removeInstallToken();
    standIn.stop();
    std::filesystem::remove_all(folder);
    return measured ? 0 : 1;
}
