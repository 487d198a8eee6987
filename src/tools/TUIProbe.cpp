#include <chrono>
#include <map>
#include <string>

#include "core/foundation/AppProfiles.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/TUIInput.h"
#include "platform/Accessibility.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/Workspace.h"
#include "tools/CheckPrinter.h"
#include "tools/Report.h"
#include "tools/TerminalProbes.h"

namespace scrivlet::TUIProbe {
namespace {

using platform::AXElement;
using platform::MonoTime;
using platform::Seconds;

constexpr int kMaxDepth = 14;
constexpr std::size_t kMaxExamined = 4000;
constexpr std::size_t kMaxAreas = 8;
constexpr double kFrontWait = 90;
constexpr double kQuietBetweenChanges = 0.6;
constexpr double kStatusEvery = 5;

MonoTime now() { return platform::Clock::current().monotonic(); }
double since(MonoTime t) { return Seconds(now() - t).count(); }
MonoTime after(double seconds) { return now() + std::chrono::duration_cast<MonoTime::duration>(Seconds(seconds)); }

// Every line goes to standard output and into the transcript, which is written whole to the
// output file after each line (the transcript quotes what the user typed: only the user may read it).
class Transcript {
public:
    explicit Transcript(std::optional<std::string> path) : path_(std::move(path)) {}
    void say(std::string_view line) {
        tools::printLine(line);
        text_.append(line);
        text_.push_back('\n');
        if (path_) platform::writeFileAtomically(*path_, text_, 0600);
    }

private:
    std::optional<std::string> path_;
    std::string text_;
};

bool isFront(std::int32_t pid) {
    auto front = platform::Workspace::current()->frontmost();
    return front && front->pid == pid;
}

void reportChange(Transcript& t, const std::string& key, const std::string& before, const std::string& text) {
    t.say("\u2500\u2500 " + key + "  " + tools::charCount(before) + " \u2192 " + tools::charCount(text) + " chars");
    if (auto seen = TUIInput::extract(text)) {
        t.say("   extractor sees: \"" + tools::shown(*seen) + "\"");
        return;
    }
    t.say("   extractor sees: nil (refused)");
    const std::vector<std::string_view> pieces = textops::lines(text);
    const std::size_t first = pieces.size() > 6 ? pieces.size() - 6 : 0;
    for (std::size_t i = first; i < pieces.size(); ++i) {
        if (text::trim(pieces[i], text::TrimSet::whitespace).empty()) continue;
        t.say("     screen: " + tools::shown(tools::cut(pieces[i], 100)));
    }
}

}  // namespace

std::optional<platform::RunningApp> findTerminal() {
    auto workspace = platform::Workspace::current();
    if (!workspace) return std::nullopt;
    auto isTerminal = [](const platform::RunningApp& app) { return AppProfiles::isTerminal(app.bundleID); };
    if (auto front = workspace->frontmost(); front && isTerminal(*front)) return front;
    for (const auto& app : workspace->running())
        if (isTerminal(app)) return app;
    return std::nullopt;
}

std::string terminalName(const platform::RunningApp& terminal) {
    return terminal.name && !terminal.name->empty() ? *terminal.name : "the terminal";
}

std::vector<AXElement> textAreas(const AXElement& under) {
    std::vector<AXElement> found;
    std::size_t examined = 0;
    auto visit = [&](auto&& self, const AXElement& element, int depth) -> void {
        if (depth > kMaxDepth || examined >= kMaxExamined || found.size() >= kMaxAreas) return;
        ++examined;
        const std::string role = AX::role(element);
        if (role == "AXTextArea" || role == "AXTextField") found.push_back(element);
        for (const auto& child : AX::children(element)) self(self, child, depth + 1);
    };
    visit(visit, under, 0);
    return found;
}

int run(double seconds, const std::optional<std::string>& out) {
    Transcript t(out);
    auto ax = platform::Accessibility::current();
    if (!ax->isTrusted()) {
        t.say("no Accessibility permission for this process.");
        t.say("The desktop's accessibility switch is off, or its accessibility bus does not answer.");
        t.say("Turn it on in the desktop's Accessibility settings, then run again:");
        t.say("");
        t.say("  build/scrivlet --probe-tui --out /tmp/tui-probe.txt");
        return 2;
    }
    const auto terminal = findTerminal();
    if (!terminal) {
        t.say("\u2717 no terminal is running");
        return 1;
    }
    const std::string name = terminalName(*terminal);
    t.say("probe started at " + tools::localTime() + ". Nothing is typed and nothing is written.");
    t.say("waiting for " + name + " to come to the front\u2026");
    const MonoTime frontBy = after(kFrontWait);
    while (now() < frontBy && !isFront(terminal->pid))
        platform::MainQueue::current().runFor(Seconds(std::min(0.3, Seconds(frontBy - now()).count())));
    if (!isFront(terminal->pid)) {
        t.say(name + " never came to the front within 90s. Nothing was watched.");
        return 1;
    }
    t.say(name + " is frontmost. Watching for " + tools::wholeNumber(seconds) + "s \u2014 type into Claude Code now, and do");
    t.say("NOT press Return.");
    t.say("");

    const AXElement app = ax->application(terminal->pid);
    std::map<std::string, std::string> previous;
    std::optional<MonoTime> lastChange;
    MonoTime lastStatus = now();
    const MonoTime end = after(seconds);
    bool changed = false;
    while (now() < end) {
        const auto areas = textAreas(app);
        std::map<std::string, std::string> sample;
        for (std::size_t i = 0; i < areas.size(); ++i)
            sample["area" + std::to_string(i)] = ax->string(areas[i], platform::AXAttribute::value).value_or("");
        if (previous.empty()) {
            t.say("found " + std::to_string(areas.size()) + " text element(s):");
            for (std::size_t i = 0; i < areas.size(); ++i) {
                t.say("  area" + std::to_string(i) + "  role=" + tools::shown(AX::role(areas[i])) + "  settable=" +
                      std::string(tools::yesNo(ax->isSettable(areas[i], platform::AXAttribute::value))) + "  len=" +
                      tools::charCount(sample["area" + std::to_string(i)]));
            }
            t.say("\nnow type into Claude Code\u2026\n");
        } else {
            for (const auto& [key, text] : sample) {
                auto old = previous.find(key);
                const std::string before = old == previous.end() ? std::string() : old->second;
                if (text == before) continue;
                changed = true;
                // A change right after the last one printed is passed over, and never printed later.
                if (lastChange && since(*lastChange) <= kQuietBetweenChanges) continue;
                lastChange = now();
                reportChange(t, key, before, text);
            }
        }
        previous = std::move(sample);
        if (since(lastStatus) > kStatusEvery) {
            lastStatus = now();
            t.say("   \u2026 " + tools::localTime() + "  watching, " + tools::wholeNumber(Seconds(end - now()).count()) +
                  "s left" + (changed ? "" : ", nothing has changed yet"));
        }
        platform::MainQueue::current().runFor(Seconds(0.35));
    }
    t.say("\n" + tools::rule(80));
    if (!changed) {
        t.say("Nothing readable changed while you typed. If you did type into Claude Code, then\n"
              "its input never reaches the Accessibility tree at all and FINDINGS 53 stands as\n"
              "written: there is nothing to read, with or without a selection.");
    } else {
        t.say("Reading works. The line that matters above is `extractor sees:` \u2014 if it matched what\n"
              "you actually typed, each time, then a TUI's input can be identified and not only\n"
              "read, and the remaining work is the write path: Ctrl+U to clear, then paste.\n\n"
              "If it said nil while you were typing, or quoted the wrong text, the parser is wrong\n"
              "and nothing should be built on it yet. Paste the output back and it gets fixed\n"
              "before anything types into your terminal.");
    }
    return 0;
}

}  // namespace scrivlet::TUIProbe
