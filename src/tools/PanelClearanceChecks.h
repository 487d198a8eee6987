#pragma once
// The guard suite's checks of where a floating panel goes so that it does not cover the text the
// user is writing: which rectangle is kept clear and where a panel is placed around it. Pure
// geometry: no settings, files, windows or screens.
#include "tools/CheckPrinter.h"

namespace scrivlet::PanelClearanceChecks {

// Calls `check` ten times, in a fixed order, and never stops early.
void run(const tools::Check& check);

}  // namespace scrivlet::PanelClearanceChecks
