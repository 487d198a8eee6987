/*
 * Shows the caret panel on the live desktop and prints what the program's windows report about
 * themselves. `run` queues two timed steps before entering the event loop: one prints the lines
 * built by `report`, the other ends the process.
 */
#include "modes/PanelVisibility.h"

#include <QApplication>

#include "core/text/Strings.h"
#include "desktop/panel/CaretPopover.h"
#include "tools/CheckPrinter.h"
#include "tools/Report.h"

namespace scrivlet::modes::PanelVisibility {

std::vector<std::string> report(const std::vector<OwnWindow>& windows) {
    // An empty list gets a line of its own, so the check does not end in silence.
    if (windows.empty()) return {"❌ the app owns no windows at all"};
    std::vector<std::string> lines;
    for (const auto& w : windows)
        lines.push_back(text::format("  window layer=%d onscreen=%s alpha=%.2f bounds=(%.0f,%.0f %.0fx%.0f)", w.level,
                                     w.onScreen ? "YES" : "NO", w.alpha, double(w.bounds.x()), double(w.bounds.y()),
                                     double(w.bounds.width()), double(w.bounds.height())));
    return lines;
}

int run(const CommandLine::Args& args) {
    const double seconds = tools::secondsAfter(args, "--test-panel-visible").value_or(4);
    auto app = startLive();
    if (!app) return 1;
    panel::CaretPopover popover;
    declareLevel(popover, kPanelLevel);
    popover.show(panelAnchor(), PanelLayout::register_, PanelPhase::failed("Visibility probe — can you see this?"),
                 Formality::neutral);
    auto& queue = platform::MainQueue::current();
    queue.postAfter(platform::Seconds(1.0), [] {
        for (const auto& line : report(ownWindows())) tools::printLine(line);
    });
    // Both delays count from about the same moment, so a number below 1 ends the process before
    // the report is printed.
    queue.postAfter(platform::Seconds(seconds), [] { QCoreApplication::exit(0); });
    return QApplication::exec();
}

}  // namespace scrivlet::modes::PanelVisibility
