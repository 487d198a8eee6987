// bench_onboarding_live: run inside a live desktop with an unlocked keyring
// (`live_desktop --keyring=unlocked -- bench_onboarding_live`). Prints the delay from a trigger
// in onboarding's practice field to the rewrite request's arrival at the service stand-in (in
// this process): the program started as a user starts it, signed in, onboarding opened anew
// ("--reset-welcome") and paged on to the practice page with Return; then 20 triggers, each the
// second tap of the right Control (faked with XTest, the first 100 ms before it) to the request,
// p50 and p95 (goal under 50 ms at p95). The practice field is read in the program's own process,
// without the accessibility bus. A double tap while the typing pill shows waits out the pill's
// 0.16 s hand-off pause: those triggers are counted and the figures less the pause are printed
// apart. Measures; asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "LiveApps.h"
#include "Percentiles.h"
#include "ProgramRun.h"
#include "SignedIn.h"
#include "StandIn.h"
#include "TrayHost.h"
#include "platform/x11/SecretServiceStore.h"

// Last: its macros (Status, Bool, None) clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include "TriggerTaps.h"

using namespace scrivlet;
using namespace scrivlet::live;

namespace {

constexpr int kTriggers = 20;
std::optional<WindowBox> onboardingWindow(pid_t pid) {
    for (const auto& w : visibleWindows(pid))
        if (w.width == 620 && w.height >= 560) return w;
    return std::nullopt;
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
    if (runTool({SCRIVLET_EXE, "--reset-welcome"}) != 0) {
        std::fprintf(stderr, "bench_onboarding_live: --reset-welcome failed\n");
        return 1;
    }
    const std::string log = folder + "/onboarding.log";
    auto run = ProgramRun::start(log);
    std::optional<WindowBox> window;
    if (!run || !waitUntil([&] { return (window = onboardingWindow(run->pid())).has_value(); }, 30) ||
        !waitUntil([&] { return readWhole(log).find("app is armed") != std::string::npos; }, 30)) {
        std::fprintf(stderr, "bench_onboarding_live: no onboarding window, or the program did not arm\n");
        return 1;
    }
    runTool({"xdotool", "windowactivate", "--sync", window->id});
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // Five pages to the permission page (accessibility is on here), one more to the practice page.
    for (int i = 0; i < 6; ++i) {
        runTool({"xdotool", "key", "Return"});
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }

    Display* d = XOpenDisplay(std::getenv("DISPLAY"));
    if (!d) return 1;
    std::vector<double> all, pastHandOff;
    for (int i = 0; i < kTriggers; ++i) {
        runTool({"xdotool", "key", "ctrl+a"});
        runTool({"xdotool", "type", "--delay", "5", "can we move the weekly sync to thursday, take " + std::to_string(i + 1)});
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        const std::size_t requests = standIn.countRequests("v1/rewrite");
        // A rewrite ends with its "total" line, whichever way it was written.
        const std::size_t done = occurrences(readWhole(log), "  total ");
        // The answer keeps the draft's number, so the guard takes it on the first run.
        standIn.scriptRewrite(
            proxy::Reply::answer({"Can we move the weekly sync to Thursday, take " + std::to_string(i + 1) + "?"}));
        tap(d, kRightControl);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto second = std::chrono::steady_clock::now();
        tap(d, kRightControl);
        const bool shown = pillShows(run->pid());
        if (!waitUntil([&] { return standIn.countRequests("v1/rewrite") > requests; }, 10)) {
            std::fprintf(stderr, "bench_onboarding_live: trigger %d sent no request (not on the practice page?)\n",
                         i + 1);
            all.clear();
            break;
        }
        all.push_back(
            std::chrono::duration<double, std::milli>(standIn.requests("v1/rewrite").back().arrived - second).count());
        if (shown) pastHandOff.push_back(all.back() - kHandOffPauseMs);
        waitUntil([&] { return occurrences(readWhole(log), "  total ") > done; }, 30);
        runTool({"xdotool", "key", "Escape"});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    XCloseDisplay(d);
    const auto p = percentiles(all), past = percentiles(pastHandOff);
    std::printf("%-44s p50 %.1f ms, p95 %.1f ms over %zu triggers (goal p95 < 50 ms), the pill showing at %zu\n",
                "practice field, second tap to request", p.p50, p.p95, all.size(), pastHandOff.size());
    if (!pastHandOff.empty())
        std::printf("%-44s p50 %.1f ms, p95 %.1f ms\n", "  those less the hand-off pause", past.p50, past.p95);

    quit(*run);
    tray.reset();
    x11::SecretServiceStore().removeInstallToken();
    standIn.stop();
    std::filesystem::remove_all(folder);
    return 0;
}
