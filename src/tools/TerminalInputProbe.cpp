#include <chrono>
#include <string>

#include "desktop/fields/AX.h"
#include "desktop/fields/ComposerLocator.h"
#include "platform/Clock.h"
#include "platform/Workspace.h"
#include "tools/CheckPrinter.h"
#include "tools/Report.h"
#include "tools/TerminalProbes.h"

namespace scrivlet::TerminalInputProbe {

int run(double seconds) {
    const auto terminal = TUIProbe::findTerminal();
    if (!terminal) {
        tools::printLine("no terminal is running");
        return 1;
    }
    const std::optional<std::int32_t> pid = terminal->pid;
    tools::printLine("watching " + TUIProbe::terminalName(*terminal) + "'s input element for " + tools::wholeNumber(seconds) +
                     "s \u2014 type something into it now\n");
    auto& clock = platform::Clock::current();
    const auto end = clock.monotonic() +
                     std::chrono::duration_cast<platform::MonoTime::duration>(platform::Seconds(seconds));
    if (!(clock.monotonic() < end)) return 0;
    std::string last;
    do {
        std::string description = "NO settable input element found";
        if (auto input = ComposerLocator::terminalInput(*pid)) {
            const std::string value = AX::string(*input, platform::AXAttribute::value).value_or("");
            description = "element=" + tools::shown(AX::role(*input)) + " len=" + tools::charCount(value) + " value=\"" +
                          tools::shown(tools::cut(value, 80)) + "\"";
        }
        if (description != last) {
            tools::printLine("[" + tools::localTime() + "] " + description);
            last = std::move(description);
        }
        clock.sleep(platform::Seconds(0.4));
    } while (clock.monotonic() < end);
    return 0;
}

}  // namespace scrivlet::TerminalInputProbe
