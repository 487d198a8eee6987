// bench_pill_live: run inside a live desktop with an unlocked keyring
// (`live_desktop --keyring=unlocked -- bench_pill_live [seconds]`). Prints what the typing pill
// costs in the running program, started as a user starts it against the service stand-in (in
// this process), signed in, with the tests' tray host as the desktop's tray:
//   - the tick: the program's CPU time (user and system, from /proc) and its wake-ups thread by
//     thread over the span (60 s by default) with no text field focused, with the pill standing by
//     the GTK 3 entry and by the Qt 6 entry, each beside the test application's own CPU over the
//     same span, and 10 s after an application the pill stood by was killed (goal under 1 a
//     second). Nothing is typed during a span, which starts once the pill has come to rest. The
//     pill stands by a selection for as long as it lasts (a tap shows it at the caret for 1.2 s
//     only), so a word of the entry is selected first and the pill is seen on screen before the
//     span starts;
//   - the delay the pill adds to a trigger: from the second tap of the right Control (faked with
//     XTest, the first 100 ms before it) to the rewrite request's arrival at the stand-in, over 20
//     triggers with the pill probing and 20 with "showTypingPill" off, p50 and p95. The first tap
//     shows the pill at the caret; a double tap while the pill shows starts the rewrite after the
//     0.16 s hand-off pause only where a compositing manager runs (the live desktop has none), and
//     the triggers that paused are also printed less the pause.
// Measures; asserts nothing, but a span the pill was not seen by its entry, or the program did not
// last, and a run that timed no trigger measured nothing: it says so and fails.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "LiveApps.h"
#include "Percentiles.h"
#include "ProcFile.h"
#include "ProgramRun.h"
#include "SignedIn.h"
#include "StandIn.h"
#include "TrayHost.h"
#include "WakeUps.h"
#include "core/account/Account.h"
#include "core/account/ServiceOrigin.h"
#include "core/memory/MemoryStore.h"
#include "desktop/panel/TypingPill.h"
#include "platform/Defaults.h"
#include "platform/Workspace.h"
#include "platform/Paths.h"
#include "backends/x11/Install.h"
#include "backends/x11/SecretServiceStore.h"

// Last: its macros (Status, Bool, None) clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include "TriggerTaps.h"

using namespace scrivlet;
using namespace scrivlet::live;

namespace {

constexpr int kTriggers = 20;

int ignoreError(Display*, XErrorEvent*) { return 0; }

// While it lives, an X error is no match instead of the end of the bench (Xlib's own handler
// exits): a window the root listed may be gone before it is read.
class WindowsMayGo {
public:
    explicit WindowsMayGo(Display* d) : d_(d), previous_(XSetErrorHandler(&ignoreError)) {}
    ~WindowsMayGo() {
        XSync(d_, False);  // this query's errors arrive while the handler still ignores them
        XSetErrorHandler(previous_);
    }
    WindowsMayGo(const WindowsMayGo&) = delete;
    WindowsMayGo& operator=(const WindowsMayGo&) = delete;

private:
    Display* d_;
    XErrorHandler previous_;
};

// The same, read straight from the server in a few milliseconds: the pill is an unmanaged window,
// a child of the root, mapped while it shows.
bool pillMapped(Display* d, pid_t pid) {
    const WindowsMayGo windowsMayGo(d);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return false;
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    bool found = false;
    for (unsigned i = 0; i < n && !found; ++i) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable || a.height != kPillWindowHeight)
            continue;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) == Success &&
            data && items == 1 && format == 32)
            found = pid_t(*reinterpret_cast<unsigned long*>(data)) == pid;
        if (data) XFree(data);
    }
    if (children) XFree(children);
    return found;
}

// CPU of the program and of the application (when any) over the span, as % of one core, and the
// program's wake-ups (its threads' voluntary context switches; those of a thread that ended
// meanwhile are not counted). False when the program ended meanwhile: a program without threads
// would read as a quiet one.
bool printCpu(const char* label, pid_t program, pid_t app, int seconds, bool goalByField, int wakeUpGoal = 10) {
    const long long p0 = procCpuTicks(program), a0 = app > 0 ? procCpuTicks(app) : 0;
    const auto w0 = procThreadWakeUps(program);
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long long p1 = procCpuTicks(program), a1 = app > 0 ? procCpuTicks(app) : 0;
    const auto w1 = procThreadWakeUps(program);
    const double span = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (p1 < 0 || w1.empty()) {
        std::fprintf(stderr, "bench_pill_live: %s: the program ended during the span\n", label);
        return false;
    }
    const double hz = double(sysconf(_SC_CLK_TCK));
    std::printf("%-40s program %.2f %% of one core over %.0f s (goal <= %s %%)", label,
                double(p1 - p0) / hz / span * 100, span, goalByField ? "1.5" : "1");
    if (app > 0) std::printf(", the application %.2f %%", double(a1 - a0) / hz / span * 100);
    std::printf("; wake-ups (goal <= %d a second):\n", wakeUpGoal);
    const long long total = printThreadWakeUps(w0, w1, program, span);
    std::printf("    %-40s %6lld, %.1f a second\n", "all threads", total, double(total) / span);
    return true;
}

struct Delays {
    std::vector<double> all;          // second tap to request, ms
    std::vector<double> pastHandOff;  // the same less the hand-off pause, for the taps that waited it out
    std::size_t shown = 0;            // the second taps the pill showed at
};

// Second tap to request, for each of the triggers; empty when one failed.
Delays triggerDelays(proxy::StandIn& standIn, const std::string& log, LiveApp& app, pid_t program) {
    Display* d = XOpenDisplay(std::getenv("DISPLAY"));
    if (!d) return {};
    Delays delays;
    auto& out = delays.all;
    const auto entry = app.focused();
    std::chrono::steady_clock::time_point lastSecond{};
    for (int i = 0; entry && i < kTriggers; ++i) {
        const std::string draft = "can we move the weekly sync to thursday afternoon, take " + std::to_string(i + 1);
        accessibility()->setValue(*entry, draft);
        waitUntil([&] { return accessibility()->string(*entry, platform::AXAttribute::value) == draft; }, 5);
        // Let the pill find the entry again after the last rewrite: it probes nothing for 1.5 s
        // after a second tap (unless the caret panel came back into it), so the first tap of a
        // trigger that came sooner would find it away, and the run would time triggers without it.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        // Should one of the program's own windows have taken the focus (a one-time window such as
        // the profile's reveal), the application is brought back to the front first.
        if (const auto front = platform::Workspace::current()->frontmost(); !front || front->pid != app.pid()) {
            app.activate();
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
        }
        std::this_thread::sleep_until(lastSecond + std::chrono::milliseconds(1800));
        const std::size_t requests = standIn.countRequests("v1/rewrite");
        const std::string before = readWhole(log);
        const std::size_t done = occurrences(before, "  badge done on ");
        const std::size_t paused = occurrences(before, kHandOffPauseLine);
        standIn.scriptRewrite(proxy::Reply::answer({"Can we move the weekly sync to Thursday afternoon?"}));
        tap(d, kRightControl);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto second = lastSecond = std::chrono::steady_clock::now();
        tap(d, kRightControl);
        const bool shown = pillMapped(d, program);
        if (!waitUntil([&] { return standIn.countRequests("v1/rewrite") > requests; }, 10)) {
            std::fprintf(stderr, "bench_pill_live: trigger %d sent no request\n", i + 1);
            delays = {};
            break;
        }
        // The trigger's first request: a retry of the rewrite may have come in by now as well.
        out.push_back(
            std::chrono::duration<double, std::milli>(standIn.requests("v1/rewrite").at(requests).arrived - second)
                .count());
        if (shown) ++delays.shown;
        if (occurrences(readWhole(log), kHandOffPauseLine) > paused) delays.pastHandOff.push_back(out.back() - kHandOffPauseMs);
        waitUntil([&] { return occurrences(readWhole(log), "  badge done on ") > done; }, 30);
        runTool({"xdotool", "key", "Escape"});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    XCloseDisplay(d);
    return delays;
}

// A test application in front, a few keys in its entry, then its first word selected: the pill
// stands by the selection (`shows` says whether it was seen to). None when it did not start.
std::unique_ptr<LiveApp> pillBy(AppKind kind, pid_t program, bool& shows) {
    auto app = LiveApp::start(kind);
    if (!app || !app->activate(30) || !app->focused()) {
        std::fprintf(stderr, "bench_pill_live: the test application did not start\n");
        return nullptr;
    }
    runTool({"xdotool", "type", "--delay", "40", "standing by "});
    if (const auto entry = app->focused()) accessibility()->setSelectedRange(*entry, Range16{0, 8});
    shows = waitUntil([&] { return pillShows(program); }, 5);
    return app;
}

// The program started and armed, with its log in that file; none when it did not arm.
std::unique_ptr<ProgramRun> startArmed(const std::string& log) {
    auto run = ProgramRun::start(log, {}, kAtLogin);
    if (!run || !waitUntil([&] { return readWhole(log).find("app is armed") != std::string::npos; }, 30))
        return nullptr;
    // A trigger right after arming is ignored while the listener settles.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each row as it is measured, also into a file
    launchQt("bench_pill_live");

    auto session = SignedIn::start("bench_pill_live");
    if (!session) return 1;
    const std::string& folder = session->folder;
    proxy::StandIn& standIn = *session->standIn;
    if (!installDesktopEntries()) {
        std::fprintf(stderr, "bench_pill_live: could not install the desktop entries\n");
        return 1;
    }
    auto tray = TrayHost::start(folder);
    if (!tray) {
        std::fprintf(stderr, "bench_pill_live: the tray host did not start\n");
        return 1;
    }
    pillOnRevealShown();

    // The tick's cost.
    const std::string log = folder + "/pill.log";
    auto run = startArmed(log);
    if (!run) {
        std::fprintf(stderr, "bench_pill_live: the program did not arm\n");
        return 1;
    }
    bool spans = printCpu("tick, no text field focused", run->pid(), 0, seconds, false);
    std::unique_ptr<LiveApp> gtk;
    for (const AppKind kind : {AppKind::gtk, AppKind::qt}) {
        bool shows = false;
        auto app = pillBy(kind, run->pid(), shows);
        if (!app) return 1;
        // Nothing is typed from here on: the span starts once the pill has settled to its rest.
        std::this_thread::sleep_for(std::chrono::duration<double>(panel::TypingPill::kSettle.count() + 1));
        const char* label = kind == AppKind::gtk ? "tick, pill by the GTK 3 entry" : "tick, pill by the Qt 6 entry";
        spans = printCpu(label, run->pid(), app->pid(), seconds, true) && spans;
        // A span without the pill by the entry timed the program idle, not the pill's tick.
        if (!shows) {
            std::fprintf(stderr, "bench_pill_live: %s: the pill did not show by the entry\n", label);
            spans = false;
        } else if (!pillShows(run->pid())) std::printf("    (the pill left the entry during the span)\n");
        if (kind == AppKind::gtk) gtk = std::move(app);
    }

    // The pill lets go of an application that ends under it: another GTK 3 application, the pill
    // by its selection, killed; the span starts 10 s after its end, with nothing else in front
    // (the first one put away: the window manager would make it active).
    {
        for (const auto& w : visibleWindows(gtk->pid())) runTool({"xdotool", "windowminimize", "--sync", w.id});
        bool shows = false;
        auto app = pillBy(AppKind::gtk, run->pid(), shows);
        if (!app) return 1;
        ::kill(app->pid(), SIGKILL);
        std::this_thread::sleep_for(std::chrono::seconds(10));
        spans = printCpu("tick, 10 s after the application ended", run->pid(), 0, seconds, false, 1) && spans;
        if (!shows) {
            std::fprintf(stderr, "bench_pill_live: the pill did not show by the entry before the application's end\n");
            spans = false;
        }
    }

    // The delay the pill adds to a trigger, in the GTK 3 entry.
    if (!gtk->activate(30)) return 1;
    const auto probing = triggerDelays(standIn, log, *gtk, run->pid());
    quit(*run);
    platform::Defaults::standard().setBool("showTypingPill", false);
    const std::string offLog = folder + "/off.log";
    run = startArmed(offLog);
    if (!run || !gtk->activate(30)) return 1;
    const auto off = triggerDelays(standIn, offLog, *gtk, run->pid());
    const auto on = percentiles(probing.all), without = percentiles(off.all), past = percentiles(probing.pastHandOff);
    std::printf("%-40s p50 %.1f ms, p95 %.1f ms over %zu triggers, the pill showing at %zu, a hand-off pause at %zu\n",
                "second tap to request, pill probing", on.p50, on.p95, probing.all.size(), probing.shown,
                probing.pastHandOff.size());
    std::printf("%-40s p50 %.1f ms, p95 %.1f ms over %zu triggers\n", "second tap to request, pill off", without.p50,
                without.p95, off.all.size());
    std::printf("%-40s %.1f ms at p95 (goal <= 20 ms)\n", "added by the pill", on.p95 - without.p95);
    if (!probing.pastHandOff.empty())
        std::printf("%-40s p50 %.1f ms, p95 %.1f ms; %.1f ms added at p95\n", "the paused ones less the pause",
                    past.p50, past.p95, past.p95 - without.p95);

    quit(*run);
    platform::Defaults::standard().remove("showTypingPill");
    // A bench that measured nothing fails.
    const bool measured = spans && !probing.all.empty() && !off.all.empty();
    if (probing.all.empty() || off.all.empty())
        std::fprintf(stderr, "bench_pill_live: no trigger was timed %s\n", probing.all.empty() ? "with the pill" : "without the pill");
    gtk.reset();
    tray.reset();
    x11::SecretServiceStore().removeInstallToken();
    standIn.stop();
    std::filesystem::remove_all(folder);
    return measured ? 0 : 1;
}
