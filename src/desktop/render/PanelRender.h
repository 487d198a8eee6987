#pragma once
// The command-line render of the caret panel: the panel posed still (done, with the chosen notes,
// accent and layout) and written to a PNG file.
#include "core/foundation/CommandLine.h"

namespace scrivlet::render::PanelRender {

// "--render-panel <path>" with "--added", "--added-typical" or "--flagged" (the first present
// wins), "--mark square|chevron|none", "--dark", "--accent" and "--register". Answers the exit
// status: 0 when the picture was written, 1 with a message on standard error otherwise. Makes the
// application object when there is none yet.
int run(const CommandLine::Args& args);

}  // namespace scrivlet::render::PanelRender
