// bench_quit_sweep_live: run inside a live desktop with an unlocked keyring
// (`live_desktop --keyring=unlocked -- bench_quit_sweep_live [runs [latest ms]]`), by hand: the
// third leg of tests/live/clipboard-end-sweep.sh. The running program, started as a user starts it
// against the service stand-in (in this process) and signed in, writes every rewrite through the
// clipboard (GW_FORCE_CLIPBOARD=1); the user's text is copied, a rewrite of the GTK 3 test
// application's entry is triggered, and at a random moment 0 to 1.5 s (or the latest given) after
// the double tap the tray item's menu is opened and its "Quit Lumeno" clicked. Once the program
// ended, the clipboard must hold the user's text, byte for byte. Prints one line a run (where in
// the write the Quit came, from the program's log) and the count; the status is 1 when any run lost
// the clipboard, and when no run's double tap started a write (the Quit then never met one). 24
// runs unless given.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "LiveApps.h"
#include "ProgramRun.h"
#include "SignedIn.h"
#include "StandIn.h"
#include "TrayHost.h"
#include "desktop/fields/AX.h"
#include "platform/Defaults.h"
#include "backends/x11/SecretServiceStore.h"

using namespace scrivlet;
using namespace scrivlet::live;

namespace {

// The milliseconds of the day now, local time, as the program's log stamps its lines.
double nowOfDayMs() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return ((local.tm_hour * 60.0 + local.tm_min) * 60.0 + local.tm_sec) * 1000.0 + double(ms);
}

// The stamp of the first line holding the text, in milliseconds of the day.
std::optional<double> stampOf(const std::string& log, const std::string& text) {
    const auto at = log.find(text);
    if (at == std::string::npos) return std::nullopt;
    const auto start = log.rfind('\n', at);
    int h = 0, m = 0, s = 0, ms = 0;
    if (std::sscanf(log.c_str() + (start == std::string::npos ? 0 : start + 1), "[%d:%d:%d.%d]", &h, &m, &s, &ms) != 4)
        return std::nullopt;
    return ((h * 60.0 + m) * 60.0 + s) * 1000.0 + ms;
}

// Where the write was when the Quit was clicked, by the program's log up to then.
std::string phase(const std::string& log, double quitMs) {
    const auto before = [&](const std::string& text) {
        const auto at = stampOf(log, text);
        return at && *at <= quitMs;
    };
    if (before("clipboard: the user's selection is put back")) return "after the restore";
    if (before("  total ")) return "restore pending";
    if (before("  write: composer=")) return "mid-write";
    if (before("trigger fired")) return "before the write";
    return "before the trigger";
}

// The tray item's menu opened and its last item, "Quit Lumeno", clicked where the menu shows it
// (from the keyboard when the menu's items cannot be found). False when the menu did not open.
bool quitFromTheMenu(const TrayHost& tray, const TrayIcon& icon, pid_t pid) {
    const auto before = visibleWindows(pid).size();
    if (!tray.click(icon, 3)) return false;
    if (!waitUntil([&] { return visibleWindows(pid).size() > before; }, 4)) return false;
    std::optional<platform::AXElement> item;
    waitUntil([&] {
        const auto app = accessibility()->application(pid);
        if (app) item = findElement(app, [](const platform::AXElement& e) { return hasText(e, "Quit Lumeno"); });
        return item.has_value();
    }, 2);
    if (item && clickCentre(*item)) return true;
    return focusMenuItem(pid, "Quit Lumeno") && runTool({"xdotool", "key", "Return"}) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 24;
    const int latest = argc > 2 ? std::max(0, std::atoi(argv[2])) : 1500;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    launchQt("bench_quit_sweep_live");
    auto start = TrayedSession::start("bench_quit_sweep_live");
    if (!start) return 1;
    auto& session = start->session;
    auto& tray = start->tray;
    const std::string& folder = session->folder;
    proxy::StandIn& standIn = *session->standIn;
    auto gtk = FocusedEntry::start("bench_quit_sweep_live");
    if (!gtk) return 1;
    auto& app = gtk->app;
    const auto& entry = gtk->entry;

    std::mt19937 random(std::random_device{}());
    int kept = 0, lost = 0, unquit = 0, triggered = 0;
    std::map<std::string, int> phases;
    for (int i = 1; i <= runs; ++i) {
        const std::string log = folder + "/quit-" + std::to_string(i) + ".log";
        auto run = ProgramRun::start(log, "GW_FORCE_CLIPBOARD=1", kAtLogin);
        std::optional<TrayIcon> icon;
        if (!run || !waitUntil([&] { return readWhole(log).find("app is armed") != std::string::npos; }, 30) ||
            !(icon = tray->waitForIcon(run->pid(), 20))) {
            std::fprintf(stderr, "bench_quit_sweep_live: run %d: the program did not arm or dock\n", i);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the trigger is ignored just after arming
        app->activate(10);
        const std::string draft = "can we move the weekly sync to thursday afternoon, run " + std::to_string(i);
        accessibility()->setValue(entry, draft);
        const std::string want = "the user\u2019s text, run " + std::to_string(i) + " of Quit";
        auto user = xclipIn("UTF8_STRING", want);
        if (!user) {
            std::fprintf(stderr, "bench_quit_sweep_live: run %d: the user's text could not be copied\n", i);
            return 1;
        }
        standIn.scriptRewrite(proxy::Reply::answer({"Can we move the weekly sync to Thursday afternoon? Run " +
                                                    std::to_string(i) + "."}));
        doubleTapRightControl();
        const int at = std::uniform_int_distribution<int>(0, latest)(random);
        std::this_thread::sleep_for(std::chrono::milliseconds(at));
        bool ended = false;
        double quitMs = 0;
        for (int attempt = 0; attempt < 3 && !ended; ++attempt) {
            // A menu rebuilt while it opens closes again: opened once more.
            if (quitFromTheMenu(*tray, *icon, run->pid())) {
                quitMs = nowOfDayMs();
                ended = run->waitForEnd(10).has_value();
            }
        }
        const std::string text = readWhole(log);
        if (text.find("trigger fired") != std::string::npos) ++triggered;
        std::optional<std::string> got;
        waitUntil([&] { return (got = xclipOut("UTF8_STRING")) == want; }, 5);
        user.reset();
        if (!ended) {
            ++unquit;
            std::printf("Quit run %d: after %d ms the menu's Quit did not end the program\n", i, at);
            continue;
        }
        const bool ok = got == want;
        ok ? ++kept : ++lost;
        const std::string where = phase(text, quitMs);
        ++phases[where];
        std::printf("Quit run %d: menu opened %d ms after the double tap, Quit clicked %s: %s\n", i, at, where.c_str(),
                    ok ? "kept" : ("LOST (the clipboard holds: " + got.value_or("nothing").substr(0, 60) + ")").c_str());
        if (!ok) std::fputs(text.substr(text.size() > 3000 ? text.size() - 3000 : 0).c_str(), stdout);
        // The keeper the program left holds the clipboard until the next run's copy takes it.
    }
    char load[64] = {};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(load, sizeof load, f)) load[0] = 0;
        std::fclose(f);
    }
    std::printf("\nwhere the Quit came:");
    for (const auto& [where, n] : phases) std::printf(" %s %d;", where.c_str(), n);
    std::printf("\nending    runs  clipboard kept  lost  not ended\nQuit     %5d  %14d  %4d  %9d\nload %s", runs, kept,
                lost, unquit, load);

    if (triggered == 0) std::fprintf(stderr, "bench_quit_sweep_live: no run's double tap started a write\n");

    platform::Defaults::standard().remove("showTypingPill");
    app.reset();
    tray.reset();
    x11::SecretServiceStore().removeInstallToken();
    standIn.stop();
    std::filesystem::remove_all(folder);
    return lost == 0 && unquit == 0 && triggered > 0 ? 0 : 1;
}
