/*
 * Starts a Konsole process, waits until its terminal display can be read over accessibility, then
 * drives it with xdotool as a user would. The display found at startup is kept in screen_, and
 * reading, selecting and clicking away all work on that one element, while focusedText() looks up
 * the focus afresh. Keys and pointer events go to the desktop rather than to an element, so
 * Konsole has to be in front when they are sent.
 */
#include "LiveKonsole.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "core/text/Unicode.h"
#include "platform/Workspace.h"

namespace scrivlet::live {

namespace fs = std::filesystem;

bool LiveKonsole::installed() { return fs::exists("/usr/bin/konsole"); }

std::unique_ptr<LiveKonsole> LiveKonsole::start(const fs::path& folder, std::vector<std::string> command) {
    auto konsole = std::unique_ptr<LiveKonsole>(new LiveKonsole);
    konsole->folder_ = folder;
    fs::create_directories(folder);
    // A prompt that never changes, and each line in the history file as soon as it is entered.
    std::ofstream(folder / "bashrc") << "PS1='$ '\nHISTFILE='" << (folder / "history").string()
                                      << "'\nHISTCONTROL=\nPROMPT_COMMAND='history -a'\n";
    if (command.empty()) command = {"bash", "--rcfile", (folder / "bashrc").string(), "-i"};
    // Qt 5 registers with the accessibility registry only when it is running already: a read of
    // the bus starts it.
    accessibility()->application(::getpid());
    ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    // --separate keeps Konsole in the process started here; the wait below compares the front
    // window's pid with it. -e takes the rest of the arguments as the command, so it stays last.
    std::vector<std::string> args{"konsole", "--separate", "--hide-menubar", "--hide-tabbar", "-e"};
    args.insert(args.end(), command.begin(), command.end());
    konsole->process_ = BackgroundTool::start(args);
    if (!konsole->process_) return nullptr;
    const pid_t pid = konsole->pid();
    const bool ready = waitUntil(
        [&] {
            const auto front = platform::Workspace::current()->frontmost();
            if (!front || front->pid != pid) return false;
            const auto app = accessibility()->application(pid);
            auto focused = app ? accessibility()->focusedElement(app) : std::nullopt;
            if (!focused) return false;
            // Overwritten on each poll, so the element kept is the one from the poll that also
            // read its value.
            konsole->screen_ = *focused;
            return accessibility()->string(*focused, platform::AXAttribute::value).has_value();
        },
        60);
    if (!ready) return nullptr;
    return konsole;
}

LiveKonsole::~LiveKonsole() = default;

pid_t LiveKonsole::pid() const { return process_ ? process_->pid() : -1; }

std::optional<std::string> LiveKonsole::screenText() const {
    return accessibility()->string(screen_, platform::AXAttribute::value);
}

std::optional<std::string> LiveKonsole::focusedText() const {
    const auto app = accessibility()->application(pid());
    const auto focused = app ? accessibility()->focusedElement(app) : std::nullopt;
    return focused ? accessibility()->string(*focused, platform::AXAttribute::value) : std::nullopt;
}

bool LiveKonsole::type(const std::string& text) const {
    return runTool({"xdotool", "type", "--delay", "15", text}) == 0;
}

bool LiveKonsole::select(std::size_t from, std::size_t length) const {
    const auto text = screenText();
    // A zero length would put the last unit before the first.
    if (!text || length == 0) return false;
    // Accessibility ranges count UTF-16 units, the arguments bytes: in "$ é ok", from 2 with
    // length 2 gives at 2 and last 3 - 1 = 2, the one unit of "é".
    const std::size_t at = text::utf16Offset(*text, from);
    const std::size_t last = text::utf16Offset(*text, from + length) - 1;
    const auto first = accessibility()->boundsForRange(screen_, {at, 1});
    const auto end = accessibility()->boundsForRange(screen_, {last, 1});
    if (!first || !end) return false;
    // part is a fraction of the character's width and may exceed 1: with x 100 and width 10, 0.2
    // gives 102 and 1.3 gives 113, past the right edge.
    auto point = [](const Rect& r, double part) {
        return std::vector<std::string>{std::to_string(static_cast<int>(r.x + r.width * part)),
                                        std::to_string(static_cast<int>(r.y + r.height / 2))};
    };
    // Konsole takes the cell under the pointer where the drag ends only once the pointer is past
    // it: the drag ends in the next cell.
    const auto a = point(*first, 0.2), b = point(*end, 1.3);
    // One xdotool run holds the whole drag, with pauses between press, move and release.
    return runTool({"xdotool", "mousemove", a[0], a[1], "mousedown", "1", "sleep", "0.15", "mousemove", b[0], b[1],
                    "sleep", "0.15", "mouseup", "1"}) == 0;
}

bool LiveKonsole::clickAway() const {
    const auto frame = accessibility()->frame(screen_);
    if (!frame) return false;
    return runTool({"xdotool", "mousemove", std::to_string(static_cast<int>(frame->x + frame->width / 2)),
                    std::to_string(static_cast<int>(frame->y + frame->height - 4)), "click", "1"}) == 0;
}

}  // namespace scrivlet::live
