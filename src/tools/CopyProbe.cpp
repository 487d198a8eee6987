#include <string>

#include "core/text/Strings.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/SelectionCopy.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"
#include "tools/CheckPrinter.h"
#include "tools/Report.h"
#include "tools/TerminalProbes.h"

namespace scrivlet::CopyProbe {
namespace {

std::string clipped(const std::optional<std::string>& text) { return text ? tools::shown(tools::cut(*text, 40)) : "nil"; }

}  // namespace

int run(double delay) {
    using tools::printLine;
    if (delay > 0) {
        printLine("focus a terminal and select some text \u2014 capturing in " + tools::wholeNumber(delay) + "s\u2026");
        platform::Clock::current().sleep(platform::Seconds(delay));
    }
    std::optional<Rect> anchor;
    auto front = platform::Workspace::current()->frontmost();
    if (front) anchor = ComposerLocator::focusedWindowRect(front->pid);
    if (anchor) {
        printLine("anchor window for " + (front->name ? tools::shown(*front->name) : "?") + ": (" +
                  tools::wholeNumber(anchor->x) + "," + tools::wholeNumber(anchor->y) + " " +
                  tools::wholeNumber(anchor->width) + "x" + tools::wholeNumber(anchor->height) + ")");
    } else {
        printLine("anchor window: NONE \u2014 a message would fall back to the screen bottom");
    }

    auto board = platform::Pasteboard::current();
    const auto before = board->string(platform::PasteboardType::plainText);
    if (auto copied = SelectionCopier::copySelection()) {
        printLine("\u2705 captured " + tools::charCount(*copied) + " chars: " +
                  tools::shown(text::replaceAll(tools::cut(*copied, 120), "\n", "\u23CE")));
    } else {
        printLine("\u2705 reported nothing selected (this is the safe answer)");
    }
    // The copier puts the clipboard back from the main queue a moment after the copy: turning the
    // run loop lets that happen before the check.
    platform::MainQueue::current().runFor(platform::Seconds(0.4));
    const auto after = board->string(platform::PasteboardType::plainText);
    if (before == after)
        printLine("\u2705 clipboard restored unchanged");
    else
        printLine("\u274C CLIPBOARD CLOBBERED: was " + clipped(before) + ", now " + clipped(after));
    return 0;
}

}  // namespace scrivlet::CopyProbe
