#pragma once
// What the kit asks the window manager for that Qt has no call for: keeping a window on every
// desktop (workspace), and bringing a window in front with the focus even when another
// application took the focus more recently (Qt's request counts as the application's own, which a
// window manager preventing focus stealing may turn down). The desktop backend installs how at
// launch; until then (tests, renders) the requests do nothing.
#include <functional>

class QWidget;

namespace scrivlet::kit::DesktopWindows {

// Each receives the native window id of a top-level window.
using EveryDesktop = std::function<void(unsigned long nativeWindow)>;
using BringForward = std::function<void(unsigned long nativeWindow)>;

void install(EveryDesktop everyDesktop);
void installBringForward(BringForward bringForward);

// Asks that the top-level window show on every desktop, from its next mapping on (and at once
// when it is mapped already). Creates the native window when it has none yet.
void showOnEveryDesktop(QWidget& window);

// Raises the shown top-level window and gives it the focus, as Qt's own request does, and asks
// the window manager for it as the user's own choice would.
void bringForward(QWidget& window);

}  // namespace scrivlet::kit::DesktopWindows
