#pragma once
// Puts the X11 desktop into the platform layer. Nothing here connects to the display or a bus
// until a backend is first used, so the command-line modes that never read the desktop never
// touch it.
#include <optional>
#include <string>

#include "platform/x11/DesktopSupport.h"

namespace scrivlet::kit::Workspace {
struct Lookups;
}

namespace scrivlet::x11 {

// Installs the accessibility, workspace, screens, graphics, keyboard layout, clipboard, key source
// and key poster backends, unless the environment shows a desktop they cannot use (no DISPLAY, a
// Wayland session): then it answers that reason, logs it once, and installs nothing, so keys are
// neither watched nor sent and the pasteboard is empty. The display itself is first opened when a
// backend is used.
std::optional<std::string> installDesktop();

// Stops the key source and the clipboard service; what the program owns on the clipboard is first
// handed to the clipboard manager. Runs at exit too.
void stopDesktop();

// The kit's icon lookups, filled from the window icons and desktop entries of this desktop.
kit::Workspace::Lookups iconLookups();

// For the interactive program and the live tests, on the main thread after the QGuiApplication:
// keeps the screens snapshot in step with Qt and starts the activation watch; with `watchSleep`,
// also the wake watch on the system bus (the live tests leave the machine's buses alone).
void connectToQt(bool watchSleep = true);

}  // namespace scrivlet::x11
