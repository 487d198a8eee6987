#pragma once
// The terminal diagnostics: whether what a user types into a full-screen program in a terminal
// reaches the terminal's accessibility tree (and what the input extractor makes of it), what the
// terminal's own input element holds while the user types, and whether copying the selection of
// the frontmost application captures it and leaves the clipboard as it was. They only read; the
// copy sends one copy key.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/Workspace.h"

namespace scrivlet {

namespace TUIProbe {
// The terminal the probes watch: the frontmost application when it is a terminal, else the first
// running terminal in the workspace's order; none when no terminal runs.
std::optional<platform::RunningApp> findTerminal();
// What the probes call it: its name, else "the terminal".
std::string terminalName(const platform::RunningApp& terminal);
// Watches the terminal's text elements for `seconds` and prints each change: 2 without the
// accessibility permission, 1 when no terminal is running or it never came forward, else 0.
// Every line also goes to the file at `out` when one is given, rewritten whole (mode 0600) after
// each line; a file that cannot be written is passed over in silence.
int run(double seconds, const std::optional<std::string>& out);
// The text areas and fields under the element, depth first, at most 8, within 4000 elements
// examined and 14 levels.
std::vector<platform::AXElement> textAreas(const platform::AXElement& under);
}  // namespace TUIProbe

namespace TerminalInputProbe {
// Prints the terminal's input element each time its description changes, for `seconds`: 1 when no
// terminal is running, else 0.
int run(double seconds);
}  // namespace TerminalInputProbe

namespace CopyProbe {
// After `delay` seconds (none when 0 or less), reports the anchor window of the frontmost
// application, copies its selection and checks that the clipboard's text came back: always 0.
int run(double delay);
}  // namespace CopyProbe

}  // namespace scrivlet
