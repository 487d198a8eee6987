// What the live benches of the trigger share: the key they double-tap, how they tap it, and how
// they see the typing pill on screen. Include it last: Xlib's macros clash with other headers.
#pragma once

#include <sys/types.h>

#include "LiveApps.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace scrivlet::live {

// The right Control's key code, as the live tests press it.
inline constexpr unsigned kRightControl = 105;
// A double tap while the pill shows starts the rewrite this much later where a compositing manager
// runs; the program logs this line when it pauses.
inline constexpr double kHandOffPauseMs = 160;
inline constexpr const char* kHandOffPauseLine =
    "double tap while the typing pill shows \u2014 the rewrite starts after its hand-off pause";

inline void tap(Display* d, unsigned code) {
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XSync(d, False);
}

inline bool pillShows(pid_t pid) { return pillWindow(pid).has_value(); }

}  // namespace scrivlet::live
