#pragma once
// "--test-panel-visible [seconds]": whether the caret panel really reaches the screen. The panel
// shows a plain failure message in the middle of the main screen; after 1 s one line per window
// of this program says its level, whether it is on screen, its alpha and its bounds; the process
// ends with status 0 after the seconds (4 unless a number follows the flag).
#include <string>
#include <vector>

#include "core/foundation/CommandLine.h"
#include "modes/LiveRun.h"

namespace scrivlet::modes::PanelVisibility {

// The report's lines for these windows.
std::vector<std::string> report(const std::vector<OwnWindow>& windows);

int run(const CommandLine::Args& args);

}  // namespace scrivlet::modes::PanelVisibility
