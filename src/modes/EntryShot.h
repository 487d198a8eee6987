#pragma once
// "--shoot-entry <path>": how the caret panel arrives. The panel is shown working over the panel
// shot's backdrop, photographed every 25 ms for a number of ticks, and the frames are laid out
// one under another in one contact-sheet PNG. With "--completion" the frames cover the change
// from working to done with notes instead of the entrance. Every outcome prints one line and
// ends with status 0.
#include <QImage>
#include <string>
#include <vector>

#include "core/foundation/CommandLine.h"

namespace scrivlet::modes::EntryShot {

// "--frames" as a whole number with an optional sign; 14 when absent, last or not such a number.
long long frames(const CommandLine::Args& args);

// The frames one under another, the first at the top, each in a row of the tallest frame's
// height plus a 6-point strip; as wide as the widest frame; filled with grey 0.35 under a
// backdrop below 0.5, else 0.55. A null picture for no frames.
QImage contactSheet(const std::vector<QImage>& frames, double backdrop);

// Writes the sheet and prints the result line.
void write(const std::vector<QImage>& frames, const std::string& path, double backdrop);

int run(const CommandLine::Args& args);

}  // namespace scrivlet::modes::EntryShot
