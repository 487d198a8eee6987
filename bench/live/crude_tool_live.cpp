// bench_crude_tool_live: run inside a live desktop with an unlocked keyring
// (`live_desktop --keyring=unlocked -- bench_crude_tool_live [rounds]`). The running program's
// clipboard road (GW_FORCE_CLIPBOARD, set here and inherited) against a crude copy-paste tool
// written here, on the same fields (the GTK 3 and the Qt 6 test applications' entries) against the
// same service stand-in, quiet and beside 8 busy loops, rewrite for rewrite in turn.
// The crude tool does what a simple assistant does when its hotkey fires, with XTest and the X
// clipboard and nothing else (no accessibility, no checks): select-all key, copy key, a pause for
// the application to fill the clipboard, the clipboard read, the service called with it, the answer
// set on the clipboard, paste key; it asks the service with the program's prompt blocks, so the
// service's own work is the same for both. Its pause is 100 ms; the same tool that instead waits for the
// clipboard's owner to change after its copy key (the least a tool can wait and still read the
// copy) is timed beside it, as the floor of that sequence of X requests on this desktop.
// Prints, from the trigger (the program's "trigger: fire", at the second key's release; the crude
// tool's first key) to the text written (the program's "wrote via", after it checked the field; the
// crude tool's text seen in the field, polled every millisecond from its paste key): p50 and p95 of
// each, the program's p50 against each crude form's, and the program's timeline (its log lines
// from the trigger to the write, in the rewrite nearest its median, and in its slowest where that
// took more than twice as long) beside the crude tools' median steps.
// Goal: the program's p50 at most half the crude tool's, on each field, quiet and busy. A missed
// goal or a step that did not come fails the bench.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LiveApps.h"
#include "LogStamps.h"
#include "Percentiles.h"
#include "SignedIn.h"
#include "core/prompts/PromptBlocks.h"
#include "core/session/ClaudeClient.h"
#include "platform/Pasteboard.h"
#include "backends/x11/SecretServiceStore.h"
#include "backends/x11/X11Clipboard.h"

// Last: its macros (Status, Bool, None) clash with the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

using namespace scrivlet;
using namespace scrivlet::live;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBusyLoops = 8;
constexpr int kCopyPauseMs = 100;

double msBetween(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Busy loops, one process each, for as long as this lives.
class BusyLoops {
public:
    explicit BusyLoops(int n) {
        for (int i = 0; i < n; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                for (volatile unsigned long spin = 0;; spin = spin + 1) {
                }
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~BusyLoops() {
        for (pid_t pid : pids_) ::kill(pid, SIGKILL);
        for (pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
    }

private:
    std::vector<pid_t> pids_;
};

// The crude tool: its own X connection for the keys, the X clipboard, the service's client.
class CrudeTool {
public:
    enum class Copy { pause, ownerChange };
    struct Steps {
        double keys = 0, copied = 0, answered = 0, set = 0, pasted = 0, seen = 0;  // ms from the trigger
    };

    CrudeTool()
        : display_(XOpenDisplay(nullptr)),
          client_(ClaudeClient::Config{"claude-sonnet-4-6", 4096, "low", false, 30}, ClaudeClient::Backend::hostedByAccount()) {}
    ~CrudeTool() {
        if (display_) XCloseDisplay(display_);
    }
    bool usable() const { return display_ != nullptr; }

    // One rewrite of the focused field; the field (read only to time it) shows `answer` at the end.
    std::optional<Steps> rewrite(Copy copy, const platform::AXElement& field, const std::string& answer) {
        Steps steps;
        const auto start = Clock::now();
        const auto count = clipboard_.changeCount();
        chord(XK_a);
        chord(XK_c);
        steps.keys = msBetween(start, Clock::now());
        if (copy == Copy::pause) std::this_thread::sleep_for(std::chrono::milliseconds(kCopyPauseMs));
        else waitUntilChanged(count);
        const auto text = clipboard_.string(platform::PasteboardType::plainText);
        steps.copied = msBetween(start, Clock::now());
        ClaudeClient::Rewrite request;
        // The program's own prompt blocks, which the service expands for each request: the two
        // pay the same for the service, and differ by their roads.
        request.systemPrefix = Prompts::systemPrefix();
        request.user = text.value_or("");
        const auto result = client_.rewrite(request, {}).get();
        const auto* written = std::get_if<std::string>(&result);
        if (!written) return std::nullopt;
        steps.answered = msBetween(start, Clock::now());
        clipboard_.replaceItems({{{std::string(platform::PasteboardType::plainText), {written->begin(), written->end()}}}});
        steps.set = msBetween(start, Clock::now());
        chord(XK_v);
        steps.pasted = msBetween(start, Clock::now());
        // Seen as soon as it lands, not when a slower poll would come round.
        const auto ceiling = Clock::now() + std::chrono::seconds(10);
        while (accessibility()->string(field, platform::AXAttribute::value) != answer) {
            if (Clock::now() > ceiling) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        steps.seen = msBetween(start, Clock::now());
        return steps;
    }

private:
    void chord(unsigned long keysym) {
        const unsigned control = XKeysymToKeycode(display_, XK_Control_L), key = XKeysymToKeycode(display_, keysym);
        XTestFakeKeyEvent(display_, control, True, CurrentTime);
        XTestFakeKeyEvent(display_, key, True, CurrentTime);
        XTestFakeKeyEvent(display_, key, False, CurrentTime);
        XTestFakeKeyEvent(display_, control, False, CurrentTime);
        XFlush(display_);
    }
    void waitUntilChanged(std::int64_t count) {
        const auto ceiling = Clock::now() + std::chrono::seconds(1);
        while (clipboard_.changeCount() == count && Clock::now() < ceiling) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

    Display* display_;
    x11::X11Clipboard clipboard_;
    ClaudeClient client_;
};

// The program's rewrite from its trigger to its write, and its log lines in between with their
// offsets from the trigger.
struct ProgramRewrite {
    double written = 0;
    std::vector<std::pair<std::string, double>> lines;
};

std::optional<ProgramRewrite> programRewrite(const std::string& log, proxy::StandIn& standIn, const platform::AXElement& field,
                                             const std::string& draft, const std::string& answer) {
    const std::size_t from = readWhole(log).size();
    standIn.scriptRewrite(proxy::Reply::answer({answer}));
    tapUntilFollowed(log, from);
    std::string since;
    if (!waitUntil([&] { return (since = readWhole(log).substr(from)).find("  badge done on ") != std::string::npos; }, 60))
        return std::nullopt;
    // The trigger the program followed: a tap refused while it settled came before it.
    const auto followed = since.find("trigger fired");
    const auto first = followed == std::string::npos ? followed : since.rfind("trigger: fire", followed);
    const auto last = since.find("  wrote via ");
    if (first == std::string::npos || last == std::string::npos) return std::nullopt;
    const auto fired = stampMs(since.substr(since.rfind('\n', first) + 1), "trigger: fire"), wrote = stampMs(since, "  wrote via ");
    if (!fired || !wrote) return std::nullopt;
    ProgramRewrite r{*wrote - *fired, {}};
    for (std::size_t at = since.rfind('\n', first) + 1; at < since.size() && at <= last;) {
        const auto end = std::min(since.find('\n', at), since.size());
        const std::string line = since.substr(at, end - at);
        if (const auto stamp = stampMs(line, "]"); stamp && line.size() > 16)
            r.lines.emplace_back(line.substr(line.find(']') + 2, 90), *stamp - *fired);
        at = end + 1;
    }
    // Esc takes the rewrite back (on this road a select-all and a paste of its own), which the
    // next draft must not overtake.
    runTool({"xdotool", "key", "Escape"});
    waitUntil([&] { return accessibility()->string(field, platform::AXAttribute::value) == draft; }, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return r;
}

double median(std::vector<double> v) { return percentiles(std::move(v)).p50; }

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 10;
    launchQt("bench_crude_tool_live");
    setenv("GW_FORCE_CLIPBOARD", "1", 1);
    auto s = TrayedSession::start("bench_crude_tool_live");
    if (!s) return 1;
    proxy::StandIn& standIn = *s->session->standIn;
    const std::string log = s->session->folder + "/program.log";
    auto run = s->armedProgram("bench_crude_tool_live", "program.log");
    if (!run) return 1;
    CrudeTool crude;
    if (!crude.usable()) {
        std::fprintf(stderr, "bench_crude_tool_live: the crude tool could not open the display\n");
        return 1;
    }

    bool onGoal = true;
    for (const AppKind kind : {AppKind::gtk, AppKind::qt}) {
        auto app = LiveApp::start(kind);
        const auto field = app && app->activate(30) ? app->focused() : std::nullopt;
        if (!field) {
            std::fprintf(stderr, "bench_crude_tool_live: the %s test application did not come up with its entry focused\n",
                         kind == AppKind::gtk ? "GTK 3" : "Qt 6");
            return 1;
        }
        for (const bool busy : {false, true}) {
            std::optional<BusyLoops> loops;
            if (busy) loops.emplace(kBusyLoops);
            const std::string load = readWhole("/proc/loadavg");
            std::vector<double> program, paused, floor;
            std::vector<ProgramRewrite> programRuns;
            std::map<const char*, std::vector<double>> pausedSteps, floorSteps;
            for (int i = 0; i < rounds; ++i) {
                const std::string draft = "can we move the weekly sync to thursday afternoon, take " + std::to_string(i + 1);
                const std::string answer = "Can we move the weekly sync to Thursday afternoon? Take " + std::to_string(i + 1) + ".";
                const auto setDraft = [&] {
                    accessibility()->setValue(*field, draft);
                    return waitUntil([&] { return accessibility()->string(*field, platform::AXAttribute::value) == draft; }, 10);
                };
                setDraft();
                const auto p = programRewrite(log, standIn, *field, draft, answer);
                if (!p) {
                    std::fprintf(stderr, "bench_crude_tool_live: %s, rewrite %d: the program did not write\n%s\n", app->name(),
                                 i + 1, unheardDoubleTap(run->pid(), log).c_str());
                    return 1;
                }
                program.push_back(p->written);
                programRuns.push_back(*p);
                for (const auto copy : {CrudeTool::Copy::pause, CrudeTool::Copy::ownerChange}) {
                    setDraft();
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    standIn.scriptRewrite(proxy::Reply::answer({answer}));
                    const auto c = crude.rewrite(copy, *field, answer);
                    if (!c) {
                        std::fprintf(stderr, "bench_crude_tool_live: %s, rewrite %d: the crude tool's text did not land\n",
                                     app->name(), i + 1);
                        return 1;
                    }
                    auto& steps = copy == CrudeTool::Copy::pause ? pausedSteps : floorSteps;
                    (copy == CrudeTool::Copy::pause ? paused : floor).push_back(c->seen);
                    steps["keys sent"].push_back(c->keys);
                    steps["clipboard read"].push_back(c->copied);
                    steps["answer received"].push_back(c->answered);
                    steps["answer on the clipboard"].push_back(c->set);
                    steps["paste key sent"].push_back(c->pasted);
                    steps["text seen in the field"].push_back(c->seen);
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                }
            }
            const auto pp = percentiles(program), cp = percentiles(paused), fp = percentiles(floor);
            std::printf("\n%s field, %s (load average at the start: %s)\n", app->name(), busy ? "beside 8 busy loops" : "quiet",
                        load.substr(0, load.find(' ', load.find(' ', load.find(' ') + 1) + 1)).c_str());
            std::printf("  %-46s p50 %5.0f ms, p95 %5.0f ms (%d rewrites)\n", "the program, clipboard road", pp.p50, pp.p95, rounds);
            std::printf("  %-46s p50 %5.0f ms, p95 %5.0f ms\n", "the crude tool (100 ms pause after copy)", cp.p50, cp.p95);
            std::printf("  %-46s p50 %5.0f ms, p95 %5.0f ms\n", "the crude tool waiting for the copy (floor)", fp.p50, fp.p95);
            const double ratio = pp.p50 / std::max(1.0, cp.p50);
            std::printf("  %-46s %.2fx the crude tool (goal <= 0.5x), %.2fx its floor\n", "the program's p50", ratio,
                        pp.p50 / std::max(1.0, fp.p50));
            // The program's timeline: the rewrite nearest its median, line by line.
            const auto nearest = std::min_element(programRuns.begin(), programRuns.end(), [&](const auto& a, const auto& b) {
                return std::abs(a.written - pp.p50) < std::abs(b.written - pp.p50);
            });
            const auto slowest = std::max_element(programRuns.begin(), programRuns.end(),
                                                  [](const auto& a, const auto& b) { return a.written < b.written; });
            for (const auto* shown : {&*nearest, &*slowest}) {
                if (shown == &*slowest && (slowest == nearest || slowest->written <= 2 * pp.p50)) break;
                std::printf("  the program's timeline (its %s rewrite, %.0f ms):\n", shown == &*nearest ? "median" : "slowest",
                            shown->written);
                for (const auto& [line, at] : shown->lines) std::printf("    %6.0f  %s\n", at, line.c_str());
            }
            for (const auto* steps : {&pausedSteps, &floorSteps}) {
                std::printf("  the crude tool%s, median step times:", steps == &floorSteps ? " waiting for the copy" : "");
                for (const char* name : {"keys sent", "clipboard read", "answer received", "answer on the clipboard",
                                         "paste key sent", "text seen in the field"})
                    std::printf(" %s %.0f;", name, median(steps->at(name)));
                std::printf("\n");
            }
            if (ratio > 0.5) {
                std::fprintf(stderr, "bench_crude_tool_live: %s field, %s: the program's p50 is %.2fx the crude tool's, past 0.5x\n",
                             app->name(), busy ? "busy" : "quiet", ratio);
                onGoal = false;
            }
        }
    }
    quit(*run);
    s->tray.reset();
    x11::SecretServiceStore().removeInstallToken();
    standIn.stop();
    std::filesystem::remove_all(s->session->folder);
    return onGoal ? 0 : 1;
}
