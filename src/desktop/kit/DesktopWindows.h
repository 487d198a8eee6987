#pragma once
// What the kit asks the window manager for that Qt has no call for: keeping a window on every
// desktop (workspace). The desktop backend installs how at launch; until then (tests, renders)
// the request does nothing.
#include <functional>

class QWidget;

namespace scrivlet::kit::DesktopWindows {

// Receives the native window id of a top-level window that is to show on every desktop.
using EveryDesktop = std::function<void(unsigned long nativeWindow)>;

void install(EveryDesktop everyDesktop);

// Asks that the top-level window show on every desktop, from its next mapping on (and at once
// when it is mapped already). Creates the native window when it has none yet.
void showOnEveryDesktop(QWidget& window);

}  // namespace scrivlet::kit::DesktopWindows
