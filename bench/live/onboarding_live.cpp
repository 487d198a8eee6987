// bench_onboarding_live: run inside a live desktop with an unlocked keyring
// (`live_desktop --keyring=unlocked -- bench_onboarding_live`). Prints the delay from a trigger
// in onboarding's practice field to the rewrite request's arrival at the service stand-in (in
// this process): the program started as a user starts it, signed in, onboarding opened anew
// ("--reset-welcome") and paged on to the practice page with Return; then 20 triggers, each the
// second tap of the right Control (faked with XTest, the first 100 ms before it) to the request,
// p50 and p95 (goal under 50 ms at p95). The practice field is read in the program's own process,
// without the accessibility bus. A double tap while the typing pill shows waits out the pill's
// 0.16 s hand-off pause: the program's log says which triggers did, each trigger's line says so,
// and the figures are printed over all triggers, over those without the pause, and over all with
// the pause taken off those that had it.
//
// Then what the in-process read avoids: the practice field of a second run of the program read
// through the accessibility bus from this process, with the program's own locate, as the program
// reads another program's field: a few reads, each timed, and how many found the field's text.
// The program cannot read itself through the bus: its windows answer on its main thread, which
// would be waiting for that answer. A bench that timed no request or read nothing fails.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LiveApps.h"
#include "Percentiles.h"
#include "ProgramRun.h"
#include "SignedIn.h"
#include "StandIn.h"
#include "TrayHost.h"
#include "core/foundation/AppProfiles.h"
#include "core/text/Strings.h"
#include "desktop/fields/DesktopTextSurface.h"
#include "backends/x11/SecretServiceStore.h"

// Last: its macros (Status, Bool, None) clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include "TriggerTaps.h"

using namespace scrivlet;
using namespace scrivlet::live;

namespace {

constexpr int kTriggers = 20;
constexpr int kReadsThroughAccessibility = 5;
constexpr const char* kPauseLine = "the rewrite starts after its hand-off pause";
constexpr const char* kNoComposer = "\xE2\x9C\x97 no composer found";

std::optional<WindowBox> onboardingWindow(pid_t pid) {
    for (const auto& w : visibleWindows(pid))
        if (w.width == 620 && w.height >= 560) return w;
    return std::nullopt;
}

double msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// The program started with onboarding opened anew and paged on to its practice page; none when
// the window did not come up or the program did not arm.
std::unique_ptr<ProgramRun> toPracticePage(const std::string& log, const std::string& extraEnv) {
    if (runTool({SCRIVLET_EXE, "--reset-welcome"}) != 0) {
        std::fprintf(stderr, "bench_onboarding_live: --reset-welcome failed\n");
        return nullptr;
    }
    auto run = ProgramRun::start(log, extraEnv);
    std::optional<WindowBox> window;
    if (!run || !waitUntil([&] { return (window = onboardingWindow(run->pid())).has_value(); }, 30) ||
        !waitUntil([&] { return readWhole(log).find("app is armed") != std::string::npos; }, 30)) {
        std::fprintf(stderr, "bench_onboarding_live: no onboarding window, or the program did not arm\n");
        return nullptr;
    }
    runTool({"xdotool", "windowactivate", "--sync", window->id});
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // Five pages to the permission page (accessibility is on here), one more to the practice page.
    for (int i = 0; i < 6; ++i) {
        runTool({"xdotool", "key", "Return"});
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
    return run;
}

struct Trigger {
    double ms = 0;        // second tap to the request, or to the failure's log line
    bool paused = false;  // it waited out the pill's hand-off pause
    bool requested = false;
};

// The time of day of a log line ("[HH:MM:SS.mmm] …") in milliseconds.
std::optional<double> lineTime(const std::string& log, std::size_t at) {
    const std::size_t begin = log.rfind('\n', at);
    const std::size_t from = begin == std::string::npos ? 0 : begin + 1;
    int h = 0, m = 0, sec = 0, ms = 0;
    if (std::sscanf(log.c_str() + from, "[%d:%d:%d.%d]", &h, &m, &sec, &ms) != 4) return std::nullopt;
    return ((h * 60.0 + m) * 60.0 + sec) * 1000.0 + ms;
}

// The program's own share of a trigger, from its log after `from`: the double tap seen to the line
// holding `end` (the run started, after which the request goes out on a worker, or its failure).
std::optional<double> programShare(const std::string& log, std::size_t from, const std::string& end) {
    const std::size_t seen = log.find("hotkey: double tap", from);
    if (seen == std::string::npos) return std::nullopt;
    const std::size_t started = log.find(end, seen);
    if (started == std::string::npos) return std::nullopt;
    const auto a = lineTime(log, seen), b = lineTime(log, started);
    if (!a || !b) return std::nullopt;
    return *b - *a;
}

// `count` triggers in the practice field, each given `seconds` to reach the stand-in.
std::vector<Trigger> triggers(Display* d, const std::string& log, proxy::StandIn& standIn, int count,
                              double seconds) {
    std::vector<Trigger> out;
    for (int i = 0; i < count; ++i) {
        runTool({"xdotool", "key", "ctrl+a"});
        runTool({"xdotool", "type", "--delay", "5", "can we move the weekly sync to thursday, take " + std::to_string(i + 1)});
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        const std::size_t requests = standIn.countRequests("v1/rewrite");
        const std::string before = readWhole(log);
        // A rewrite ends with its "total" line, whichever way it was written.
        const std::size_t done = occurrences(before, "  total ");
        const std::size_t pauses = occurrences(before, kPauseLine);
        const std::size_t failures = occurrences(before, kNoComposer);
        // The answer keeps the draft's number, so the guard takes it on the first run.
        standIn.scriptRewrite(
            proxy::Reply::answer({"Can we move the weekly sync to Thursday, take " + std::to_string(i + 1) + "?"}));
        tap(d, kRightControl);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto second = std::chrono::steady_clock::now();
        tap(d, kRightControl);
        Trigger t;
        bool failed = false;
        waitUntil(
            [&] {
                t.requested = standIn.countRequests("v1/rewrite") > requests;
                failed = !t.requested && occurrences(readWhole(log), kNoComposer) > failures;
                return t.requested || failed;
            },
            seconds);
        if (t.requested) t.ms = std::chrono::duration<double, std::milli>(standIn.requests("v1/rewrite").back().arrived - second).count();
        else t.ms = msSince(second);
        const std::string after = readWhole(log);
        t.paused = occurrences(after, kPauseLine) > pauses;
        const auto share = t.requested ? programShare(after, before.size(), "  run #")
                           : failed    ? programShare(after, before.size(), kNoComposer)
                                       : std::nullopt;
        std::printf("  trigger %2d: %8.1f ms %s%s%s\n", i + 1, t.ms,
                    t.requested ? "to the request" : failed ? "to \"no composer found\", no request" : "and no request yet",
                    share ? (", of which " + std::to_string(std::lround(*share)) + " ms in the program from the tap seen to " +
                             (t.requested ? "the run" : "the failure")).c_str()
                          : "",
                    t.paused ? " (waited out the pill's hand-off pause)" : "");
        out.push_back(t);
        if (!t.requested && !failed) {
            std::fprintf(stderr, "bench_onboarding_live: trigger %d sent no request (not on the practice page?)\n", i + 1);
            break;
        }
        if (t.requested) waitUntil([&] { return occurrences(readWhole(log), "  total ") > done; }, 30);
        // A failed search goes on asking the accessibility bus after its log line (for the failure
        // note): the next trigger waits until the program is free again.
        else std::this_thread::sleep_for(std::chrono::seconds(5));
        runTool({"xdotool", "key", "Escape"});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return out;
}

// `count` reads of the program's focused field through the accessibility bus, each timed; `found`
// counts those that held `draft`.
std::vector<double> readsThroughAccessibility(pid_t program, const std::string& draft, int count, std::size_t& found) {
    DesktopTextSurface surface;
    std::vector<double> out;
    for (int i = 0; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const AppIdentity identity = surface.identity(program);
        const AppProfile profile = AppProfiles::resolve(identity.bundleID, identity.windowTitle, identity.pid);
        const auto composer = surface.locate(program, profile);
        out.push_back(msSince(start));
        const bool read = composer && (text::contains(composer->draft, draft) || text::contains(composer->originalFullValue, draft));
        found += read ? 1 : 0;
        std::printf("  read %2d: %8.1f ms, %s\n", i + 1, out.back(),
                    read ? "the practice field's text" : composer ? "another text" : "no field found");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return out;
}

void summary(const char* what, const std::vector<double>& v) {
    if (v.empty()) {
        std::printf("%-52s none\n", what);
        return;
    }
    const auto p = percentiles(v);
    std::printf("%-52s p50 %6.1f ms, p95 %6.1f ms over %zu\n", what, p.p50, p.p95, v.size());
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    launchQt("bench_onboarding_live");
    auto session = SignedIn::start("bench_onboarding_live");
    if (!session) return 1;
    const std::string& folder = session->folder;
    proxy::StandIn& standIn = *session->standIn;
    auto tray = TrayHost::start(folder);
    if (!tray) {
        std::fprintf(stderr, "bench_onboarding_live: the tray host did not start\n");
        return 1;
    }
    Display* d = XOpenDisplay(std::getenv("DISPLAY"));
    if (!d) return 1;

    // The practice field read in-process.
    std::vector<Trigger> inProcess;
    {
        const std::string log = folder + "/onboarding.log";
        auto run = toPracticePage(log, {});
        if (!run) return 1;
        std::printf("practice field read in-process, second tap to request (goal p95 < 50 ms):\n");
        inProcess = triggers(d, log, standIn, kTriggers, 10);
        quit(*run);
    }
    std::vector<double> all, unpaused, lessPause;
    for (const auto& t : inProcess) {
        if (!t.requested) continue;
        all.push_back(t.ms);
        if (!t.paused) unpaused.push_back(t.ms);
        lessPause.push_back(t.paused ? t.ms - kHandOffPauseMs : t.ms);
    }
    summary("  all triggers", all);
    summary("  those without the pill's hand-off pause", unpaused);
    summary("  all, less the pause where it applied", lessPause);
    // A bench that measured nothing fails.
    bool measured = !all.empty();

    // The same field read through the accessibility bus from this process.
    {
        const std::string log = folder + "/through-accessibility.log";
        // Qt puts a program's windows on the accessibility bus only while a screen reader runs,
        // which the live desktop has not: without this the field is on no bus to read.
        ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
        auto run = toPracticePage(log, {});
        ::unsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
        if (!run) return 1;
        std::printf("practice field read through the accessibility bus from another process (what the in-process read avoids):\n");
        const std::string draft = "can we move the weekly sync to thursday afternoon";
        runTool({"xdotool", "key", "ctrl+a"});
        runTool({"xdotool", "type", "--delay", "5", draft});
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        std::size_t found = 0;
        const auto ms = readsThroughAccessibility(run->pid(), draft, kReadsThroughAccessibility, found);
        summary("  locating the field", ms);
        std::printf("  %zu of %zu reads found the practice field's text\n", found, ms.size());
        measured = measured && found > 0;
        quit(*run);
    }
    XCloseDisplay(d);

    tray.reset();
    x11::SecretServiceStore().removeInstallToken();
    standIn.stop();
    std::filesystem::remove_all(folder);
    if (!measured) std::fprintf(stderr, "bench_onboarding_live: a part of the bench timed no request\n");
    return measured ? 0 : 1;
}
