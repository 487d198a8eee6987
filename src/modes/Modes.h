#pragma once
// The command-line modes that draw with Qt: the renders of windows, panes and panels, the shots
// on a live desktop and the window and panel checks. The tools library holds their rows and never
// links Qt; the entry point calls `install` before dispatching, which fills those rows in.
#include "modes/LiveRun.h"

namespace scrivlet::modes {

// `live`: what the modes that put windows on the desktop need of the backend (see LiveRun.h).
void install(LiveBackend live = {});

}  // namespace scrivlet::modes
